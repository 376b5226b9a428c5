/*
 * Lays out a throwaway installation and gives tests the means to fill, run and inspect it. One
 * temporary directory holds two trees: "programa", reached through Ruta, and
 * "ProgramFiles/Kelvane", with the broker's file and the main database. A test normally creates
 * the database and writes the broker's file first, because Conectar reads that file at once and a
 * started program finds it through the environment Ejecutar passes. The database helpers open a
 * connection of their own for each call and drop it on return, so they keep no lock between calls.
 */
#include "support/CarpetaPrueba.h"

#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"
#include "services/Fabrica.h"
#include "services/Global.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Copies the files directly inside origen, without going into subfolders. A source that does not
// exist leaves destino empty.
void CopiarCarpeta(const QString& origen, const QString& destino) {
    QDir().mkpath(destino);
    QDirIterator it(origen, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        // The iterator starts before the first entry, so next() has to run before filePath() and
        // fileName() mean anything.
        it.next();
        QFile::copy(it.filePath(), QDir(destino).filePath(it.fileName()));
    }
}

} // namespace

QString RutaFuente(const QString& relativa) {
    return QDir(QStringLiteral(CARPETA_FUENTES)).filePath(relativa);
}

CarpetaPrueba::CarpetaPrueba(bool copiarProgramas) {
    const QString compilada = QStringLiteral(CARPETA_PROGRAMA_COMPILADA);
    QDir raiz(m_dir.path());
    raiz.mkpath(QStringLiteral("programa/datos"));
    raiz.mkpath(QStringLiteral("programa/datosP"));
    raiz.mkpath(QStringLiteral("ProgramFiles/Kelvane"));
    CopiarCarpeta(compilada + QStringLiteral("/components"), Ruta(QStringLiteral("components")));
    CopiarCarpeta(compilada + QStringLiteral("/db"), Ruta(QStringLiteral("db")));
    // The broker's SQLite extension, which the SQLite ODBC driver loads.
    QFile::copy(compilada + QStringLiteral("/funcionessql.so"),
                Ruta(QStringLiteral("funcionessql.so")));
    if (copiarProgramas) {
        for (const char* p : {"tariffload", "dbpatch"}) {
            const QString destino = Ruta(QLatin1String(p));
            QFile::copy(compilada + QLatin1Char('/') + QLatin1String(p), destino);
            // Adds the owner's execute bit to the permissions the copy already has; without it
            // QProcess could not start the program.
            QFile(destino).setPermissions(QFile(destino).permissions() | QFileDevice::ExeOwner);
        }
        // tariffload's window, which it loads from its own folder.
        QFile::copy(compilada + QStringLiteral("/tariffload-ventana.so"),
                    Ruta(QStringLiteral("tariffload-ventana.so")));
    }
}

QString CarpetaPrueba::Programa() const {
    return QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/programa"));
}
QString CarpetaPrueba::ProgramFiles() const {
    return QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/ProgramFiles"));
}
QString CarpetaPrueba::Kelvane() const {
    return ProgramFiles() + QStringLiteral("/Kelvane");
}
// QDir::filePath hands an absolute path back unchanged, so relativa must be relative to stay
// inside the folder.
QString CarpetaPrueba::Ruta(const QString& relativa) const {
    return QDir(Programa()).filePath(relativa);
}

QString CarpetaPrueba::CrearBasePrincipal(const QString& base) {
    const QString ruta = QDir(Kelvane()).filePath(base);
    // An existing database is returned as it is, with its rows, so a second call neither resets it
    // nor runs the schema again.
    if (QFileInfo::exists(ruta))
        return ruta;
    QFile esquema(RutaFuente(QStringLiteral("sql/sqlite/main-schema.sql")));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a path.
    EXPECT_TRUE(esquema.open(QIODevice::ReadOnly));
    BaseSqlite::Opciones opciones;
    opciones.crear = true;
    auto bd = BaseSqlite::Abrir(ruta, opciones);
    bd->EjecutarTexto(QString::fromUtf8(esquema.readAll()));
    return ruta;
}

void CarpetaPrueba::EscribirBroker(const QString& tipo, const QString& base, const QString& nombre,
                                   const QString& extra) {
    QFile f(QDir(Kelvane()).filePath(nombre));
    // A failed ASSERT leaves this function but not its caller, which goes on with the broker's
    // file unwritten.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // extra goes in verbatim after the Base line, so it must bring its own line ends, as
    // "Dialecto=sqlserver\r\n" does. The three values are replaced in one arg call, so a "%1"
    // inside a path is not expanded again.
    const QString texto =
        QStringLiteral("[NCM]\r\nTipo=%1\r\nMotor=sqlite\r\nBase=%2\r\n%3").arg(tipo, base, extra);
    f.write(texto.toUtf8());
}

// The order matters: the path is set before LoadParameters, and the tag and connection are asked
// for after it. Each call makes a new broker that reads the file afresh, which is how a changed
// file takes effect. Without conexionReal, ConexionNCM keeps what it had and the caller supplies
// one.
void CarpetaPrueba::Conectar(Global& global, bool conexionReal) const {
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(Programa()));
    global.oBroker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
    global.oBroker->setParametersPath(Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
    global.oBroker->LoadParameters();
    global.TipoBase = global.oBroker->getDataConnectionTag(QStringLiteral("NCM"));
    global.CarpetaPrograma = Programa();
    if (conexionReal)
        global.ConexionNCM = global.oBroker->getDataConnectionByEntity(QStringLiteral("NCM"));
}

void CarpetaPrueba::EjecutarEnBase(const QString& sql, const QString& base) {
    auto bd = BaseSqlite::Abrir(QDir(Kelvane()).filePath(base));
    bd->EjecutarTexto(sql);
}

QStringList CarpetaPrueba::Consultar(const QString& sql, const QString& base) {
    auto bd = BaseSqlite::Abrir(QDir(Kelvane()).filePath(base));
    auto c = bd->Consultar(sql);
    QStringList filas;
    while (c->Paso()) {
        QStringList columnas;
        for (int i = 0; i < c->Columnas(); ++i) {
            const QVariant v = c->Valor(i);
            // An invalid value prints as NULL so that it differs from an empty string: the values
            // 1, invalid and "a" give "1|NULL|a". Bars inside a value are not escaped.
            columnas << (v.isValid() ? v.toString() : QStringLiteral("NULL"));
        }
        filas << columnas.join(QLatin1Char('|'));
    }
    return filas;
}

// Tries to take the write lock itself: being refused means that another connection has it.
bool CarpetaPrueba::EscrituraTomada(const QString& base) const {
    BaseSqlite::Opciones opciones;
    opciones.diarioWal = false;
    opciones.esperaMs = 0;
    std::unique_ptr<BaseSqlite> otra;
    try {
        otra = BaseSqlite::Abrir(QDir(Kelvane()).filePath(base), opciones);
    } catch (const ErrorSistema&) {
        return false;
    }
    try {
        // IMMEDIATE asks for the write lock at once, while a plain BEGIN would put that off until
        // the first write and succeed here regardless.
        otra->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const ErrorSistema&) {
        return true;
    }
    // Given back straight away, since the probe would otherwise shut out the very writer the test
    // is waiting for.
    otra->EjecutarTexto(QStringLiteral("ROLLBACK"));
    return false;
}

void CarpetaPrueba::EscribirArchivo(const QString& relativa, const QByteArray& bytes) {
    const QString ruta = Ruta(relativa);
    // Opening a file for writing does not create its parent folders, so they are made first.
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString CarpetaPrueba::Configuracion() const {
    return m_dir.path() + QStringLiteral("/config");
}

QProcessEnvironment CarpetaPrueba::Entorno() const {
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("ProgramFiles"), ProgramFiles());
    // Lets programs with a window run on a machine without a display.
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeps the runs away from the settings of the user who runs the tests.
    entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), Configuracion());
    return entorno;
}

// A program still running after esperaMs is killed, which counts as a crash exit: estado becomes
// -1 and errores starts with "(tiempo agotado) ". Output written before the kill is still
// returned.
CarpetaPrueba::Resultado CarpetaPrueba::Ejecutar(const QString& programa,
                                                 const QStringList& argumentos,
                                                 int esperaMs) const {
    QProcess proceso;
    proceso.setProcessEnvironment(Entorno());
    proceso.setWorkingDirectory(Programa());
    proceso.start(Ruta(programa), argumentos);
    Resultado r;
    if (!proceso.waitForFinished(esperaMs)) {
        proceso.kill();
        // Waits for the killed process to be gone, so that its exit status and last output can be
        // read.
        proceso.waitForFinished();
        r.errores = QStringLiteral("(tiempo agotado) ");
    }
    r.estado = proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1;
    r.salida = QString::fromUtf8(proceso.readAllStandardOutput());
    r.errores += QString::fromUtf8(proceso.readAllStandardError());
    return r;
}

// Has to be called before start(). The modifier runs in the child between fork and exec, where few
// calls are allowed; sigprocmask is one of them. The mask survives exec, so a signal sent early
// stays pending until the program unblocks it.
void RetenerCtrlCHastaElManejador(QProcess& proceso) {
    proceso.setChildProcessModifier([] {
        sigset_t senales;
        sigemptyset(&senales);
        sigaddset(&senales, SIGINT);
        sigaddset(&senales, SIGTERM);
        sigprocmask(SIG_BLOCK, &senales, nullptr);
    });
}
