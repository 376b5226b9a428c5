// Start-up of tariffload against recording components: the order of the calls,
// the command line, where the broker's file is looked for, the window's fields.
#include "ComponentesGrabadores.h"
#include "EntornoApp.h"

#include "Arranque.h"
#include "Version.h"

#include "services/ArchivoBroker.h"
#include "services/ErrorSistema.h"
#include "services/Global.h"

#include <QScopeGuard>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Runs start-up against a fresh factory and state for each test. The per-user setting is removed
// before and after, because it lives in a settings file that outlasts the fixture and would change
// where a later test looks for the broker's file.
class ArranqueTest : public testing::Test {
protected:
    void SetUp() override { EscribirUbicacion(QVariant()); }
    void TearDown() override { EscribirUbicacion(QVariant()); }

    Arranque::Campos Iniciar(const QString& linea = QString(),
                             const QString& carpeta = QStringLiteral("/opt/tl")) {
        return Arranque::Iniciar(fabrica, global, linea, carpeta);
    }
    // The path the broker was pointed at.
    QString RutaBroker() const {
        // Takes the first matching entry, so a test that starts up more than once on the same
        // factory must clear the log in between.
        for (const QString& l : fabrica.registro.llamadas)
            if (l.startsWith(QLatin1String("setParametersPath:")))
                return l.mid(int(qstrlen("setParametersPath:")));
        // A text no test expects as a path, so a call that never happened shows clearly in the
        // failure message.
        return QStringLiteral("(sin llamar)");
    }

    // Declared before global, so it is destroyed after it: the components held there refer to this
    // factory's log.
    FabricaGrabadora fabrica;
    Global global;
};

} // namespace

TEST_F(ArranqueTest, LlamaALosComponentesEnSuOrdenYLlenaElEstado) {
    const Arranque::Campos campos = Iniciar();
    // Compares the whole list, so an extra, missing or swapped call fails as well. Only one path
    // is asked about, because with existeArchivo at its default the first place already answers
    // yes.
    EXPECT_EQ(fabrica.registro.llamadas,
              QStringList({QStringLiteral("crear:Arcaz.CLSISTEMA"),
                           QStringLiteral("crear:Arcaz.clManejo"),
                           QStringLiteral("crear:LinkBroker.BrokerCore"),
                           QStringLiteral("getDirectorioProgramFiles"),
                           QStringLiteral("ExisteArchivo:/pf/Kelvane/LinkBrokerSetup.ini"),
                           QStringLiteral("setParametersPath:/pf/Kelvane/LinkBrokerSetup.ini"),
                           QStringLiteral("LoadParameters"),
                           QStringLiteral("getDataConnectionByEntity:NCM"),
                           QStringLiteral("getDataConnectionTag:NCM")}));
    EXPECT_TRUE(global.oSistema && global.oManejo && global.oBroker);
    // Compares addresses: the state must hold the very connection the broker handed out, not
    // another one.
    EXPECT_EQ(global.ConexionNCM.get(), fabrica.registro.conexion.get());
    EXPECT_EQ(global.TipoBase, QStringLiteral("SQLITE"));
    EXPECT_EQ(global.NcmMode, 0);
    EXPECT_EQ(global.CarpetaPrograma, QStringLiteral("/opt/tl"));
    EXPECT_EQ(campos.Titulo, QStringLiteral("TARIFFLOAD v.1.3.58 - ") + Version::Comentario());
    EXPECT_EQ(campos.DbType, QStringLiteral("Base de datos: SQLITE"));
    EXPECT_EQ(campos.TxtNCM, QStringLiteral("/opt/tl/datos/ncm.txt"));
    EXPECT_EQ(campos.TxtSuf, QStringLiteral("/opt/tl/datos/sufijos.txt"));
    // Start-up sends nothing to the main database.
    EXPECT_TRUE(fabrica.registro.conexion->Registro().isEmpty());
}

// The mode is expected to be 1 wherever the line contains -NcmMode=1 with that exact case, even in
// the middle of an argument. That is why /x-NcmMode=10 gives 1, while -ncmmode=1 and a value split
// into its own argument give 0.
TEST_F(ArranqueTest, ElModoSaleDeLaLineaDeComandosEntera) {
    const struct {
        QStringList argumentos;
        int modo;
    } casos[] = {
        {{QStringLiteral("tariffload")}, 0},
        {{QStringLiteral("tariffload"), QStringLiteral("   ")}, 0},
        {{QStringLiteral("tariffload"), QStringLiteral("-NcmMode=1")}, 1},
        {{QStringLiteral("tariffload"), QStringLiteral("--consola"), QStringLiteral("-NcmMode=1")},
         1},
        {{QStringLiteral("tariffload"), QStringLiteral("/x-NcmMode=10")}, 1},
        {{QStringLiteral("tariffload"), QStringLiteral("-ncmmode=1")}, 0},
        {{QStringLiteral("tariffload"), QStringLiteral("-NcmMode=0")}, 0},
        {{QStringLiteral("tariffload"), QStringLiteral("-NcmMode="), QStringLiteral("1")}, 0},
        // The program's own name is not part of the command line.
        {{QStringLiteral("/x-NcmMode=1/tariffload")}, 0},
    };
    for (const auto& caso : casos) {
        const QString linea = Arranque::LineaComandos(caso.argumentos);
        SCOPED_TRACE(linea.toStdString());
        // A new state and factory for each case, so a mode set by one case cannot carry over to
        // the next.
        Global estado;
        FabricaGrabadora otra;
        const Arranque::Campos campos =
            Arranque::Iniciar(otra, estado, linea, QStringLiteral("/opt/tl"));
        EXPECT_EQ(estado.NcmMode, caso.modo);
        const QString datos =
            caso.modo ? QStringLiteral("/opt/tl/datosP/") : QStringLiteral("/opt/tl/datos/");
        EXPECT_EQ(campos.TxtNCM, datos + QStringLiteral("ncm.txt"));
        // The alternate mode changes the name of the suffix file as well as its folder:
        // sufidos.txt in datosP, sufijos.txt in datos.
        EXPECT_EQ(campos.TxtSuf, datos + (caso.modo ? QStringLiteral("sufidos.txt")
                                                    : QStringLiteral("sufijos.txt")));
    }
}

// The cases fix two rules. The setting is joined to the file name as it stands, so /cfg without
// its separator gives /cfgLinkBrokerSetup.ini. A file under /etc/tariffload wins over the setting,
// as the last case shows with both files present; with no setting, the bare name is tried.
TEST_F(ArranqueTest, ElArchivoDelBrokerSeBuscaConElSistemaEnSuOrden) {
    // Each place is asked of oSistema; the first that holds the file is given
    // to the broker.
    const struct {
        QVariant ubicacion;
        QStringList existentes;
        QString ruta;
    } casos[] = {
        {QStringLiteral("/cfg/"),
         {QStringLiteral("/cfg/LinkBrokerSetup.ini")},
         QStringLiteral("/cfg/LinkBrokerSetup.ini")},
        {QStringLiteral("/cfg"),
         {QStringLiteral("/cfgLinkBrokerSetup.ini")},
         QStringLiteral("/cfgLinkBrokerSetup.ini")},
        {QVariant(),
         {QStringLiteral("LinkBrokerSetup.ini")},
         QStringLiteral("LinkBrokerSetup.ini")},
        {QStringLiteral("/cfg/"),
         {QStringLiteral("/etc/tariffload/LinkBrokerSetup.ini"),
          QStringLiteral("/cfg/LinkBrokerSetup.ini")},
         QStringLiteral("/etc/tariffload/LinkBrokerSetup.ini")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ruta.toStdString());
        // An invalid value removes the setting, so the third case does not inherit /cfg from the
        // one before.
        EscribirUbicacion(caso.ubicacion);
        // The factory is shared by the cases; without this, RutaBroker would return the first
        // case's path again.
        fabrica.registro.llamadas.clear();
        // Must be off, or the first place asked would answer yes and the list would never matter.
        fabrica.registro.existeArchivo = false;
        fabrica.registro.existentes = caso.existentes;
        Iniciar();
        EXPECT_EQ(RutaBroker(), caso.ruta);
        EXPECT_EQ(fabrica.registro.llamadas.count(QStringLiteral("getDirectorioProgramFiles")), 1);
        // The last path asked about must be the one found, which shows that the search stops
        // there.
        EXPECT_EQ(fabrica.registro.llamadas.filter(QStringLiteral("ExisteArchivo"))
                      .constLast()
                      .mid(int(qstrlen("ExisteArchivo:"))),
                  caso.ruta);
    }
}

TEST_F(ArranqueTest, SinArchivoDelBrokerNoSeLlamaAlBroker) {
    fabrica.registro.existeArchivo = false;
    try {
        Iniciar();
        ADD_FAILURE() << "sin error";
    } catch (const ErrorSistema& e) {
        EXPECT_EQ(e.Numero(), 53);
        // The folder comes from the log's default programFiles, /pf, so the message must name a
        // place really tried.
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("/pf/Kelvane/LinkBrokerSetup.ini")))
            << e.Descripcion().toStdString();
    }
    EXPECT_EQ(fabrica.registro.llamadas.filter(QStringLiteral("setParametersPath")).size(), 0);
    // The failure comes before the broker is asked for its tag, so the state has no database type
    // yet.
    EXPECT_TRUE(global.TipoBase.isEmpty());
}

TEST_F(ArranqueTest, ElArchivoIndicadoSeDaAlBroker) {
    ArchivoBroker::Indicar(QStringLiteral("/srv/broker.ini"));
    // The named file is kept outside the fixture, so it is cleared on leaving the test, even by an
    // exception; otherwise later tests would start up with it.
    const auto olvidar = qScopeGuard([] { ArchivoBroker::Indicar(QString()); });
    fabrica.registro.existeArchivo = false;
    fabrica.registro.existentes = {QStringLiteral("/srv/broker.ini")};
    Iniciar();
    EXPECT_EQ(RutaBroker(), QStringLiteral("/srv/broker.ini"));
    // Exactly one question: with a named file, no other place is tried, not even before it.
    EXPECT_EQ(fabrica.registro.llamadas.filter(QStringLiteral("ExisteArchivo")),
              QStringList{QStringLiteral("ExisteArchivo:/srv/broker.ini")});
}

// existeArchivo stays true here, so the setting's folder would be accepted too if it were asked
// first. The blanks in the folder name must also reach the broker unchanged.
TEST_F(ArranqueTest, ConArchivoBajoProgramFilesLaUbicacionNoCuenta) {
    EscribirUbicacion(QStringLiteral("/cfg/"));
    fabrica.registro.programFiles = QStringLiteral("/srv/Archivos de programa");
    Iniciar();
    EXPECT_EQ(RutaBroker(),
              QStringLiteral("/srv/Archivos de programa/Kelvane/LinkBrokerSetup.ini"));
}

// The folder / already ends in the separator; adding another would give //datos/ncm.txt. Both
// modes are tried, since each has its own folder.
TEST_F(ArranqueTest, CarpetaDelProgramaEnLaRaizNoDuplicaElSeparador) {
    const Arranque::Campos normal = Iniciar(QString(), QStringLiteral("/"));
    EXPECT_EQ(normal.TxtNCM, QStringLiteral("/datos/ncm.txt"));
    EXPECT_EQ(normal.TxtSuf, QStringLiteral("/datos/sufijos.txt"));
    Global otro;
    FabricaGrabadora otra;
    const Arranque::Campos alternativo =
        Arranque::Iniciar(otra, otro, QStringLiteral("-NcmMode=1"), QStringLiteral("/"));
    EXPECT_EQ(alternativo.TxtNCM, QStringLiteral("/datosP/ncm.txt"));
    EXPECT_EQ(alternativo.TxtSuf, QStringLiteral("/datosP/sufidos.txt"));
}

// The tag is stored and shown exactly as the broker gives it, while EsSqlServer ignores the blanks
// around it but not the case: " SQL " counts and "sql" does not.
TEST_F(ArranqueTest, LaEtiquetaSeGuardaConSusBlancos) {
    const struct {
        QString tipo;
        bool sqlServer;
    } casos[] = {
        {QStringLiteral(" SQL "), true},
        {QStringLiteral("SQL"), true},
        {QStringLiteral("sql"), false},
        {QStringLiteral("ACCESS"), false},
        {QString(), false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo.toStdString());
        Global estado;
        FabricaGrabadora otra;
        otra.registro.tipo = caso.tipo;
        const Arranque::Campos campos =
            Arranque::Iniciar(otra, estado, QString(), QStringLiteral("/opt/tl"));
        EXPECT_EQ(estado.TipoBase, caso.tipo);
        EXPECT_EQ(campos.DbType, QStringLiteral("Base de datos: ") + caso.tipo);
        EXPECT_EQ(estado.EsSqlServer(), caso.sqlServer);
    }
}

// Each step of the normal sequence is made to fail in turn. The texts are prefixes of log entries,
// so ExisteArchivo matches whatever path is asked about.
TEST_F(ArranqueTest, UnPasoQueFallaCortaLaSecuenciaYPasaElError) {
    const QString pasos[] = {
        QStringLiteral("crear:Arcaz.CLSISTEMA"),
        QStringLiteral("crear:Arcaz.clManejo"),
        QStringLiteral("crear:LinkBroker.BrokerCore"),
        QStringLiteral("getDirectorioProgramFiles"),
        QStringLiteral("ExisteArchivo"),
        QStringLiteral("setParametersPath"),
        QStringLiteral("LoadParameters"),
        QStringLiteral("getDataConnectionByEntity"),
        QStringLiteral("getDataConnectionTag"),
    };
    for (const QString& paso : pasos) {
        SCOPED_TRACE(paso.toStdString());
        Global estado;
        FabricaGrabadora otra;
        otra.registro.fallarEn = paso;
        // Differs from the log's default of 5, so the check below proves that this error came
        // through with its number unchanged.
        otra.registro.numeroFallo = 429;
        try {
            Arranque::Iniciar(otra, estado, QString(), QStringLiteral("/opt/tl"));
            // Reached only if start-up swallowed the error, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "sin error";
        } catch (const ErrorSistema& e) {
            EXPECT_EQ(e.Numero(), 429);
        }
        // The log takes a call before raising its error, so the failing step must be the last
        // entry; anything after it would mean that start-up went on.
        EXPECT_TRUE(otra.registro.llamadas.constLast().startsWith(paso));
        // Holds even for the last step, where the tag itself is asked for and the call throws
        // instead of returning it.
        EXPECT_TRUE(estado.TipoBase.isEmpty());
    }
}
