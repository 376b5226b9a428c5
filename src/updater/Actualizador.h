#pragma once

#include "Actualizacion.h"
#include "VistaActualizador.h"

#include "services/PantallaEventos.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// The window of dbpatch: the pending scripts, the button that starts the run
// and the status line. A thin layer: start-up and the run are Actualizacion's;
// the window shows what they report. The run ends the program: Terminado
// carries the exit status.
class Actualizador : public QWidget, public PantallaEventos, public VistaActualizador {
    Q_OBJECT
public:
    Actualizador(FabricaObjetos& fabrica, const QString& carpetaPrograma,
                 QWidget* parent = nullptr);
    ~Actualizador() override;

    // Form_Load: false when the program must end at once (the Access refusal).
    // Raises what start-up meets, before the window is shown.
    bool Arrancar(const QString& lineaComandos,
                  Actualizacion::Modo modo = Actualizacion::Modo::Ejecutar);

    QLabel* Label1() const { return m_Label1; }
    QPushButton* cmd_Actualizar() const { return m_cmdActualizar; }
    QListWidget* List1() const { return m_List1; }
    QLabel* Label2() const { return m_Label2; }
    QTimer* Timer1() const { return m_Timer1; }

    // The screen port.
    void Mensaje1(const QString& texto) override;
    void Mensaje2(const QString& texto) override;
    void Progreso(int) override {}
    void FechaNcm(const QString&) override {}
    void Registros(const QString&) override {}
    void CambiarPuntero(Puntero puntero) override;
    void Mensaje(const QString& texto, Icono icono, const QString& titulo) override;
    QString NombrePrograma() const override { return QStringLiteral("dbpatch"); }

    // The view.
    void ActivarTemporizador() override;
    void AgregarScript(const QString& nombre) override;
    void MostrarLineaDeComandos(const QString& texto) override;
    void DesactivarBoton() override;
    void ScriptEnCurso(int posicion, const QString& nombre) override;
    void LoteEnCurso(int indice, const QString& lote) override;
    void CopiarAlPortapapeles(const QString& texto) override;
    void MensajeDeFallo(const QString& descripcion, const QString& donde,
                        const QString& lote) override;
    void MostrarComprobacion(const QString& listado, const QString& conclusion,
                             bool empezaria) override;

signals:
    // The run has ended, with its exit status (EstadoSalida).
    void Terminado(int estado);

public slots:
    void cmd_Actualizar_Click();
    // --comprobar, once the window is shown: the dry run's box, then the end.
    void Comprobar();

private slots:
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    Actualizacion m_actualizacion;
    QLabel* m_Label1;
    QPushButton* m_cmdActualizar;
    QListWidget* m_List1;
    QLabel* m_Label2;
    QTimer* m_Timer1;
    bool m_arrancado = false;
    bool m_enCurso = false;
};
