// The full suffix load: SQL Server statement sequences on the recording
// connection, the Access variant on the embedded main database.
#include "support/CarpetaPrueba.h"
#include "support/ConexionGrabadora.h"
#include "support/ImpresionQt.h"
#include "support/PantallaGrabadora.h"

#include "Generador.h"
#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ErrorSistema.h"
#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/Texto.h"
#include "suffixes/CargaSufijos.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Tipo = PantallaGrabadora::Tipo;

// Holds the statement up to the opening parenthesis, so counting it in a batch gives the number of
// rows.
const QString Insert = QStringLiteral("insert into SUFIDOS (SIM,SUFIJO,NORMA,DETALLE) values (");
const QString Borrando = QStringLiteral("[SUFIJOS] Borrando Indices y tablas...");
const QString Fin = QStringLiteral("FIN DE PROCESO . . . ");

const QStringList Pasos = {
    QStringLiteral("[SUFIJOS] Abriendo Archivo de Origen..."),
    QStringLiteral("[SUFIJOS] Actualizando Sufijos en Base de datos..."),
    QStringLiteral("[SUFIJOS] Leyendo estructura..."),
    QStringLiteral("[SUFIJOS] Generando archivo de salida..."),
    QStringLiteral("[SUFIJOS] FIN DE PROCESO"),
};
// Six statements in the order they must arrive, which makes the first batch of rows statement 7.
// Changing this list shifts the statement numbers used by the tests below.
const QStringList PreparacionSqlServer = {
    QStringLiteral("DROP INDEX SIM ON SUFIDOS"),
    QStringLiteral("DROP INDEX ix_sufidos_sim ON SUFIDOS"),
    QStringLiteral("TRUNCATE TABLE SUFIDOS"),
    QStringLiteral("DELETE FROM SUFIDOS"),
    QStringLiteral("ALTER TABLE dbo.sufidos add SUFI2 varchar(2) NULL"),
    QStringLiteral("CREATE CLUSTERED INDEX sim ON SUFIDOS(SIM asc)"),
};
const QStringList PreparacionAccess = {
    QStringLiteral("DROP INDEX SIM ON SUFIDOS"),
    QStringLiteral("DROP INDEX ix_sufidos_sim ON SUFIDOS"),
    QStringLiteral("delete from SUFIDOS"),
};
// Sent after the rows for both kinds of base. The update fills SUFI2 from the rows just loaded, so
// it has to be the last statement.
const QStringList Final = {
    QStringLiteral("CREATE CLUSTERED INDEX sim ON SUFIDOS(SIM asc)"),
    QStringLiteral("Update SUFIDOS SET SUFI2 = left(sufijo,2)"),
};

QString Linea(const QStringList& campos) {
    return Generador::Alinear(campos, Generador::AnchosSufijos());
}

// A program folder with its structure database, a suffix file and a load that
// talks to the recording connection.
struct CargaGrabada {
    CarpetaPrueba carpeta;
    PantallaGrabadora pantalla;
    Global global;
    // Shared with global, so the test can still read the recorded statements after the load has
    // finished or thrown.
    std::shared_ptr<ConexionGrabadora> conexion = std::make_shared<ConexionGrabadora>();

    // The type decides which statements the load sends; the connection is the recording one in
    // both cases, so nothing here needs a server.
    explicit CargaGrabada(const QString& tipo = QStringLiteral("SQL")) {
        global.TipoBase = tipo;
        global.ConexionNCM = conexion;
        global.CarpetaPrograma = carpeta.Programa();
    }
    QString Archivo(const QByteArray& bytes) {
        carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"), bytes);
        return carpeta.Ruta(QStringLiteral("datos/sufijos.txt"));
    }
    // Each call builds a new loader; what outlasts it is in global, the screen and the connection,
    // and that is where the tests look.
    void Cargar(const QString& origen) {
        CargaSufijos(global, pantalla).GenerarSUFCompleto(origen, QStringLiteral("C:\\"));
    }
    // Asks global for the local session, the same one the load works with, to see whether the load
    // closed it.
    bool SesionAbierta() { return global.SesionLocal(pantalla).IsAbierto(); }
};

int Inserts(const QString& lote) {
    return lote.count(Insert);
}

} // namespace

TEST(CargaSufijosSqlServer, LotesDeCienYCaptionsHastaElFin) {
    // Each full hundred is sent as one batch and followed by the running count. A remainder is
    // sent at the end with a caption that gives the total: 250 lines give batches of 100, 100 and
    // 50, then "Agregando 250". Exactly 100 lines leave no remainder and so no such caption.
    const struct {
        int lineas;
        QVector<int> lotes;
        QStringList mensajes2;
    } casos[] = {
        {1, {1}, {Borrando, QStringLiteral("Agregando 1 registros..."), Fin}},
        {3, {3}, {Borrando, QStringLiteral("Agregando 3 registros..."), Fin}},
        {100, {100}, {Borrando, QStringLiteral("100"), Fin}},
        {250,
         {100, 100, 50},
         {Borrando, QStringLiteral("100"), QStringLiteral("200"),
          QStringLiteral("Agregando 250 registros..."), Fin}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.lineas);
        CargaGrabada c;
        c.Cargar(c.Archivo(Generador::Archivo(Generador::LineasSufijos(caso.lineas, 3))));

        const QStringList& s = c.conexion->Sentencias();
        // Fatal, because the loop below indexes the list by position. For 250 lines the size is 6
        // + 3 + 2 = 11.
        ASSERT_EQ(s.size(), PreparacionSqlServer.size() + caso.lotes.size() + Final.size());
        EXPECT_EQ(s.mid(0, PreparacionSqlServer.size()), PreparacionSqlServer);
        for (int i = 0; i < caso.lotes.size(); ++i) {
            const QString& lote = s.at(PreparacionSqlServer.size() + i);
            EXPECT_EQ(Inserts(lote), caso.lotes.at(i));
            // Statements joined with nothing between them.
            EXPECT_TRUE(lote.startsWith(Insert));
            // A batch of n rows has n - 1 places where one statement's end touches the next one's
            // start, so a separator between them would lower this count.
            EXPECT_EQ(lote.count(QStringLiteral("')") + Insert), caso.lotes.at(i) - 1);
            EXPECT_TRUE(lote.endsWith(QStringLiteral("')")));
        }
        EXPECT_EQ(s.mid(s.size() - Final.size()), Final);

        EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje2), caso.mensajes2);
        EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje1), Pasos);
        EXPECT_EQ(c.pantalla.Textos(Tipo::Progreso),
                  QStringLiteral("60 70 80 85 90 100").split(QLatin1Char(' ')));
        // The local session shows its own busy pointer while it opens; the load's
        // hourglass lasts from the first line to the end.
        const QStringList punteros = c.pantalla.Textos(Tipo::Puntero);
        EXPECT_EQ(punteros.mid(punteros.size() - 2),
                  QStringList({QStringLiteral("ocupado"), QStringLiteral("normal")}));
        EXPECT_TRUE(c.pantalla.Mensajes().isEmpty());
        EXPECT_FALSE(c.SesionAbierta());
    }
}

TEST(CargaSufijosSqlServer, UnLoteQueFallaPasaAlLlamadorYDejaLaSesionAbierta) {
    // 250 lines: statement 7 is the batch of lines 1-100, 8 of 101-200, 9 the last 50.
    const struct {
        int sentencia;
        QString ultimoMensaje2;
    } casos[] = {{7, Borrando}, {8, QStringLiteral("100")}, {9, QStringLiteral("200")}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sentencia);
        CargaGrabada c;
        // The failure is tied to the position of the statement, so the batches before it succeed
        // and the one named is refused with this number and text.
        c.conexion->FallarEnSentencia(caso.sentencia, 2627, QStringLiteral("Violation of PK"));
        const QString origen = c.Archivo(Generador::Archivo(Generador::LineasSufijos(250, 5)));
        try {
            c.Cargar(origen);
            ADD_FAILURE() << "the error of the batch was swallowed";
        } catch (const ErrorSistema& e) {
            EXPECT_EQ(e.Numero(), 2627);
            EXPECT_EQ(e.Descripcion(), QStringLiteral("Violation of PK"));
        }
        const QStringList& s = c.conexion->Sentencias();
        // The refused statement is recorded too, so the size equals its position.
        EXPECT_EQ(s.size(), caso.sentencia); // no later batch, no SUFI2 update
        EXPECT_FALSE(s.join(QLatin1Char('\n')).contains(QStringLiteral("SUFI2 = left")));
        // A batch's caption comes only after it has succeeded: when statement 9 fails the last one
        // is still "200", and "Agregando 250" has not been shown.
        EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje2).last(), caso.ultimoMensaje2);
        EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje1).last(),
                  QStringLiteral("[SUFIJOS] Generando archivo de salida..."));
        EXPECT_EQ(c.pantalla.Textos(Tipo::Progreso).last(), QStringLiteral("85"));
        // The error leaves the load before its closing steps, so the pointer stays busy and the
        // local session open. A caller that catches it finds both in that state.
        EXPECT_EQ(c.pantalla.PunteroActual(), Pantalla::Puntero::Ocupado);
        EXPECT_TRUE(c.SesionAbierta());
        EXPECT_TRUE(c.pantalla.Mensajes().isEmpty());
    }
}

TEST(CargaSufijos, ElTipoDeBaseEligeLasSentencias) {
    // Spaces around the type are ignored but case is not: " SQL " selects the SQL Server
    // statements, while "sql" takes the same path as ACCESS.
    const struct {
        QString tipo;
        bool sqlServer;
    } casos[] = {
        {QStringLiteral("SQL"), true},     {QStringLiteral(" SQL "), true},
        {QStringLiteral("sql"), false},    {QStringLiteral("Sql"), false},
        {QStringLiteral("ACCESS"), false}, {QStringLiteral("SQLITE"), false},
    };
    const QStringList lineas = Generador::LineasSufijos(3, 9);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo.toStdString());
        CargaGrabada c(caso.tipo);
        c.Cargar(c.Archivo(Generador::Archivo(lineas)));
        const QStringList& s = c.conexion->Sentencias();
        if (caso.sqlServer) {
            EXPECT_EQ(s.mid(0, 6), PreparacionSqlServer);
            // Six of preparation, one batch with the three rows, and the two final statements.
            EXPECT_EQ(s.size(), 6 + 1 + 2);
            EXPECT_EQ(Inserts(s.at(6)), 3);
        } else {
            // One insert per line, each followed by its counter.
            EXPECT_EQ(s.mid(0, 3), PreparacionAccess);
            // Three of preparation, one insert for each line, and the two final statements;
            // checked first because the positions are read below.
            ASSERT_EQ(s.size(), 3 + 3 + 2);
            for (int i = 3; i < 6; ++i)
                EXPECT_EQ(Inserts(s.at(i)), 1);
            EXPECT_EQ(s.mid(6), Final);
            EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje2),
                      QStringList({Borrando, QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3"), Fin}));
        }
    }
}

TEST(CargaSufijos, LosErroresDePreparacionYDelFinalSeIgnoran) {
    for (const QString& tipo : {QStringLiteral("SQL"), QStringLiteral("ACCESS")}) {
        SCOPED_TRACE(tipo.toStdString());
        CargaGrabada c(tipo);
        // The plain delete is not in this list, so the table is still emptied for both types while
        // the statements around it fail.
        for (const char* t :
             {"DROP INDEX", "TRUNCATE", "ALTER", "CREATE CLUSTERED", "Update SUFIDOS"})
            c.conexion->FallarSiContiene(QLatin1String(t));
        const bool access = tipo == QLatin1String("ACCESS");
        const QStringList lineas = Generador::LineasSufijos(3, 1);
        // On Access the insert of the second line (suffix B01) fails too.
        if (access)
            c.conexion->FallarSiContiene(QStringLiteral("'B01'"));
        const QString origen = c.Archivo(Generador::Archivo(lineas));
        c.Cargar(origen);
        // The update is among the statements made to fail, yet it must still be sent: the failed
        // index before it does not end the load.
        EXPECT_TRUE(c.conexion->Sentencias().last().startsWith(QStringLiteral("Update SUFIDOS")));
        EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje1).last(),
                  QStringLiteral("[SUFIJOS] FIN DE PROCESO"));
        EXPECT_EQ(c.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
        // Refused rows are no success: counted, reported after the commit.
        EXPECT_EQ(c.pantalla.Mensajes(),
                  access ? QStringList(QStringLiteral("1 de 3 líneas no se cargaron en la tabla "
                                                      "SUFIDOS. La primera es la línea 2: "
                                                      "Invalid object name\r\n\r\nLas líneas "
                                                      "rechazadas están en %1.rechazos.txt.")
                                           .arg(origen))
                         : QStringList());
        // Registro also holds the transaction marks, which Sentencias leaves out; that is why its
        // last entry differs from the update checked above. One refused row does not stop the
        // commit.
        EXPECT_EQ(c.conexion->Registro().last(), QStringLiteral("COMMIT"));
        EXPECT_FALSE(c.SesionAbierta());
    }
}

TEST(CargaSufijos, CortaConElPrimerCampoConservado) {
    CargaGrabada c;
    // The first field keeps its leading space and its padding to 14 characters, while the others
    // lose theirs. In the second line "O'Higgins.01 X" is exactly 14 long, the next four
    // characters "  B2" trim to B2, and the two fields left are empty.
    const QString origen = c.Archivo(Generador::Archivo(
        {Linea({QStringLiteral(" 0101.21.0"), QStringLiteral(" A1"), QStringLiteral(" RES.1 "),
                QStringLiteral("Caballos de 'pura sangre'")}),
         QStringLiteral("O'Higgins.01 X  B2  ")}));
    c.Cargar(origen);
    // Fatal because the batch is read at position 6 next, right after the six preparation
    // statements.
    ASSERT_EQ(c.conexion->Sentencias().size(), 6 + 1 + 2);
    EXPECT_EQ(c.conexion->Sentencias().at(6),
              Insert +
                  QStringLiteral("'%1','A1','RES.1','Caballos de ´pura sangre´')")
                      .arg(QStringLiteral(" 0101.21.0").leftJustified(14)) +
                  Insert + QStringLiteral("'O´Higgins.01 X','B2','','')"));
}

TEST(CargaSufijos, UnArchivoQueNoExisteSeRechazaSinTocarSufidos) {
    // The first path lacks only the file, the second its folder as well; both must be refused in
    // the same way.
    for (const QString& relativa :
         {QStringLiteral("datos/sufijos.txt"), QStringLiteral("no-hay/sufijos.txt")}) {
        CargaGrabada c(QStringLiteral("ACCESS"));
        const QString origen = c.carpeta.Ruta(relativa);
        c.Cargar(origen);
        // The source is opened before anything is sent to the base, so a wrong path cannot cost
        // the rows already in SUFIDOS.
        EXPECT_TRUE(c.conexion->Sentencias().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(origen)); // not created empty either
        ASSERT_EQ(c.pantalla.Mensajes().size(), 1);
        EXPECT_TRUE(c.pantalla.Mensajes().first().contains(origen));
        // The pointer goes back to normal as the very last call on the screen, after the message
        // has been posted.
        EXPECT_EQ(c.pantalla.Llamadas().last().tipo, Tipo::Puntero);
        EXPECT_EQ(c.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
        EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje1),
                  QStringList({QStringLiteral("[SUFIJOS] Abriendo Archivo de Origen...")}));
        EXPECT_TRUE(c.pantalla.Textos(Tipo::Progreso).isEmpty());
    }
}

TEST(CargaSufijos, SinElRegistroDosEnElCatalogoNoSeTocaSufidos) {
    // The structure can be missing in two ways: the catalogue has no rows for record 2, or the
    // database file itself is gone.
    for (const bool sinBase : {false, true}) {
        SCOPED_TRACE(sinBase);
        CargaGrabada c;
        const QString base = c.carpeta.Ruta(QStringLiteral("db/estruc_files.mdb"));
        if (sinBase) {
            ASSERT_TRUE(QFile::remove(base));
        } else {
            BaseSqlite::Abrir(base)->EjecutarTexto(
                QStringLiteral("delete from files where id = 2"));
        }
        c.Cargar(c.Archivo(Generador::Archivo(Generador::LineasSufijos(3, 1))));
        // The structure has to be known before the table is emptied; otherwise the old rows would
        // be lost with no way to cut the new ones.
        EXPECT_TRUE(c.conexion->Sentencias().isEmpty());
        EXPECT_FALSE(c.pantalla.Mensajes().isEmpty());
        // The record is named only when the catalogue could be opened. Without the file some
        // message is required, but its text is left open.
        if (!sinBase) {
            EXPECT_TRUE(c.pantalla.Mensajes().last().contains(QStringLiteral("registro 2")));
        }
        EXPECT_EQ(c.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
        // Unlike a failing batch, this refusal is handled inside the load, so the session is
        // closed and the pointer restored.
        EXPECT_FALSE(c.SesionAbierta());
    }
}

// The Access variant on the embedded main database, reached through the broker.
TEST(CargaSufijosSqlite, CargaLasFilasYPierdeSoloLaLineaQueFalla) {
    CarpetaPrueba carpeta;
    // The base and the broker file have to exist before Conectar is called further down, since the
    // connection is reached through them.
    carpeta.CrearBasePrincipal();
    carpeta.EscribirBroker(QStringLiteral("SQLITE"));
    // The row 'viejo' must be gone after the load, which shows that the table was emptied.
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open, so the rows inserted before X99 are kept.
    carpeta.EjecutarEnBase(QStringLiteral(
        "INSERT INTO SUFIDOS (SIM, SUFIJO, NORMA, DETALLE) VALUES ('viejo', 'V', '', '');"
        "CREATE TRIGGER rechaza BEFORE INSERT ON SUFIDOS WHEN NEW.SUFIJO = 'X99' "
        "BEGIN SELECT RAISE(ABORT, 'sufijo rechazado'); END;"));

    Global global;
    carpeta.Conectar(global);

    // The empty seventh entry ends the reading: six lines count as loaded or refused, and the F06
    // line behind it must not reach the table.
    const QStringList lineas = {
        Linea({QStringLiteral(" 0101.21.0"), QStringLiteral("A01"), QStringLiteral("RES.1/2019"),
               QStringLiteral("Caña de 'azúcar'")}),
        Linea({QStringLiteral("0102.29.00.1"), QStringLiteral(" B2 "), QStringLiteral("  DEC.45 "),
               QStringLiteral("  Bovinos  ")}),
        QStringLiteral("0103.10.00.1  C03 "), // 18 characters: two fields and two empty
        // The second field cut short by the line's end.
        QStringLiteral("0104.10.1").leftJustified(15) + QLatin1Char('D'),
        Linea({QStringLiteral("0105.11.00.1"), QStringLiteral("X99"), QStringLiteral("RES.9")}),
        Linea({QStringLiteral("0106.11.00.1"), QStringLiteral("E"), QStringLiteral("O'Neill")}),
        QString(),
        Linea({QStringLiteral("0107.11.00.1"), QStringLiteral("F06")}), // after the empty line
    };
    carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"), Generador::Archivo(lineas));

    PantallaGrabadora pantalla;
    // This is the session the load will get from the same global, so opening it here means the
    // load finds it already open.
    ClassBase& sesion = global.SesionLocal(pantalla);
    sesion.PathBaseD(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")));
    ASSERT_TRUE(sesion.AbrirBase(0)); // left open by the nomenclature load
    CargaSufijos(global, pantalla)
        .GenerarSUFCompleto(carpeta.Ruta(QStringLiteral("datos/sufijos.txt")),
                            QStringLiteral("C:\\"));

    const QString a = QString(QChar(0x00B4));
    // Ordering by rowid gives the order of insertion. SUFI2 is the first two characters of the
    // trimmed suffix: A01 gives A0, and the one-letter D stays D. SIM keeps its padding to 14, and
    // the refused X99 row is absent with the rows after it still loaded.
    EXPECT_EQ(
        carpeta.Consultar(QStringLiteral(
            "select SIM, SUFIJO, NORMA, DETALLE, SUFI2 from SUFIDOS order by rowid")),
        QStringList({QStringLiteral(" 0101.21.0    |A01|RES.1/2019|Caña de %1azúcar%1|A0").arg(a),
                     QStringLiteral("0102.29.00.1  |B2|DEC.45|Bovinos|B2"),
                     QStringLiteral("0103.10.00.1  |C03|||C0"),
                     QStringLiteral("0104.10.1     |D|||D"),
                     QStringLiteral("0106.11.00.1  |E|O%1Neill||E").arg(a)}));
    // The counter follows the lines read and not the rows stored, so the refused fifth line has
    // its number too.
    EXPECT_EQ(pantalla.Textos(Tipo::Mensaje2),
              QStringList({Borrando, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), Fin}));
    const QString origen = carpeta.Ruta(QStringLiteral("datos/sufijos.txt"));
    EXPECT_EQ(pantalla.Mensajes(),
              QStringList(QStringLiteral("1 de 6 líneas no se cargaron en la tabla SUFIDOS. La "
                                         "primera es la línea 5: sufijo rechazado\r\n\r\nLas "
                                         "líneas rechazadas están en %1.rechazos.txt.")
                              .arg(origen)));
    // The refused line as the file holds it, in its encoding (Windows-1252).
    QFile rechazos(origen + QStringLiteral(".rechazos.txt"));
    ASSERT_TRUE(rechazos.open(QIODevice::ReadOnly));
    // Each refusal takes two lines ended by CR LF: the number with the reason, then the source
    // line with its padding untouched, so it can be compared with the original file.
    EXPECT_EQ(rechazos.readAll(), Texto::HaciaAnsi(QStringLiteral("Línea 5: sufijo rechazado\r\n") +
                                                   lineas.at(4) + QStringLiteral("\r\n")));
    // The load closes the session at its end even though it was opened here and not by the load.
    EXPECT_FALSE(sesion.IsAbierto());
}
