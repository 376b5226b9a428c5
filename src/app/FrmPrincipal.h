#pragma once

#include "services/AjustesCarga.h"
#include "services/ResultadoCarga.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace Proceso {
class Inicio;
}

class ClassFile;
class Clfile;
class DialogoAbrir;
class FabricaObjetos;
class PantallaVentana;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
struct Global;

// The only window of tariffload: the two input files, the database kind, the
// nomenclature date and the progress of the loads. The pickers and the
// processing button are built inactive, the sorting tool and its menu entry
// hidden: the start timer is the only way in. Escape ends the program at once.
class FrmPrincipal : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrincipal(Global& global, QWidget* parent = nullptr);
    ~FrmPrincipal() override;

    // The window's icon (also Image1), 48 by 48: the desktop entries take it.
    static QPixmap Icono();

    // Start-up, run while the window loads and before it is shown. False when it
    // failed: the unhandled-error report was shown and status 1 recorded.
    // ajustes: what the command line set.
    bool Form_Load(FabricaObjetos& fabrica, const AjustesCarga& ajustes,
                   const QString& carpetaPrograma);
    // The same with the command line given as one text.
    bool Form_Load(FabricaObjetos& fabrica, const QString& lineaComandos,
                   const QString& carpetaPrograma);
    // Shows the window centred on its screen, lets Timer1 (counting since the
    // window was created) start the processing and, while it waits, prepares
    // the end box.
    void Mostrar();

    // When the program ends with the status of a signal (SIGTERM, Ctrl-C in
    // the terminal that started it), says on standard error what the run
    // left, as the console does.
    void AvisarInterrupcion(int estado) const;

    PantallaVentana& Puerto() { return *m_pantalla; }
    Global& Estado() { return m_global; }

    // Commands, each bound to its control; no error goes through Qt's dispatch.
    void CmdProcNCM_Click();
    void CmdExAct_Click();
    void CmdExSuf_Click();
    void CmdExSalidaAct_Click();
    // The hidden suffix sorting tool: its file and folder pickers, its run, and
    // the hidden menu entry that runs it on fixed paths.
    void Cmd_Click();
    void CmdExSalida_Click();
    void Command2_Click();
    void Mnueje_Click();

    // Operations the window offers to other code; nothing in the program calls
    // them on its own. Errors the operations pass on go to the caller.
    void GenerarActualizacion(const QString& Origen, const QString& Salida);
    void GenerarSufijos(const QString& Origen, const QString& Salida);
    bool VerificarEjecucion();
    bool VerificarVersion();
    void agrega076DjcpPosteriormente();
    void agregaPosicionesImpuestoPais();
    static QString ASCIIaANSI(const QString& tx0);
    static QVariant ANSIaASCII(const QString& tx0);

    // The fixed paths of Mnueje: the suffix file of the program's datos
    // folder, and "sufidos" in the program's folder, to which the date and
    // ".txt" are appended.
    QString EntradaMnueje() const;
    QString SalidaMnueje() const;

    // Controls, named as the form names them.
    QLabel* Image1;
    QLabel* Label5;
    QLabel* Label4;
    QLabel* Lbl_FechaNCM;
    QLabel* Lbl_DbType;
    QGroupBox* Frame1;
    QLabel* Label3;
    QLineEdit* TxtNCM;
    QPushButton* CmdExAct;
    QLabel* Label2;
    QLineEdit* TxtSuf;
    QPushButton* CmdExSuf;
    QLabel* LbMensaje1;
    QProgressBar* PB1;
    QPushButton* CmdProcNCM;
    QLabel* LbMensaje2;
    QLabel* Label1;
    QLabel* LbExAct;
    QPushButton* CmdExSalidaAct;
    QLabel* LbReg;
    QTimer* Timer1;
    QGroupBox* Frame2;
    QLineEdit* TxtSufijos;
    QPushButton* Cmd;
    QLabel* LbEx;
    QPushButton* CmdExSalida;
    QPushButton* Command2;
    QProgressBar* PB2;
    QAction* Mnueje;

protected:
    // Key presses reach the window before the control that has the focus.
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void reject() override;

private:
    // Escape or close: a running load stops at its next yield; idle, at once.
    void Finalizar();
    // The window's shared text-file object, created on first use.
    ClassFile& Archivo();
    // The window's shared structured file tool, created on first use.
    Clfile& Herramienta();

    Global& m_global;
    std::unique_ptr<PantallaVentana> m_pantalla;
    std::unique_ptr<Proceso::Inicio> m_inicio;
    std::unique_ptr<ClassFile> m_archivo;
    std::unique_ptr<Clfile> m_herramienta;
    // The open-file dialog of the component's ShowOpen, on the application
    // while the window lives (a child of the application, which may go first).
    QPointer<DialogoAbrir> m_dialogoAbrir;
    // What the processing's loads did, as each returned; m_procesado: it ran
    // to its end.
    ResultadoProceso m_resultado;
    bool m_procesado = false;
};
