// The outside components created by identifier and the broker's embedded engine.
#include "support/CarpetaPrueba.h"
#include "support/FilaPrueba.h"

#include "services/ErrorSistema.h"
#include "services/Fabrica.h"
#include "services/Texto.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folder of the built program arrives as a string literal macro, and the factory itself
// derives the components folder from it, so the tests look where the factory's own rule points
// instead of repeating a folder name here.
QString CarpetaComponentes() {
    return FabricaPlugins::CarpetaComponentes(QStringLiteral(CARPETA_PROGRAMA_COMPILADA));
}

// Gives a broker that has already read the setup file of the test folder. The file must be written
// before the call, because LoadParameters throws when it is missing. The factory is local and gone
// on return; the broker stays usable because its plugin is not unloaded with it.
std::shared_ptr<IBrokerCore> BrokerCargado(CarpetaPrueba& carpeta) {
    FabricaPlugins fabrica(CarpetaComponentes());
    auto broker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
    // The path has to be set before LoadParameters, which reads whatever file the broker was last
    // pointed at.
    broker->setParametersPath(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
    broker->LoadParameters();
    return broker;
}

} // namespace

TEST(Componentes, SeCreanPorSuIdentificador) {
    FabricaPlugins fabrica(CarpetaComponentes());
    EXPECT_TRUE(fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore")));
    EXPECT_TRUE(fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA")));
    // This identifier and the next end in the same clManejo and differ before the dot, so the
    // first part has to take part in the choice: one object answers as IManejo, the other as
    // IComponente.
    EXPECT_TRUE(fabrica.Crear<IManejo>(QStringLiteral("Arcaz.clManejo")));
    EXPECT_TRUE(fabrica.Crear<IComponente>(QStringLiteral("Tabula.clManejo")));
}

TEST(Componentes, UnIdentificadorSinPluginEsUnaCreacionFallida) {
    QTemporaryDir vacia;
    // Three ways for an identifier to lead nowhere: an unknown object name in the real components
    // folder, a folder with no plugins in it, and a folder that does not exist. The caller must
    // see the same kind of failure for all three.
    const struct {
        QString carpeta;
        QString id;
    } casos[] = {
        {CarpetaComponentes(), QStringLiteral("Arcaz.NoExiste")},
        {vacia.path(), QStringLiteral("LinkBroker.BrokerCore")},
        {vacia.path() + QStringLiteral("/nada"), QStringLiteral("Arcaz.CLSISTEMA")},
    };
    for (const auto& caso : casos) {
        FabricaPlugins fabrica(caso.carpeta);
        try {
            fabrica.CrearObjeto(caso.id);
            // Reached only when the line above did not throw, so a creation that wrongly succeeds
            // is reported with the identifier that caused it.
            ADD_FAILURE() << caso.id.toStdString();
        } catch (const ErrorSistema& e) {
            EXPECT_EQ(e.Numero(), 429);
            // The message has to carry the identifier asked for, so that a user can tell which
            // component is absent.
            EXPECT_TRUE(e.Descripcion().contains(caso.id)) << e.what();
        }
    }
}

TEST(Componentes, UnPluginRotoEsUnaCreacionFallida) {
    QTemporaryDir carpeta;
    // This is the file name the real LinkBroker plugin has in the components folder. With it the
    // factory finds a candidate and fails while loading it, which is a different path from finding
    // no file at all.
    QFile roto(carpeta.filePath(QStringLiteral("liblinkbroker.so")));
    ASSERT_TRUE(roto.open(QIODevice::WriteOnly));
    roto.write("no es una biblioteca");
    // Closing flushes the buffered text to disk, so the factory meets a file with wrong contents
    // and not an empty one.
    roto.close();
    FabricaPlugins fabrica(carpeta.path());
    EXPECT_THROW(fabrica.CrearObjeto(QStringLiteral("LinkBroker.BrokerCore")), ErrorSistema);
}

// The plugin stays loaded (a second try reaches the same plugin again) and the
// refusal keeps nothing unowned: the sanitized run reports any leak of it.
TEST(Componentes, UnComponenteQueRehusaCrearSuObjetoEsUnaCreacionFallida) {
    FabricaPlugins fabrica(QStringLiteral(CARPETA_COMPONENTES_PRUEBA));
    for (int intento = 0; intento < 2; ++intento) {
        try {
            fabrica.CrearObjeto(QStringLiteral("Prueba.Rehusa"));
            ADD_FAILURE() << "el objeto rehusado se creó";
        } catch (const ErrorSistema& e) {
            // The number matches that of a missing plugin; only the description tells a refusal
            // apart, so the next check compares the whole text and not just the identifier.
            EXPECT_EQ(e.Numero(), 429);
            EXPECT_EQ(e.Descripcion(), QStringLiteral("No se puede crear el componente "
                                                      "Prueba.Rehusa: el componente rehusó "
                                                      "crear el objeto"));
        }
    }
}

// An object outlives the factory that created it: its plugin is never unloaded.
TEST(Componentes, ElObjetoSobreviveASuFabrica) {
    // Declared outside the inner block so that it outlives the factory, which is destroyed at the
    // closing brace.
    std::shared_ptr<ISistema> sistema;
    {
        FabricaPlugins fabrica(CarpetaComponentes());
        sistema = fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA"));
    }
    // The call runs code that lives in the plugin. If destroying the factory had unloaded the
    // library, this would jump into memory that is no longer mapped.
    EXPECT_FALSE(sistema->ExisteArchivo(QStringLiteral("/no/existe")));
}

TEST(Sistema, CarpetaDeProgramasSinSeparadorFinal) {
    FabricaPlugins fabrica(CarpetaComponentes());
    auto sistema = fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA"));
    const QByteArray antes = qgetenv("ProgramFiles");
    // A null valor means the variable is removed, not emptied. One final separator is dropped, a
    // value without one comes back unchanged, and an absent variable gives /opt.
    const struct {
        const char* valor;
        QString esperado;
    } casos[] = {{"/srv/pf/", QStringLiteral("/srv/pf")},
                 {"/srv/pf", QStringLiteral("/srv/pf")},
                 {nullptr, QStringLiteral("/opt")}};
    // The same object answers for all the cases, so it must read the environment at each call; a
    // value kept from its creation would fail from the first change on.
    for (const auto& caso : casos) {
        if (caso.valor)
            qputenv("ProgramFiles", caso.valor);
        else
            qunsetenv("ProgramFiles");
        EXPECT_EQ(sistema->getDirectorioProgramFiles(), caso.esperado);
    }
    qputenv("ProgramFiles", antes);
}

TEST(Sistema, ExisteArchivoSinImportarMayusculasDelNombre) {
    CarpetaPrueba carpeta;
    // The file is written with an all-lowercase name and looked up below as LinkBrokerSetup.ini.
    // On a file system that tells letter case apart, a plain existence check would miss it.
    carpeta.EscribirBroker(QStringLiteral("SQL"), QStringLiteral("x.db"),
                           QStringLiteral("linkbrokersetup.ini"));
    FabricaPlugins fabrica(CarpetaComponentes());
    auto sistema = fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA"));
    EXPECT_TRUE(sistema->ExisteArchivo(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini")));
    EXPECT_FALSE(sistema->ExisteArchivo(carpeta.Kelvane() + QStringLiteral("/otro.ini")));
    // A folder that exists is still not a file, so the answer must be false.
    EXPECT_FALSE(sistema->ExisteArchivo(carpeta.Kelvane()));
}

TEST(Manejo, EscribirAgregaSuTextoEnWindows1252) {
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("manejo.txt"));
    // Names the file that Escribir adds to. It is set before the object is created and removed
    // only after both writes, so the test holds whether the component reads it at creation or at
    // each write.
    qputenv("ARCAZ_MANEJO_ARCHIVO", archivo.toUtf8());
    FabricaPlugins fabrica(CarpetaComponentes());
    auto manejo = fabrica.Crear<IManejo>(QStringLiteral("Arcaz.clManejo"));
    // Two calls show that the second text lands after the first instead of replacing it, and that
    // Escribir adds no line end of its own: the only one expected is the CR LF passed in the
    // second text.
    manejo->Escribir(QStringLiteral("año "));
    manejo->Escribir(QStringLiteral("ñandú\r\n"));
    qunsetenv("ARCAZ_MANEJO_ARCHIVO");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In Windows-1252 ñ is the single byte F1 and ú is FA. The literal is split because a
    // hexadecimal escape takes every hexadecimal digit that follows it: joined, \xF1 and the a of
    // "and" would be read as one longer escape.
    EXPECT_EQ(f.readAll(), QByteArray("a\xF1o \xF1"
                                      "and\xFA\r\n"));
}

TEST(Broker, EncuentraSuArchivoEnCualquierCombinacionDeMayusculas) {
    for (const QString& nombre :
         {QStringLiteral("LinkBrokerSetup.ini"), QStringLiteral("linkbrokersetup.ini"),
          QStringLiteral("LINKBROKERSETUP.INI")}) {
        // A new folder for each spelling, so just one setup file exists in it and a match cannot
        // come from a file left by an earlier pass.
        CarpetaPrueba carpeta;
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("ncm.db"), nombre);
        for (const QString& pedido :
             {QStringLiteral("LinkBrokerSetup.ini"), QStringLiteral("linkbrokersetup.ini")}) {
            FabricaPlugins fabrica(CarpetaComponentes());
            auto broker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
            broker->setParametersPath(carpeta.Kelvane() + QLatin1Char('/') + pedido);
            broker->LoadParameters();
            // The tag can only come from the section in the file, so getting SQLITE back proves
            // the file was found and read, for each of the six pairs of written and requested
            // names.
            EXPECT_EQ(broker->getDataConnectionTag(QStringLiteral("NCM")),
                      QStringLiteral("SQLITE"));
        }
    }
}

TEST(Broker, ErroresDeConfiguracionNombranArchivoOEntidad) {
    CarpetaPrueba carpeta;
    FabricaPlugins fabrica(CarpetaComponentes());
    auto broker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
    const QString ruta = carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini");
    broker->setParametersPath(ruta);
    try {
        broker->LoadParameters();
        ADD_FAILURE() << "un archivo que falta se cargó";
    } catch (const ErrorSistema& e) {
        // The folder has no setup file yet, so this first load must fail, and the error has to
        // show the full path it looked for.
        EXPECT_TRUE(e.Descripcion().contains(ruta)) << e.what();
    }

    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is well formed but has no NCM section. Its one section carries a password, which
    // serves as bait for the check on the error text below.
    f.write("[OTRA]\r\nTipo=SQL\r\nConexion=Driver=x;PWD=secreto\r\n");
    f.close();
    // The same broker that failed to load is used again: a failed load must leave it able to read
    // the file once it exists. Loading succeeds here, and the missing section shows up only when
    // the entity is asked for.
    broker->LoadParameters();
    // Each pass tries one of the three questions that need a section: the tag, the connection and
    // the date format. They are tried in separate passes because the first throw would hide the
    // others.
    for (auto llamada : {0, 1, 2}) {
        try {
            QString fecha = QStringLiteral("01/02/2026");
            if (llamada == 0)
                broker->getDataConnectionTag(QStringLiteral("NCM"));
            else if (llamada == 1)
                broker->getDataConnectionByEntity(QStringLiteral("NCM"));
            else
                broker->getDateFormatbyEntity(QStringLiteral("NCM"), fecha);
            ADD_FAILURE() << "una entidad sin sección respondió";
        } catch (const ErrorSistema& e) {
            EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("NCM"))) << e.what();
            // The error may name the entity, but must not quote the contents of the file, where
            // connection texts can hold passwords.
            EXPECT_FALSE(e.Descripcion().contains(QStringLiteral("secreto")));
        }
    }

    // A mistyped dialect is refused when the connection is asked for, and so is
    // the date it would have written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening with WriteOnly empties the file first, so this section replaces the earlier one.
    // Nothing in this test creates ncm.db, and still the error expected below is about the
    // dialect.
    f.write("[NCM]\r\nTipo=SQLITE\r\nMotor=sqlite\r\nBase=ncm.db\r\nDialecto=sqlsrv\r\n");
    f.close();
    broker->LoadParameters();
    for (auto llamada : {0, 1}) {
        try {
            QString fecha = QStringLiteral("01/02/2026");
            if (llamada == 0)
                broker->getDataConnectionByEntity(QStringLiteral("NCM"));
            else
                broker->getDateFormatbyEntity(QStringLiteral("NCM"), fecha);
            ADD_FAILURE() << "un dialecto desconocido se aceptó";
        } catch (const ErrorSistema& e) {
            EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("Dialecto desconocido «sqlsrv»")))
                << e.what();
            EXPECT_TRUE(e.Descripcion().contains(ruta)) << e.what();
        }
    }
}

// SQLite can create a missing file when it opens one, and it does not read the header until the
// first access. The broker therefore has to refuse a missing file and also touch the contents
// before handing out a connection, or both cases would surface later as confusing errors.
TEST(Broker, BaseQueNoSePuedeAbrirEsUnErrorQueLaNombra) {
    const struct {
        QString base;
        QByteArray contenido; // empty: the file is not there
    } casos[] = {
        {QStringLiteral("no-esta.db"), QByteArray()},
        {QStringLiteral("no-es-base.db"), QByteArray(4096, 'x')},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.base.toStdString());
        CarpetaPrueba carpeta;
        const QString ruta = carpeta.Kelvane() + QLatin1Char('/') + caso.base;
        if (!caso.contenido.isEmpty()) {
            // The file object is closed by its destructor at the end of this block, so the
            // contents are on disk before the broker opens the database.
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(caso.contenido);
        }
        carpeta.EscribirBroker(QStringLiteral("SQLITE"), caso.base);
        auto broker = BrokerCargado(carpeta);
        try {
            broker->getDataConnectionByEntity(QStringLiteral("NCM"));
            ADD_FAILURE();
        } catch (const ErrorSistema& e) {
            EXPECT_TRUE(e.Descripcion().contains(caso.base)) << e.what();
        }
        // The missing file must still be missing after the attempt, and the bad one must still be
        // there: 'no-esta.db' expects false, 'no-es-base.db' expects true.
        EXPECT_EQ(QFile::exists(ruta), !caso.contenido.isEmpty()) << "never a new database";
    }
}

TEST(Broker, ArchivoEnAnsiOUtf8ConOSinMarca) {
    const QString base = QStringLiteral("año.db");
    const QByteArray seccion = "[NCM]\r\nTipo=SQLITE\r\nMotor=sqlite\r\nBase=";
    // The byte F1 followed by o is not valid UTF-8, which lets a reader tell the first case from
    // the second. In the third, a byte-order mark left in place would stand before the bracket of
    // [NCM] and hide the section; that case also ends without a line break after its last value.
    const QByteArray casos[] = {
        seccion + "a\xF1o.db\r\n",                // Windows-1252
        seccion + base.toUtf8() + "\r\n",         // UTF-8
        "\xEF\xBB\xBF" + seccion + base.toUtf8(), // UTF-8 with a byte-order mark
    };
    for (const QByteArray& contenido : casos) {
        SCOPED_TRACE(contenido.toStdString());
        CarpetaPrueba carpeta;
        carpeta.CrearBasePrincipal(base);
        QFile f(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        f.close();
        auto broker = BrokerCargado(carpeta);
        EXPECT_EQ(broker->getDataConnectionTag(QStringLiteral("NCM")), QStringLiteral("SQLITE"));
        // The tag is plain ASCII and would survive a wrong decoding, so this is the check that
        // matters: the database exists only as año.db, and a badly decoded name would point to a
        // missing file.
        EXPECT_NO_THROW(broker->getDataConnectionByEntity(QStringLiteral("NCM")));
    }
}

// The rules the table pins down: blanks and tabs around the key and the value go; the key ignores
// letter case while the value keeps its own; one matching pair of quotes is removed and what it
// encloses is kept as it is; a semicolon starts a comment only after a blank and outside quotes.
// For example, three double quotes on each side of SQL lose the outer pair and keep two on each
// side.
TEST(Broker, ValoresLeidosComoUnArchivoDePerfil) {
    // The whole Tipo line as written, against the tag both programs are given.
    const struct {
        const char* linea;
        const char* etiqueta;
    } casos[] = {
        {"Tipo=SQL", "SQL"},
        {"Tipo = ACCESS", "ACCESS"},
        {"Tipo=ACCESS ", "ACCESS"},
        {"Tipo =ACCESS", "ACCESS"},
        {"\tTipo\t=\tACCESS\t", "ACCESS"},
        {"tipo=access", "access"},
        {"Tipo= SQL ", "SQL"},
        {"Tipo=\" SQL \"", " SQL "},
        {"Tipo = \" SQL \"  ; con blancos", " SQL "},
        {"Tipo=\"\"\"SQL\"\"\"", "\"\"SQL\"\""},
        {"Tipo=\"SQL", "\"SQL"},
        {"Tipo=SQLITE        ; comentario", "SQLITE"},
        {"Tipo=SQLITE;sin blanco", "SQLITE;sin blanco"},
        {"Tipo=\"A ;B\" ; fuera", "A ;B"},
        // Single quotes as double ones; one pair, of the same kind.
        {"Tipo=' SQL '", " SQL "},
        {"Tipo = 'A ;B' ; fuera", "A ;B"},
        {"Tipo=''SQL''", "'SQL'"},
        {"Tipo='SQL\"", "'SQL\""},
        {"Tipo=\"'SQL'\"", "'SQL'"},
        {"Tipo='SQL", "'SQL"},
        {"Tipo=O'Brien", "O'Brien"},
        {"Tipo=Servidor SQL", "Servidor SQL"},
        {"Tipo=", ""},
        {"Tipo= ; nada", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linea);
        CarpetaPrueba carpeta;
        carpeta.CrearBasePrincipal();
        QFile f(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The lines after Tipo use an indented key, blanks round the equals sign, a trailing
        // comment and quotes, so the connection opens only if those keys go through the same
        // reading rules.
        f.write(QByteArray("[NCM]\r\n") + caso.linea +
                "\r\n  Motor = sqlite ; embebida\r\nBase = \"ncm.db\"\r\n");
        f.close();
        auto broker = BrokerCargado(carpeta);
        EXPECT_EQ(broker->getDataConnectionTag(QStringLiteral("NCM")),
                  QString::fromUtf8(caso.etiqueta));
        // The other keys are read the same way: the engine and the file are found.
        EXPECT_NO_THROW(broker->getDataConnectionByEntity(QStringLiteral("NCM")));
    }
}

// Dates come in as day/month/year, and 05/03/2026 is 5 March, a day that would also be valid with
// day and month swapped. The ACCESS literal puts the month first, so #03/05/2026# is right, while
// SQLite gets '2026-03-05' and SQL Server '20260305'. An empty date becomes NULL without quotes.
TEST(Broker, LiteralDeFechaSegunDialecto) {
    // The dialect follows the engine and the tag, unless Dialecto names it.
    const struct {
        QString seccion;
        QString fecha;
        QString esperado;
    } casos[] = {
        {QStringLiteral("Tipo=SQLITE\r\nMotor=sqlite"), QStringLiteral("05/03/2026"),
         QStringLiteral("'2026-03-05'")},
        {QStringLiteral("Tipo=SQL\r\nMotor=odbc"), QStringLiteral("05/03/2026"),
         QStringLiteral("'20260305'")},
        {QStringLiteral("Tipo=ACCESS\r\nMotor=odbc"), QStringLiteral("05/03/2026"),
         QStringLiteral("#03/05/2026#")},
        {QStringLiteral("Tipo=SQLITE\r\nMotor=sqlite\r\nDialecto=sqlserver"),
         QStringLiteral("31/12/1999"), QStringLiteral("'19991231'")},
        {QStringLiteral("Tipo=SQL\r\nMotor=odbc\r\nDialecto=access"), QStringLiteral("05/03/2026"),
         QStringLiteral("#03/05/2026#")},
        {QStringLiteral("Tipo=SQLITE\r\nMotor=sqlite"), QString(), QStringLiteral("NULL")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.seccion.toStdString());
        CarpetaPrueba carpeta;
        QFile f(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The section has no Base key and no database is created, so the literal has to be worked
        // out from the settings alone, without opening a connection.
        f.write((QStringLiteral("[NCM]\r\n") + caso.seccion + QStringLiteral("\r\n")).toUtf8());
        f.close();
        auto broker = BrokerCargado(carpeta);
        QString fecha = caso.fecha;
        EXPECT_EQ(broker->getDateFormatbyEntity(QStringLiteral("NCM"), fecha), caso.esperado);
    }
}

// Starts each test with its own folder, database, setup file and open connection, since googletest
// builds a new fixture object per test; rows or tables that one test leaves behind cannot reach
// another.
class MotorSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: opening never creates a database, so the file must exist before the
        // connection is asked for, and the setup file must be written before the broker loads it.
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker();
        broker = BrokerCargado(carpeta);
        conexion = broker->getDataConnectionByEntity(QStringLiteral("NCM"));
    }
    // Runs a text whose result is not wanted. Errors are left to travel up as ErrorSistema, which
    // the tests of failing statements rely on.
    void Enviar(const QString& sql) {
        conexion->setSql(sql);
        conexion->Ejecutar();
    }
    // Members are destroyed in reverse order, so the connection and the broker let go before the
    // folder. Moving this one below them would have the folder cleaned up while the database may
    // still be open.
    CarpetaPrueba carpeta;
    std::shared_ptr<IBrokerCore> broker;
    std::shared_ptr<IConexion> conexion;
};

// (The wait for a lock is the connection's own handler, not the engine's
// timeout: see EsperaDeBloqueo.)
TEST_F(MotorSqlite, DiarioWalYSincronoNormal) {
    // Write-ahead logging is recorded in the database file, but the synchronous level belongs to
    // each connection and has to be set again at every opening. That is why both are asked through
    // the broker's own connection.
    const struct {
        const char* pragma;
        const char* columna;
        QString esperado;
    } casos[] = {{"journal_mode", "journal_mode", QStringLiteral("wal")},
                 {"synchronous", "synchronous", QStringLiteral("1")}}; // NORMAL
    for (const auto& caso : casos) {
        conexion->setSql(QStringLiteral("PRAGMA ") + QLatin1String(caso.pragma));
        std::unique_ptr<IConjuntoRegistros> rs;
        ASSERT_TRUE(conexion->crearrs(rs)) << caso.pragma;
        EXPECT_EQ(rs->Valor(QLatin1String(caso.columna)).toString(), caso.esperado) << caso.pragma;
    }
}

TEST_F(MotorSqlite, UnTextoConVariasSentenciasLasEjecutaTodas) {
    // SQLite compiles one statement at a time and returns the rest of the text, so running them
    // all takes a loop over what remains. The CR LF between two statements and the last one
    // without a semicolon are part of the case.
    Enviar(QStringLiteral("insert into CODIGOS_BK (NCM) values ('1');"
                          "insert into CODIGOS_BK (NCM) values ('2');\r\n"
                          "insert into CODIGOS_BK (NCM) values ('3')"));
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select NCM from CODIGOS_BK order by NCM")),
              (QStringList{"1", "2", "3"}));
}

TEST_F(MotorSqlite, UnaSentenciaQueFallaDetieneLasSiguientesYInformaElMotor) {
    try {
        // The text is not run as one transaction: the first insert stays, the second fails, and
        // the third is never reached, which leaves just the row '1'.
        Enviar(QStringLiteral("insert into CODIGOS_BK (NCM) values ('1');"
                              "insert into NO_EXISTE (x) values (1);"
                              "insert into CODIGOS_BK (NCM) values ('3');"));
        ADD_FAILURE();
    } catch (const ErrorSistema& e) {
        EXPECT_NE(e.Numero(), 0);
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("NO_EXISTE"))) << e.what();
    }
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select NCM from CODIGOS_BK")), QStringList{"1"});
}

TEST_F(MotorSqlite, FuncionesLeftRightLenYGetdate) {
    // Traced: the first 10 characters of 9027.90.99.200U are 9027.90.99; its last 4 are 200U,
    // whose first 3 are 200. LEN leaves out the two trailing blanks, as SQL Server does, and gives
    // 5 for ñandú. A length beyond the text gives the whole text.
    conexion->setSql(
        QStringLiteral("select LEFT('9027.90.99.200U',10) a, LEFT(RIGHT('9027.90.99.200U',4),3) b, "
                       "RIGHT('9027.90.99.200U',1) c, LEN('ñandú  ') d, LEFT('ab',5) e, LEN('') f, "
                       "LEFT(NULL,2) g, length(GETDATE()) h"));
    std::unique_ptr<IConjuntoRegistros> rs;
    ASSERT_TRUE(conexion->crearrs(rs));
    EXPECT_EQ(rs->Valor(QStringLiteral("a")).toString(), QStringLiteral("9027.90.99"));
    EXPECT_EQ(rs->Valor(QStringLiteral("b")).toString(), QStringLiteral("200"));
    EXPECT_EQ(rs->Valor(QStringLiteral("c")).toString(), QStringLiteral("U"));
    EXPECT_EQ(rs->Valor(QStringLiteral("d")).toInt(), 5);
    EXPECT_EQ(rs->Valor(QStringLiteral("e")).toString(), QStringLiteral("ab"));
    EXPECT_EQ(rs->Valor(QStringLiteral("f")).toInt(), 0);
    // NULL in gives NULL out, seen here as an invalid value and not as an empty text.
    EXPECT_FALSE(rs->Valor(QStringLiteral("g")).isValid());
    // The length of a date and time down to the second, such as 2026-03-05 10:20:30.
    EXPECT_EQ(rs->Valor(QStringLiteral("h")).toInt(), 19);
}

TEST_F(MotorSqlite, LeftYRightCuentanCaracteresNoBytes) {
    // In UTF-8 € takes three bytes and ñ two, so counting bytes would cut LEFT('ñandú', 2) after
    // the ñ. Numbers are cut as their decimal text. A zero or negative count expects an empty
    // text, and since toString also gives that for NULL, these cases do not tell the two apart.
    const struct {
        const char* expresion;
        QString esperado;
    } casos[] = {
        {"LEFT('ab€', 2)", QStringLiteral("ab")},
        {"LEFT('ab€', 3)", QStringLiteral("ab€")},
        {"LEFT('ñandú', 2)", QStringLiteral("ña")},
        {"RIGHT('ñandú', 2)", QStringLiteral("dú")},
        {"RIGHT('€ab', 2)", QStringLiteral("ab")},
        {"RIGHT('ab', 5)", QStringLiteral("ab")},
        {"LEFT('abc', 0)", QString()},
        {"LEFT('abc', -1)", QString()},
        {"RIGHT('abc', -1)", QString()},
        {"LEFT(123456, 2)", QStringLiteral("12")},
        {"RIGHT(123456, 2)", QStringLiteral("56")},
        {"LEFT('', 3)", QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.expresion);
        conexion->setSql(QStringLiteral("select ") + QString::fromUtf8(caso.expresion) +
                         QStringLiteral(" r"));
        std::unique_ptr<IConjuntoRegistros> rs;
        ASSERT_TRUE(conexion->crearrs(rs));
        EXPECT_EQ(rs->Valor(QStringLiteral("r")).toString(), caso.esperado);
    }
}

TEST_F(MotorSqlite, DropIndexOnTablaYTextosSinSentencias) {
    // Any letter case, and blanks before it, as the Access texts come.
    for (const QString& borrar : {QStringLiteral("drop index [PA] on ncm"),
                                  QStringLiteral("\r\n\t DROP INDEX [PA] ON NCM;")}) {
        SCOPED_TRACE(borrar.toStdString());
        // Created again on each pass because the drop of the previous pass removed it. SQLite's
        // own DROP INDEX has no ON clause, so the engine must adapt the Access form before running
        // it.
        Enviar(QStringLiteral("CREATE INDEX [PA] ON NCM ([001])"));
        Enviar(borrar);
        EXPECT_TRUE(carpeta
                        .Consultar(QStringLiteral(
                            "select name from sqlite_master where type='index' and name='PA'"))
                        .isEmpty());
    }
    // The index is gone by now. Adapting the statement must not swallow its error.
    EXPECT_THROW(Enviar(QStringLiteral("drop index [PA] on ncm")), ErrorSistema);
    // Compiling only blanks and comments gives no statement at all; the engine has to accept that
    // as nothing to do.
    Enviar(QStringLiteral("  -- sólo un comentario\r\n  /* y otro */ "));
}

TEST_F(MotorSqlite, CrearrsSinFilasResponde_falso) {
    conexion->setSql(QStringLiteral("select * from CODIGOS_BK"));
    std::unique_ptr<IConjuntoRegistros> rs;
    EXPECT_FALSE(conexion->crearrs(rs));
    // With no rows there is no record set either, so a caller must check the answer of crearrs
    // before using rs.
    EXPECT_FALSE(rs);
    Enviar(QStringLiteral(
        "insert into CODIGOS_BK values ('84'); insert into CODIGOS_BK values ('85')"));
    conexion->setSql(QStringLiteral("select NCM from CODIGOS_BK order by NCM"));
    ASSERT_TRUE(conexion->crearrs(rs));
    QStringList vistos;
    // The record set starts on its first row, so the value is read before moving on; advancing
    // first would lose '84'. The column is selected as NCM and read as ncm, so names are matched
    // without regard to letter case.
    for (; !rs->Fin(); rs->Siguiente())
        vistos << rs->Valor(QStringLiteral("ncm")).toString();
    EXPECT_EQ(vistos, (QStringList{"84", "85"}));
}

TEST_F(MotorSqlite, TransaccionRevertidaPorLaConexionAbierta) {
    IConexionAbierta& abierta = conexion->GetAssemblyConnection();
    abierta.IniciarTransaccion();
    // In SQLite creating a table belongs to the transaction like a row does, so the rollback has
    // to undo both.
    abierta.EjecutarTexto(QStringLiteral("insert into CODIGOS_BK values ('1');"
                                         "create table NUEVA (x int);"));
    abierta.RevertirTransaccion();
    EXPECT_TRUE(carpeta.Consultar(QStringLiteral("select * from CODIGOS_BK")).isEmpty());
    EXPECT_TRUE(
        carpeta.Consultar(QStringLiteral("select name from sqlite_master where name='NUEVA'"))
            .isEmpty());
    // A second transaction on the same connection shows that the rollback left it ready for use.
    abierta.IniciarTransaccion();
    abierta.EjecutarTexto(QStringLiteral("insert into CODIGOS_BK values ('2')"));
    abierta.ConfirmarTransaccion();
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select * from CODIGOS_BK")), QStringList{"2"});
}

TEST_F(MotorSqlite, RevertirDespuesDeQueElMotorYaRevirtioNoFalla) {
    // RAISE(ROLLBACK) ends the whole transaction from inside the engine, not just the failing
    // insert. The WHEN condition lets '1' through and fires on 'x'.
    Enviar(QStringLiteral("CREATE TRIGGER rechaza BEFORE INSERT ON CODIGOS_BK WHEN NEW.NCM = 'x' "
                          "BEGIN SELECT RAISE(ROLLBACK, 'rechazado'); END"));
    IConexionAbierta& abierta = conexion->GetAssemblyConnection();
    abierta.IniciarTransaccion();
    abierta.EjecutarTexto(QStringLiteral("insert into CODIGOS_BK values ('1')"));
    EXPECT_THROW(abierta.EjecutarTexto(QStringLiteral("insert into CODIGOS_BK values ('x')")),
                 ErrorSistema);
    // SQLite reports an error for a ROLLBACK with no transaction open. Callers revert whenever
    // something fails, so this must be tolerated, or the second error would hide the first.
    EXPECT_NO_THROW(abierta.RevertirTransaccion());
    EXPECT_TRUE(carpeta.Consultar(QStringLiteral("select * from CODIGOS_BK")).isEmpty());
}

// A row handed over as values gives the row, or the error, of the statement
// text it stands for.
TEST_F(MotorSqlite, InsertarFilaDaLoMismoQueElTextoDeLaFila) {
    EXPECT_TRUE(conexion->FilasEnUtf8());
    CompararFilasConSusTextos(*conexion, carpeta);
    // The text stops at the open parenthesis; the values are handed over separately.
    const QString insercion = QStringLiteral("insert into PRUEBA (A,B,C) values (");
    for (ComoFila como : {ComoFila::Fila, ComoFila::FilaUtf8}) {
        // The three values are the delicate ones: a quote, which is doubled in a literal, an empty
        // text, which must not turn into NULL, and a letter outside ASCII.
        EXPECT_EQ(FilaEnPrueba(*conexion, carpeta, insercion, {"a'b", "", "ñ"}, como),
                  QStringLiteral("'a''b','','ñ'"));
        // Enough other forms to push the row's statement out of the cache: the
        // next row prepares it again.
        for (int i = 0; i < 40; ++i)
            Enviar(QStringLiteral("update PRUEBA set A = A where B = 'x'") +
                   QStringLiteral(" and C <> 'y'").repeated(i));
        EXPECT_EQ(FilaEnPrueba(*conexion, carpeta, insercion, {"1", "2", "3"}, como),
                  QStringLiteral("'1','2','3'"));
    }
}
