// Start-up and the run of dbpatch on the embedded main database, without a window.
#include "Actualizacion.h"
#include "ProgramaInstalado.h"
#include "VistaGrabadora.h"

#include "services/ErrorSistema.h"
#include "services/Fabrica.h"

#include "support/PantallaGrabadora.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Start-up and the run on a program folder of their own.
struct Updater {
    explicit Updater(const QString& tipo = QStringLiteral("SQLITE")) : programa(tipo) {
        qputenv("ProgramFiles", carpeta.ProgramFiles().toLocal8Bit());
    }
    bool Arrancar() { return actualizacion.Arrancar(QStringLiteral("-x \"y z\"")); }
    QStringList Filas() { return programa.Filas(); }

    ProgramaInstalado programa;
    CarpetaPrueba& carpeta = programa.carpeta;
    FabricaPlugins fabrica{FabricaPlugins::CarpetaComponentes(carpeta.Programa())};
    PantallaGrabadora pantalla{QStringLiteral("dbpatch")};
    VistaGrabadora vista{pantalla};
    Actualizacion actualizacion{fabrica, pantalla, vista, carpeta.Programa()};
};

} // namespace

TEST(Actualizacion, RutaDelArchivoDelBroker) {
    EXPECT_EQ(Actualizacion::RutaConfiguracion(QStringLiteral("/srv/pf")),
              QStringLiteral("/srv/pf/Kelvane/linkbrokersetup.ini"));
    EXPECT_EQ(Actualizacion::RutaConfiguracion(QStringLiteral("/srv/pf/")),
              QStringLiteral("/srv/pf/Kelvane/linkbrokersetup.ini"));
    EXPECT_EQ(Actualizacion::RutaConfiguracion(QString()),
              QStringLiteral("/Kelvane/linkbrokersetup.ini"));
}

TEST(Actualizacion, ArranqueYEjecucionEnOrden) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("b.SQL"), Insertar(QStringLiteral("b"), 1));
    u.carpeta.EscribirArchivo(QStringLiteral("A.sql"),
                              Insertar(QStringLiteral("A"), 1) + Insertar(QStringLiteral("A"), 2));
    ASSERT_TRUE(u.Arrancar());
    EXPECT_EQ(u.vista.Registro(),
              (QStringList{"temporizador", "lista:A.sql", "lista:b.SQL", "comandos:-x \"y z\""}));

    u.vista.Limpiar();
    EXPECT_TRUE(u.actualizacion.Ejecutar());
    // One yield before each batch, after its caption.
    EXPECT_EQ(u.vista.Registro(),
              (QStringList{"boton inactivo", "script 0:A.sql",
                           "lote 0 tras 0 cesiones:INSERT INTO T VALUES ('A', 1);\r\n",
                           "lote 1 tras 1 cesiones:\r\nINSERT INTO T VALUES ('A', 2);\r\n",
                           "script 1:b.SQL",
                           "lote 0 tras 2 cesiones:INSERT INTO T VALUES ('b', 1);\r\n"}));
    EXPECT_EQ(u.pantalla.Cesiones(), 3);
    EXPECT_TRUE(u.pantalla.Mensajes().isEmpty());
    EXPECT_EQ(u.Filas(), (QStringList{"A|1", "A|2", "b|1"}));
}

TEST(Actualizacion, UnaBaseAccessNoSeActualiza) {
    Updater u(QStringLiteral("ACCESS"));
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    EXPECT_FALSE(u.Arrancar());
    // No timer, no list, no connection taken.
    EXPECT_TRUE(u.vista.Registro().isEmpty());
    ASSERT_EQ(u.pantalla.Llamadas().size(), 1);
    const auto& mensaje = u.pantalla.Llamadas().front();
    EXPECT_EQ(mensaje.texto, QStringLiteral("No es necesario aplicar esta actualización."));
    EXPECT_EQ(mensaje.icono, Pantalla::Icono::Informacion);
    EXPECT_EQ(mensaje.titulo, QStringLiteral("dbpatch"));
    EXPECT_THROW(u.actualizacion.Ejecutar(), ErrorSistema);
}

TEST(Actualizacion, FalloEnElTercerLoteDelSegundoScript) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("1.sql"),
                              Insertar(QStringLiteral("1"), 1) + Insertar(QStringLiteral("1"), 2));
    u.carpeta.EscribirArchivo(QStringLiteral("2.sql"),
                              Insertar(QStringLiteral("2"), 1) + Insertar(QStringLiteral("2"), 2) +
                                  "INSERT INTO NoExiste VALUES (1);\r\nGO\r\n" +
                                  Insertar(QStringLiteral("2"), 4));
    ASSERT_TRUE(u.Arrancar());
    u.vista.Limpiar();
    EXPECT_FALSE(u.actualizacion.Ejecutar());

    const QString lote = QStringLiteral("\r\nINSERT INTO NoExiste VALUES (1);\r\n");
    EXPECT_EQ(u.actualizacion.TextoLote(), lote);
    // The batch is on the clipboard before the message is shown.
    EXPECT_EQ(
        u.vista.Registro().mid(u.vista.Registro().size() - 2),
        (QStringList{"lote 2 tras 4 cesiones:" + lote, "portapapeles tras 0 mensajes:" + lote}));
    ASSERT_EQ(u.pantalla.Mensajes().size(), 1);
    const auto& mensaje = u.pantalla.Llamadas().back();
    EXPECT_EQ(mensaje.texto, "no such table: NoExiste Actualización Cancelada. Script: 2.sql"
                             " - Linea: 2" +
                                 lote);
    EXPECT_EQ(mensaje.icono, Pantalla::Icono::Critico);
    EXPECT_EQ(mensaje.titulo, QStringLiteral("¡Atencion!"));
    EXPECT_TRUE(u.Filas().isEmpty());
}

TEST(Actualizacion, FallosQueNoSonDeUnLote) {
    const QByteArray lote = "INSERT INTO T VALUES ('x', 1);\r\nGO\r\n";
    const struct {
        const char* caso;
        std::function<void(CarpetaPrueba&)> antes;   // before start-up
        std::function<void(CarpetaPrueba&)> despues; // between start-up and the run
        QString mensaje;
    } casos[] = {
        // Opening fails: index 0 and the last batch of the script before.
        {"un script que ya no está",
         [](CarpetaPrueba& c) {
             const QString a = QStringLiteral("a");
             c.EscribirArchivo(QStringLiteral("a.sql"), Insertar(a, 1) + Insertar(a, 2));
             c.EscribirArchivo(QStringLiteral("b.sql"), Insertar(QStringLiteral("b"), 1));
         },
         [](CarpetaPrueba& c) { QFile::remove(c.Ruta(QStringLiteral("b.sql"))); },
         QStringLiteral("No se encontró el archivo Actualización Cancelada. Script: b.sql"
                        " - Linea: 0\r\nINSERT INTO T VALUES ('a', 2);\r\n")},
        // The batch index is 16-bit: the 32768th batch overflows once it has run.
        {"32768 lotes",
         [&lote](CarpetaPrueba& c) {
             c.EscribirArchivo(QStringLiteral("x.sql"), lote.repeated(32768));
         },
         [](CarpetaPrueba&) {},
         QStringLiteral("Desbordamiento Actualización Cancelada. Script: x.sql - Linea: "
                        "32767\r\nINSERT INTO T VALUES ('x', 1);\r\n")},
    };
    for (const auto& caso : casos) {
        Updater u;
        caso.antes(u.carpeta);
        ASSERT_TRUE(u.Arrancar()) << caso.caso;
        caso.despues(u.carpeta);
        EXPECT_FALSE(u.actualizacion.Ejecutar()) << caso.caso;
        EXPECT_EQ(u.pantalla.Mensajes(), QStringList{caso.mensaje}) << caso.caso;
        EXPECT_TRUE(u.Filas().isEmpty()) << caso.caso;
    }
}

TEST(Actualizacion, UnScriptDe32767LotesSeConfirma) {
    Updater u;
    u.carpeta.EscribirArchivo(
        QStringLiteral("x.sql"),
        QByteArray("INSERT INTO T VALUES ('x', 1);\r\nGO\r\n").repeated(32767));
    ASSERT_TRUE(u.Arrancar());
    EXPECT_TRUE(u.actualizacion.Ejecutar());
    EXPECT_EQ(u.carpeta.Consultar(QStringLiteral("SELECT count(*) FROM T")), QStringList{"32767"});
}

TEST(Actualizacion, ElFinPedidoEnUnaCesionRevierte) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"),
                              Insertar(QStringLiteral("a"), 1) + Insertar(QStringLiteral("a"), 2));
    ASSERT_TRUE(u.Arrancar());
    u.pantalla.FinEnCesion(2);
    EXPECT_THROW(u.actualizacion.Ejecutar(), FinPrograma);
    EXPECT_TRUE(u.pantalla.Mensajes().isEmpty());
    EXPECT_TRUE(u.Filas().isEmpty());
    // The connection is usable again: nothing was left open.
    u.carpeta.EjecutarEnBase(QStringLiteral("INSERT INTO T VALUES ('fuera', 0);"));
    EXPECT_EQ(u.Filas(), QStringList{"fuera|0"});
}
