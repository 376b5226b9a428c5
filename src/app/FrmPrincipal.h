#pragma once

#include <QDialog>

#include <memory>

class ClassFile;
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

    // Start-up, run while the window loads and before it is shown. False when it
    // failed: the unhandled-error report was shown and status 1 recorded.
    bool Form_Load(FabricaObjetos& fabrica, const QString& lineaComandos,
                   const QString& carpetaPrograma);
    // Shows the window centred on its screen and starts Timer1.
    void Mostrar();

    PantallaVentana& Puerto() { return *m_pantalla; }
    Global& Estado() { return m_global; }

    // Commands, each bound to its control; no error goes through Qt's dispatch.
    void CmdProcNCM_Click();
    void CmdExAct_Click();
    void CmdExSuf_Click();
    void CmdExSalidaAct_Click();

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

    Global& m_global;
    std::unique_ptr<PantallaVentana> m_pantalla;
    std::unique_ptr<ClassFile> m_archivo;
};
