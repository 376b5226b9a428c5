// Each full load replaces its table in one transaction: SQL Server statement
// sequences on the recording connection, the embedded engine for real, with a
// second connection looking at the database while the load runs.
#include "support/CargasPrueba.h"
#include "support/ImpresionQt.h"

#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

enum class Fin { Confirma, Revierte, PasaElError };

} // namespace

TEST(TransaccionCargaSqlServer, ComoTerminaCadaCarga) {
    const struct {
        const char* nombre;
        Carga carga;
        std::function<void(ConexionGrabadora&)> preparar;
        Fin fin;
        QString mensaje; // the start of the message shown; empty for none
        bool porSentencia = false;
    } casos[] = {
        {"ncm completa", Carga::Ncm, [](ConexionGrabadora&) {}, Fin::Confirma, {}},
        {"sufijos completa", Carga::Suf, [](ConexionGrabadora&) {}, Fin::Confirma, {}},
        {"ncm: el motor revierte en un paso que ignora sus errores", Carga::Ncm,
         [](ConexionGrabadora& g) { g.RevertirSiContiene(QStringLiteral("add [070]")); },
         Fin::Revierte,
         QStringLiteral("La carga de la tabla NCM se canceló: el motor de la base de datos "
                        "deshizo la transacción por sí mismo (la base de datos está bloqueada "
                        "por otro proceso).")},
        {"sufijos: el motor revierte en un paso que ignora sus errores", Carga::Suf,
         [](ConexionGrabadora& g) { g.RevertirSiContiene(QStringLiteral("ALTER TABLE dbo")); },
         Fin::Revierte,
         QStringLiteral("La carga de la tabla SUFIDOS se canceló: el motor de la base de datos "
                        "deshizo la transacción por sí mismo")},
        {"ncm: otra sesión tiene el bloqueo", Carga::Ncm,
         [](ConexionGrabadora& g) { g.FallarAlIniciar(); }, Fin::Revierte,
         QStringLiteral("La base de datos principal está bloqueada por otro proceso: la carga de "
                        "la tabla NCM no empezó.")},
        {"sufijos: otra sesión tiene el bloqueo", Carga::Suf,
         [](ConexionGrabadora& g) { g.FallarAlIniciar(); }, Fin::Revierte,
         QStringLiteral("La base de datos principal está bloqueada por otro proceso: la carga de "
                        "la tabla SUFIDOS no empezó.")},
        // A full log names its cause; another failure only the engine's text.
        {"ncm: la confirmación falla", Carga::Ncm,
         [](ConexionGrabadora& g) { g.FallarAlConfirmar(); }, Fin::Revierte,
         QStringLiteral("No se pudo confirmar la carga de la tabla NCM: el disco o la base de "
                        "datos están llenos.\r\n\r\n(Error 9002: The transaction log for "
                        "database 'tarifas' is full)\r\n\r\nLa tabla NCM no se modificó.")},
        {"sufijos: la confirmación falla", Carga::Suf,
         [](ConexionGrabadora& g) {
             g.FallarAlConfirmar(3930, QStringLiteral("The current transaction cannot be "
                                                      "committed"));
         },
         Fin::Revierte,
         QStringLiteral("No se pudo confirmar la carga de la tabla SUFIDOS.\r\n\r\n(Error 3930: "
                        "The current transaction cannot be committed)\r\n\r\nLa tabla SUFIDOS "
                        "no se modificó.")},
        {"ncm: el vaciado falla", Carga::Ncm,
         [](ConexionGrabadora& g) { g.FallarSiContiene(QStringLiteral("DELETE FROM NCM")); },
         Fin::Revierte, QStringLiteral("No se pudo vaciar la tabla NCM")},
        {"sufijos: el vaciado falla", Carga::Suf,
         [](ConexionGrabadora& g) { g.FallarSiContiene(QStringLiteral("DELETE FROM SUFIDOS")); },
         Fin::Revierte, QStringLiteral("No se pudo vaciar la tabla SUFIDOS")},
        {"ncm: disco lleno en un paso que ignora sus errores", Carga::Ncm,
         [](ConexionGrabadora& g) {
             g.FallarSiContiene(QStringLiteral("CREATE UNIQUE INDEX [PA]"), 1105,
                                QStringLiteral("Could not allocate space"));
         },
         Fin::Revierte,
         QStringLiteral("La carga de la tabla NCM se canceló: el disco o la base de datos están "
                        "llenos.")},
        {"ncm: error informado de la carga (Linea 640)", Carga::Ncm,
         [](ConexionGrabadora& g) { g.FallarSiContiene(QStringLiteral("alter column [068]")); },
         Fin::Revierte,
         QStringLiteral("Error 208 (Invalid object name) in procedure "
                        "GenerarNCMCompleto of Formulario FrmPrincipal. Linea: 640")},
        {"ncm: un paso que informa su error y vuelve no impide confirmar", Carga::Ncm,
         [](ConexionGrabadora& g) { g.FallarSiContiene(QStringLiteral("CODIGOS_RANCHO")); },
         Fin::Confirma,
         QStringLiteral("Error 208 (Invalid object name) in procedure "
                        "agregaPosicionesRANCHOS")},
        {"ncm: un lote que falla pasa al llamador",
         Carga::Ncm,
         [](ConexionGrabadora& g) { g.FallarSiContiene(QStringLiteral("insert into ncm")); },
         Fin::PasaElError,
         {}},
        {"sufijos: un lote que falla pasa al llamador",
         Carga::Suf,
         [](ConexionGrabadora& g) { g.FallarSiContiene(QStringLiteral("insert into SUFIDOS")); },
         Fin::PasaElError,
         {}},
        {"por sentencia: sin transacción",
         Carga::Ncm,
         [](ConexionGrabadora&) {},
         Fin::Confirma,
         {},
         true},
        {"por sentencia: el vaciado que falla también termina", Carga::Suf,
         [](ConexionGrabadora& g) { g.FallarSiContiene(QStringLiteral("DELETE FROM SUFIDOS")); },
         Fin::Revierte, QStringLiteral("No se pudo vaciar la tabla SUFIDOS"), true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        CargasPrueba c(true);
        c.global.PorSentencia = caso.porSentencia;
        caso.preparar(*c.grabadora);
        bool pasado = false;
        try {
            c.Cargar(caso.carga);
        } catch (const ErrorSistema&) {
            pasado = true;
            // Undone before the error reaches the caller that reports it.
            EXPECT_FALSE(c.grabadora->EnTransaccion());
        }
        EXPECT_EQ(pasado, caso.fin == Fin::PasaElError);

        const QStringList& r = c.grabadora->Registro();
        const QStringList mensajes = c.pantalla.Mensajes();
        if (caso.mensaje.isEmpty()) {
            EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
        } else {
            ASSERT_EQ(mensajes.size(), 1) << mensajes.join('\n').toStdString();
            EXPECT_TRUE(mensajes.first().startsWith(caso.mensaje))
                << mensajes.first().toStdString();
        }
        if (caso.porSentencia) {
            EXPECT_FALSE(r.contains(QStringLiteral("BEGIN")));
            EXPECT_FALSE(r.contains(QStringLiteral("COMMIT")));
            continue;
        }
        ASSERT_FALSE(r.isEmpty());
        // Nothing reaches the database before the transaction begins.
        EXPECT_EQ(r.first(), QStringLiteral("BEGIN"));
        EXPECT_EQ(r.count(QStringLiteral("BEGIN")), 1);
        if (caso.fin == Fin::Confirma) {
            EXPECT_EQ(r.last(), QStringLiteral("COMMIT"));
            continue;
        }
        EXPECT_FALSE(r.contains(QStringLiteral("COMMIT")));
        EXPECT_FALSE(c.grabadora->EnTransaccion());
        // Nothing is sent once the transaction is gone: no autocommit.
        const int motor = r.indexOf(QStringLiteral("ROLLBACK (motor)"));
        if (motor >= 0) {
            EXPECT_EQ(motor, r.size() - 1);
        } else if (r.size() > 1) {
            EXPECT_EQ(r.last(), QStringLiteral("ROLLBACK"));
        }
        // An ending message waits with the transaction already undone.
        for (bool abierta : c.pantalla.abiertaAlAvisar)
            EXPECT_FALSE(abierta);
        // Nothing is inserted on top of rows that could not be removed.
        if (caso.mensaje.startsWith(QStringLiteral("No se pudo vaciar"))) {
            EXPECT_TRUE(c.grabadora->Sentencias().filter(QStringLiteral("insert into")).isEmpty());
        }
    }
}

// While the load runs another connection still reads the previous content and
// cannot take the write lock; afterwards the new content is there. An end at a
// yield (Escape) leaves the previous content and no lock. The embedded engine,
// and the same database through the SQLite ODBC driver.
TEST(TransaccionCargaSqlite, OtraConexionVeLoAnteriorHastaElFin) {
    for (bool odbc : {false, true})
        for (Carga carga : {Carga::Ncm, Carga::Suf}) {
            SCOPED_TRACE(std::string(Nombre(carga)) + (odbc ? " por ODBC" : ""));
            CargasPrueba c(false);
            if (odbc) {
                ASSERT_TRUE(c.PorOdbc());
            }
            c.Archivos(150, 1);
            c.Cargar(carga);
            const QStringList anterior = c.Tabla(carga);
            ASSERT_FALSE(anterior.isEmpty());

            c.Archivos(120, 2);
            auto otra = c.SegundaConexion();
            bool visto = false;
            c.pantalla.alMensaje2 = [&](const QString& texto) {
                if (texto != QLatin1String("100"))
                    return;
                visto = true;
                EXPECT_TRUE(c.global.ConexionNCM->GetAssemblyConnection().EnTransaccion());
                EXPECT_EQ(c.Tabla(carga), anterior);
                EXPECT_THROW(otra->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE")), ErrorSistema);
            };
            c.Cargar(carga);
            c.pantalla.alMensaje2 = nullptr;
            EXPECT_TRUE(visto);
            EXPECT_TRUE(c.pantalla.Mensajes().isEmpty())
                << c.pantalla.Mensajes().join('\n').toStdString();
            const QStringList nueva = c.Tabla(carga);
            EXPECT_NE(nueva, anterior);
            EXPECT_FALSE(c.global.ConexionNCM->GetAssemblyConnection().EnTransaccion());

            // Escape in the middle of the rows.
            c.Archivos(150, 3);
            c.pantalla.Limpiar();
            c.pantalla.FinEnCesion(carga == Carga::Ncm ? 4000 : 300);
            EXPECT_THROW(c.Cargar(carga), FinPrograma);
            EXPECT_EQ(c.Tabla(carga), nueva);
            EXPECT_FALSE(c.global.ConexionNCM->GetAssemblyConnection().EnTransaccion());
            EXPECT_NO_THROW(otra->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK")));
        }
}

// Statement by statement, as the loads always did: a failure in the rows leaves
// the rows before it, where the transaction leaves the table as it was.
TEST(TransaccionCargaSqlite, PorSentenciaUnaFilaQueFallaDejaLasAnteriores) {
    for (bool porSentencia : {false, true}) {
        SCOPED_TRACE(porSentencia ? "por sentencia" : "en una transacción");
        CargasPrueba c(false);
        c.Cargar(Carga::Ncm);
        const QStringList anterior = c.Tabla(Carga::Ncm);
        c.Archivos(120, 2);
        c.global.PorSentencia = porSentencia;
        c.carpeta.EjecutarEnBase(QStringLiteral(
            "CREATE TRIGGER rechaza BEFORE INSERT ON NCM WHEN (SELECT count(*) FROM NCM) = 49 "
            "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END;"));
        EXPECT_THROW(c.Cargar(Carga::Ncm), ErrorSistema);
        if (porSentencia)
            EXPECT_EQ(c.Tabla(Carga::Ncm).size(), 49);
        else
            EXPECT_EQ(c.Tabla(Carga::Ncm), anterior);
    }
}

// Statement by statement, another writer takes the lock in the middle of the
// suffix rows: the rows it refused are reported, never a quiet success.
TEST(TransaccionCargaSqlite, PorSentenciaElBloqueoAMitadDeLasFilasSeInforma) {
    CargasPrueba c(false);
    c.Archivos(150, 2);
    c.global.PorSentencia = true;
    // The load's own connection waits only briefly for the lock.
    c.global.ConexionNCM->GetAssemblyConnection().EjecutarTexto(
        QStringLiteral("PRAGMA busy_timeout = 20"));
    auto otra = c.SegundaConexion();
    c.pantalla.alMensaje2 = [&](const QString& texto) {
        if (texto == QLatin1String("100"))
            otra->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
    };
    c.Cargar(Carga::Suf);
    otra->EjecutarTexto(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(c.pantalla.Mensajes(),
              QStringList(QStringLiteral("50 de 150 líneas no se cargaron en la tabla SUFIDOS. "
                                         "La primera es la línea 101: database is locked\r\n\r\n"
                                         "Las líneas rechazadas están en %1.rechazos.txt.")
                              .arg(c.Origen(Carga::Suf))));
    EXPECT_EQ(c.Tabla(Carga::Suf).size(), 100);
}

// The embedded engine ends the transaction by itself (a RAISE(ROLLBACK)) in a
// step whose errors are ignored: the load must not go on in autocommit over
// the previous rows. The same through the SQLite ODBC driver, which still
// believes its transaction open.
TEST(TransaccionCargaSqlite, ElMotorQueRevierteTerminaLaCarga) {
    const struct {
        Carga carga;
        const char* disparador;
    } casos[] = {
        {Carga::Ncm, "CREATE TRIGGER revierte BEFORE INSERT ON CONTROL_FECHA "
                     "BEGIN SELECT RAISE(ROLLBACK, 'deshecha por el motor'); END;"},
        {Carga::Suf, "CREATE TRIGGER revierte BEFORE UPDATE OF SUFI2 ON SUFIDOS "
                     "BEGIN SELECT RAISE(ROLLBACK, 'deshecha por el motor'); END;"},
    };
    for (bool odbc : {false, true})
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(Nombre(caso.carga)) + (odbc ? " por ODBC" : ""));
            CargasPrueba c(false);
            if (odbc) {
                ASSERT_TRUE(c.PorOdbc());
            }
            c.Cargar(caso.carga);
            const QStringList anterior = c.Tabla(caso.carga);
            const QStringList fecha =
                c.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA"));
            c.Archivos(90, 2);
            c.pantalla.Limpiar();
            c.carpeta.EjecutarEnBase(QString::fromLatin1(caso.disparador));
            c.Cargar(caso.carga);
            EXPECT_EQ(c.Tabla(caso.carga), anterior);
            EXPECT_EQ(c.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA")), fecha);
            ASSERT_EQ(c.pantalla.Mensajes().size(), 1);
            EXPECT_TRUE(c.pantalla.Mensajes().first().startsWith(
                QStringLiteral("La carga de la tabla %1 se canceló: el motor de la base de datos "
                               "deshizo la transacción por sí mismo.")
                    .arg(QLatin1String(Nombre(caso.carga)))))
                << c.pantalla.Mensajes().first().toStdString();
            EXPECT_TRUE(
                c.pantalla.Mensajes().first().contains(QStringLiteral("deshecha por el motor")));
        }
}

// Through the SQLite ODBC driver a failure of the database itself ends the load
// as on the embedded engine, whatever the step's regime for its errors: a full
// database (the page limit set on the load's own connection) and another
// writer holding the lock past the wait. The table stays as it was: no row goes
// on in autocommit after the engine gave the transaction up.
TEST(TransaccionCargaSqlite, PorOdbcUnFalloDeLaBaseTerminaLaCarga) {
    enum class Fallo { Llena, Bloqueada };
    const struct {
        Carga carga;
        Fallo fallo;
        const char* causa;
    } casos[] = {
        {Carga::Ncm, Fallo::Llena, "el disco o la base de datos están llenos"},
        {Carga::Suf, Fallo::Llena, "el disco o la base de datos están llenos"},
        {Carga::Ncm, Fallo::Bloqueada, "la base de datos está bloqueada por otro proceso"},
        {Carga::Suf, Fallo::Bloqueada, "la base de datos está bloqueada por otro proceso"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(Nombre(caso.carga)) +
                     (caso.fallo == Fallo::Llena ? " llena" : " bloqueada"));
        CargasPrueba c(false);
        // The driver waits for a lock as long as its Timeout says.
        ASSERT_TRUE(c.PorOdbc(QStringLiteral("Timeout=50")));
        c.Archivos(200, 1);
        c.Cargar(Carga::Ncm);
        c.Cargar(Carga::Suf);
        const QStringList antes = c.Tabla(caso.carga);
        const QStringList fecha =
            c.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA"));
        c.Archivos(1500, 2);
        c.pantalla.Limpiar();
        IConexionAbierta& propia = c.global.ConexionNCM->GetAssemblyConnection();
        auto otra = c.SegundaConexion();
        if (caso.fallo == Fallo::Llena) {
            propia.EjecutarTexto(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            auto cuenta = otra->Consultar(QStringLiteral("PRAGMA page_count"));
            ASSERT_TRUE(cuenta->Paso());
            propia.EjecutarTexto(
                QStringLiteral("PRAGMA max_page_count = %1").arg(cuenta->Valor(0).toInt()));
        } else {
            otra->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
        }
        bool pasado = false;
        try {
            c.Cargar(caso.carga);
        } catch (const ErrorSistema& e) {
            pasado = true; // the rows' regime on this kind: passed on
            EXPECT_EQ(e.Numero(), caso.fallo == Fallo::Llena ? 13 : 5) << e.what();
        }
        if (caso.fallo == Fallo::Bloqueada)
            otra->EjecutarTexto(QStringLiteral("ROLLBACK"));
        if (!pasado) {
            EXPECT_EQ(c.pantalla.Mensajes().size(), 1)
                << c.pantalla.Mensajes().join('\n').toStdString();
        }
        if (!pasado && !c.pantalla.Mensajes().isEmpty()) {
            const QString mensaje = c.pantalla.Mensajes().first();
            EXPECT_TRUE(mensaje.startsWith(QStringLiteral("La carga de la tabla %1 se canceló: ")
                                               .arg(QLatin1String(Nombre(caso.carga)))))
                << mensaje.toStdString();
            EXPECT_TRUE(mensaje.contains(QString::fromUtf8(caso.causa))) << mensaje.toStdString();
            EXPECT_TRUE(mensaje.endsWith(QStringLiteral("La tabla %1 no se modificó.")
                                             .arg(QLatin1String(Nombre(caso.carga)))))
                << mensaje.toStdString();
        }
        EXPECT_FALSE(propia.EnTransaccion());
        EXPECT_EQ(c.Tabla(caso.carga), antes);
        EXPECT_EQ(c.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA")), fecha);
        EXPECT_EQ(c.carpeta.Consultar(QStringLiteral("PRAGMA integrity_check")),
                  QStringList(QStringLiteral("ok")));
    }
}
