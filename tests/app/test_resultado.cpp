// What a tariffload --consola run says it did: the summary of its loads, the
// refused lines and their file, --max-rechazos, and the exit status a scheduler
// acts on (2 fix the input, 3 try again later).
#include "support/BasesQueNoSeAbren.h"
#include "support/CarpetaPrueba.h"
#include "support/ImpresionQt.h"

#include "Generador.h"
#include "services/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The suffixes the trigger refuses. Line i + 1 of the generated file has the
// suffix of letter i % 26 and number i % 100: these are lines 7, 501 and 1000.
const QString kRefusados = QStringLiteral("'G06','G00','L99'");

class ResultadoTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta.Valida());
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker();
        Generador::OpcionesNcm ncm;
        ncm.lineas = 5;
        carpeta.EscribirArchivo(QStringLiteral("datos/ncm.txt"),
                                Generador::Archivo(Generador::LineasNcm(ncm)));
        // A complete earlier load, which a load that is undone leaves in place.
        EscribirSufijos(Generador::LineasSufijos(40, 5));
        const auto r = Correr();
        ASSERT_EQ(r.estado, 0) << r.errores.toStdString();
        anterior = Sufidos();
        ASSERT_EQ(anterior.size(), 40);
        lineas = Generador::LineasSufijos(1000, 1);
        EscribirSufijos(lineas);
    }

    void EscribirSufijos(const QStringList& l) {
        carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"), Generador::Archivo(l));
    }
    void Rechazar(const QString& condicion) {
        carpeta.EjecutarEnBase(QStringLiteral("CREATE TRIGGER rechaza BEFORE INSERT ON SUFIDOS "
                                              "WHEN %1 BEGIN SELECT RAISE(ABORT, 'sufijo "
                                              "rechazado'); END;")
                                   .arg(condicion));
    }
    CarpetaPrueba::Resultado Correr(const QStringList& extra = {}) {
        return carpeta.Ejecutar(QStringLiteral("tariffload"),
                                QStringList(QStringLiteral("--consola")) + extra);
    }
    QStringList Sufidos() {
        return carpeta.Consultar(QStringLiteral("select * from SUFIDOS order by rowid"));
    }
    QString Origen() const { return carpeta.Ruta(QStringLiteral("datos/sufijos.txt")); }
    QString Rechazos() const { return Origen() + QStringLiteral(".rechazos.txt"); }
    // The rejects file as it must be for these lines of the file.
    QByteArray RechazosEsperados(const QVector<int>& numeros) const {
        QString texto;
        for (int n : numeros)
            texto +=
                QStringLiteral("Línea %1: sufijo rechazado\r\n%2\r\n").arg(n).arg(lineas.at(n - 1));
        return Texto::HaciaAnsi(texto);
    }
    static QByteArray Leer(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
    }
    // The summary's line of a load, with the seconds it took taken as any.
    static QRegularExpression LineaResumen(const QString& antes, const QString& despues = {}) {
        return QRegularExpression(QStringLiteral(" Resumen:\n.*  NCM: 5 filas confirmadas, 0 "
                                                 "líneas rechazadas, 0 líneas sin leer, "
                                                 "\\d+\\.\\d s\n.*  ") +
                                  QRegularExpression::escape(antes) +
                                  QStringLiteral("\\d+\\.\\d s") +
                                  QRegularExpression::escape(despues) + QStringLiteral("\n"));
    }

    CarpetaPrueba carpeta{true};
    QStringList anterior;
    QStringList lineas;
};

} // namespace

// Three of a thousand lines refused: committed around them unless more than
// --max-rechazos N, then undone; every time the summary, the message naming
// the file, and the file with each refused line as the file holds it.
TEST_F(ResultadoTest, LineasRechazadasConYSinLimite) {
    Rechazar(QStringLiteral("NEW.SUFIJO IN (%1)").arg(kRefusados));
    const struct {
        QStringList opciones;
        bool deshecha;
        int leidas; // lines read when the load ended
        QVector<int> enArchivo;
        QString motivo;
    } casos[] = {
        // The undone first: the earlier content is still there to compare with.
        {{QStringLiteral("--max-rechazos"), QStringLiteral("2")},
         true,
         1000,
         {7, 501, 1000},
         QStringLiteral("Superan el límite de --max-rechazos 2: la carga se canceló en la "
                        "línea 1000.\n\n")},
        // The load ends at the first refused line.
        {{QStringLiteral("--max-rechazos"), QStringLiteral("0")},
         true,
         7,
         {7},
         QStringLiteral("Superan el límite de --max-rechazos 0: la carga se canceló en la "
                        "línea 7.\n\n")},
        {{QStringLiteral("--max-rechazos"), QStringLiteral("3")}, false, 1000, {7, 501, 1000}, {}},
        {{}, false, 1000, {7, 501, 1000}, QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.opciones.join(' ').toStdString());
        QFile::remove(Rechazos());
        const auto r = Correr(caso.opciones);
        EXPECT_EQ(r.estado, 2) << r.errores.toStdString();
        EXPECT_EQ(Leer(Rechazos()), RechazosEsperados(caso.enArchivo));
        const int rechazadas = int(caso.enArchivo.size());
        QString esperado = QStringLiteral("[tariffload] %1 de %2 líneas no se cargaron en la "
                                          "tabla SUFIDOS. La primera es la línea 7: sufijo "
                                          "rechazado\n\n")
                               .arg(rechazadas)
                               .arg(caso.leidas) +
                           caso.motivo +
                           QStringLiteral("Las líneas rechazadas están en %1.\n").arg(Rechazos());
        if (caso.deshecha)
            esperado += QStringLiteral("\nLa tabla SUFIDOS no se modificó.\n");
        EXPECT_TRUE(r.errores.contains(esperado)) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.endsWith(QStringLiteral("[tariffload] Fin del proceso\n")));
        if (caso.deshecha) {
            EXPECT_EQ(Sufidos(), anterior);
            EXPECT_TRUE(r.salida.contains(LineaResumen(
                QStringLiteral("SUFIDOS: 0 filas confirmadas (la carga se deshizo), %1, 0 "
                               "líneas sin leer, ")
                    .arg(rechazadas == 1 ? QStringLiteral("1 línea rechazada")
                                         : QStringLiteral("%1 líneas rechazadas").arg(rechazadas)),
                QStringLiteral("; rechazos en ") + Rechazos())))
                << r.salida.toStdString();
        } else {
            EXPECT_EQ(Sufidos().size(), 997);
            EXPECT_TRUE(r.salida.contains(LineaResumen(
                QStringLiteral("SUFIDOS: 997 filas confirmadas, 3 líneas rechazadas, 0 líneas sin "
                               "leer, "),
                QStringLiteral("; rechazos en ") + Rechazos())))
                << r.salida.toStdString();
        }
    }
}

// The rejects file cannot be written: the message says so and the load goes on.
TEST_F(ResultadoTest, UnArchivoDeRechazosQueNoSePuedeEscribirNoDetieneLaCarga) {
    Rechazar(QStringLiteral("NEW.SUFIJO IN (%1)").arg(kRefusados));
    // A folder where the file should go: no rename can replace it.
    ASSERT_TRUE(QDir().mkpath(Rechazos()));
    const auto r = Correr();
    EXPECT_EQ(r.estado, 2);
    EXPECT_TRUE(r.errores.contains(
        QStringLiteral("La primera es la línea 7: sufijo rechazado\n\nNo se pudo escribir el "
                       "archivo de las líneas rechazadas %1: ")
            .arg(Rechazos())))
        << r.errores.toStdString();
    EXPECT_EQ(Sufidos().size(), 997);
    EXPECT_TRUE(QFileInfo(Rechazos()).isDir());
    EXPECT_TRUE(QDir(QFileInfo(Origen()).path())
                    .entryList(QDir::Files | QDir::Hidden)
                    .filter(QStringLiteral("rechazos"))
                    .isEmpty()); // no temporary file left
    EXPECT_TRUE(r.salida.contains(LineaResumen(QStringLiteral(
        "SUFIDOS: 997 filas confirmadas, 3 líneas rechazadas, 0 líneas sin leer, "))))
        << r.salida.toStdString();
}

// No line of the file was accepted: the load is undone, the old table stays.
TEST_F(ResultadoTest, SinNingunaLineaAceptadaSufidosNoCambia) {
    Rechazar(QStringLiteral("1"));
    const auto r = Correr();
    EXPECT_EQ(r.estado, 2);
    EXPECT_TRUE(r.errores.contains(
        QStringLiteral("[tariffload] 1000 de 1000 líneas no se cargaron en la tabla SUFIDOS. La "
                       "primera es la línea 1: sufijo rechazado\n\nNo se cargó ninguna línea: la "
                       "carga se canceló.\n\nLas líneas rechazadas están en %1.\n\nLa tabla "
                       "SUFIDOS no se modificó.\n")
            .arg(Rechazos())))
        << r.errores.toStdString();
    EXPECT_EQ(Sufidos(), anterior);
    EXPECT_EQ(Leer(Rechazos()).count("\r\n"), 2000);
}

// A full run: the summary on standard output, "Fin del proceso" alone on
// standard error, status 0, and the rejects file of an earlier run removed.
// Lines left after the empty line are counted in the summary.
TEST_F(ResultadoTest, ElResumenDeUnaCorridaSinRechazos) {
    carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt.rechazos.txt"), "de antes\r\n");
    QStringList conVacia = lineas.mid(0, 10);
    conVacia.insert(8, QString());
    EscribirSufijos(conVacia);
    const auto r = Correr();
    EXPECT_EQ(r.estado, 0);
    EXPECT_FALSE(QFileInfo::exists(Rechazos()));
    EXPECT_TRUE(r.salida.contains(LineaResumen(
        QStringLiteral("SUFIDOS: 8 filas confirmadas, 0 líneas rechazadas, 2 líneas sin leer, "))))
        << r.salida.toStdString();
    EXPECT_TRUE(r.errores.endsWith(QStringLiteral("[tariffload] Fin del proceso\n")))
        << r.errores.toStdString();
}

// A main database that cannot be opened: nothing is changed, and the status
// says whether to try again later (3) or to call someone (1).
TEST_F(ResultadoTest, UnaBaseQueNoSePuedeAbrirTerminaConTresSoloSiPuedePasar) {
    for (const BaseQueNoSeAbre& caso : BasesQueNoSeAbren()) {
        SCOPED_TRACE(caso.caso);
        const auto sostener = caso.preparar(carpeta);
        if (!sostener) {
            std::printf("[ SIN CASO ] %s: no se puede preparar aquí\n", caso.caso);
            continue;
        }
        const auto r = Correr();
        EXPECT_EQ(r.estado, caso.estado) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.startsWith(QStringLiteral("[tariffload] Se ha producido el error ")))
            << r.errores.toStdString();
        EXPECT_TRUE(r.errores.contains(caso.causa)) << r.errores.toStdString();
        EXPECT_FALSE(r.errores.contains(QStringLiteral("Fin del proceso")));
    }
    carpeta.EscribirBroker();
    EXPECT_EQ(Sufidos(), anterior);
}

// The option's value is checked before anything starts; --help tells of it and
// of status 3.
TEST_F(ResultadoTest, LaOpcionMaxRechazosYLaAyuda) {
    for (const QStringList& mal :
         {QStringList{QStringLiteral("--max-rechazos"), QStringLiteral("-1")},
          QStringList{QStringLiteral("--max-rechazos"), QStringLiteral("tres")},
          QStringList{QStringLiteral("--max-rechazos")}}) {
        SCOPED_TRACE(mal.join(' ').toStdString());
        const auto r = Correr(mal);
        EXPECT_EQ(r.estado, 2);
        EXPECT_TRUE(r.errores.startsWith(QStringLiteral("tariffload: --max-rechazos necesita ")))
            << r.errores.toStdString();
        EXPECT_TRUE(r.salida.isEmpty());
    }
    EXPECT_EQ(Sufidos(), anterior);
    const auto ayuda = carpeta.Ejecutar(QStringLiteral("tariffload"), {QStringLiteral("--help")});
    EXPECT_EQ(ayuda.estado, 0);
    EXPECT_TRUE(ayuda.salida.contains(QStringLiteral("  --max-rechazos N  ")));
    EXPECT_TRUE(ayuda.salida.contains(QStringLiteral("\n  3    la base de datos principal estaba "
                                                     "ocupada")))
        << ayuda.salida.toStdString();
}
