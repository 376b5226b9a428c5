// The broker's ODBC engine, run for real through unixODBC against the SQLite
// ODBC driver (the statements a SQL Server would receive travel the same way),
// registered in the tests' own odbcinst.ini; and against a fake driver of the
// tests' own that echoes the connection string in its messages.
#include "support/CarpetaPrueba.h"
#include "support/EntornoOdbc.h"
#include "support/FilaPrueba.h"

#include "services/ErrorSistema.h"
#include "services/Fabrica.h"
#include "services/TransaccionCarga.h"

#include "Generador.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The broker of the program folder, with the folder's broker file loaded.
std::shared_ptr<IBrokerCore> BrokerCargado(CarpetaPrueba& carpeta) {
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta.Programa()));
    auto broker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
    broker->setParametersPath(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
    broker->LoadParameters();
    return broker;
}

// The project's dependencies install the SQLite ODBC driver, so its absence is
// a failure, not a skip.
const QString kDriver = EntornoOdbc::ControladorSqlite();

// Writes the broker's file of a folder for an ODBC connection.
void EscribirBrokerOdbc(const CarpetaPrueba& carpeta, const QString& tipo, const QString& conexion,
                        const QString& extra = QString()) {
    QFile f(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[NCM]\r\nTipo=%1\r\nMotor=odbc\r\nConexion=%2\r\n%3")
                .arg(tipo, conexion, extra)
                .toUtf8());
}

// The broker of a folder whose NCM goes to the fake driver, with the driver's
// settings, writing what it is asked to the folder's registro.txt.
std::shared_ptr<IBrokerCore> BrokerFalso(CarpetaPrueba& carpeta, const QString& ajustes) {
    EscribirBrokerOdbc(carpeta, QStringLiteral("SQL"),
                       QStringLiteral("Driver=%1;REGISTRO=%2;%3")
                           .arg(QLatin1String(EntornoOdbc::kFalso),
                                carpeta.Ruta(QStringLiteral("registro.txt")), ajustes));
    return BrokerCargado(carpeta);
}

// What the fake driver of BrokerFalso was asked, one line each.
QStringList Registro(const CarpetaPrueba& carpeta) {
    QFile f(carpeta.Ruta(QStringLiteral("registro.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("(sin registro)")};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class MotorOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        QString falta;
        ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
        base = carpeta.CrearBasePrincipal();
    }
    std::shared_ptr<IBrokerCore> Broker(const QString& conexion, const QString& extra = QString()) {
        EscribirBrokerOdbc(carpeta, QStringLiteral("SQL"), conexion, extra);
        auto broker = BrokerCargado(carpeta);
        return broker;
    }
    QString Cadena() const { return QStringLiteral("Driver=%1;Database=%2").arg(kDriver, base); }

    CarpetaPrueba carpeta;
    QString base;
};

} // namespace

TEST_F(MotorOdbc, SentenciasConsultasYNulos) {
    auto broker = Broker(Cadena());
    EXPECT_EQ(broker->getDataConnectionTag(QStringLiteral("NCM")), QStringLiteral("SQL"));
    auto conexion = broker->getDataConnectionByEntity(QStringLiteral("NCM"));
    conexion->setSql(QStringLiteral("insert into CODIGOS_TRAM (CODIGO, TEXTO, UNIDAD) values "
                                    "('9027.90.99.200U', 'Señal ´x´ ñandú', NULL)"));
    conexion->Ejecutar();
    conexion->setSql(QStringLiteral("select CODIGO, TEXTO, UNIDAD from CODIGOS_TRAM"));
    std::unique_ptr<IConjuntoRegistros> rs;
    ASSERT_TRUE(conexion->crearrs(rs));
    EXPECT_EQ(rs->Valor(QStringLiteral("codigo")).toString(), QStringLiteral("9027.90.99.200U"));
    EXPECT_EQ(rs->Valor(QStringLiteral("TEXTO")).toString(), QStringLiteral("Señal ´x´ ñandú"));
    EXPECT_FALSE(rs->Valor(QStringLiteral("UNIDAD")).isValid());
    rs->Siguiente();
    EXPECT_TRUE(rs->Fin());
    conexion->setSql(QStringLiteral("select * from CODIGOS_BK"));
    std::unique_ptr<IConjuntoRegistros> vacio;
    EXPECT_FALSE(conexion->crearrs(vacio));
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select CODIGO from CODIGOS_TRAM")),
              QStringList{"9027.90.99.200U"});
}

TEST_F(MotorOdbc, TransaccionRevertidaYErrorDelMotor) {
    auto conexion = Broker(Cadena())->getDataConnectionByEntity(QStringLiteral("NCM"));
    IConexionAbierta& abierta = conexion->GetAssemblyConnection();
    abierta.IniciarTransaccion();
    abierta.EjecutarTexto(QStringLiteral("insert into CODIGOS_BK (NCM) values ('8473')"));
    try {
        abierta.EjecutarTexto(QStringLiteral("insert into NO_EXISTE values (1)"));
        ADD_FAILURE();
    } catch (const ErrorSistema& e) {
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("NO_EXISTE"))) << e.what();
    }
    abierta.RevertirTransaccion();
    EXPECT_TRUE(carpeta.Consultar(QStringLiteral("select * from CODIGOS_BK")).isEmpty());
    abierta.IniciarTransaccion();
    abierta.EjecutarTexto(QStringLiteral("insert into CODIGOS_BK (NCM) values ('01')"));
    abierta.ConfirmarTransaccion();
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select NCM from CODIGOS_BK")), QStringList{"01"});
}

TEST_F(MotorOdbc, LaClaveVieneDelEntornoYNuncaSeMuestra) {
    // The driver manager's message repeats the driver's path: a password that
    // appears there must come out masked, whether it came from the environment
    // or was written into the string.
    const struct {
        QString conexion;
        QString clave; // in PRUEBA_CLAVE_NCM; empty: no ClaveEntorno
    } casos[] = {
        {QStringLiteral("Driver=/no/existe/s3cr3t-Clave.so;Server=db1;UID=carga"),
         QStringLiteral("s3cr3t-Clave")},
        {QStringLiteral("Driver=/no/existe/s3cr3t}Clave.so;Server=db1;UID=carga"),
         QStringLiteral("s3cr3t}Clave")},
        {QStringLiteral("Driver=/no/existe/s3cr3t-Clave.so;UID=carga;PWD={s3cr3t-Clave}"),
         QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.conexion.toStdString());
        qputenv("PRUEBA_CLAVE_NCM", caso.clave.toUtf8());
        auto broker = Broker(
            caso.conexion,
            caso.clave.isEmpty() ? QString() : QStringLiteral("ClaveEntorno=PRUEBA_CLAVE_NCM\r\n"));
        try {
            broker->getDataConnectionByEntity(QStringLiteral("NCM"));
            ADD_FAILURE();
        } catch (const ErrorSistema& e) {
            EXPECT_FALSE(e.Descripcion().contains(QStringLiteral("s3cr3t"))) << e.what();
            EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("/no/existe/"))) << e.what();
        }
    }
    qunsetenv("PRUEBA_CLAVE_NCM");
    auto broker = Broker(QStringLiteral("Driver=%1;Database=x").arg(kDriver),
                         QStringLiteral("ClaveEntorno=PRUEBA_CLAVE_NCM\r\n"));
    try {
        broker->getDataConnectionByEntity(QStringLiteral("NCM"));
        ADD_FAILURE();
    } catch (const ErrorSistema& e) {
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("PRUEBA_CLAVE_NCM"))) << e.what();
    }
}

TEST_F(MotorOdbc, ElControladorQueNoAceptaLotesRecibeUnaSentenciaPorVez) {
    // The SQLite driver refuses a text of several statements: it gets them cut
    // at the semicolons of the code only, adapted as the embedded engine adapts
    // them, with LEFT, RIGHT, LEN and GETDATE from the program's extension.
    auto conexion =
        Broker(
            QStringLiteral("Driver=%1;Database=%2").arg(QLatin1String(EntornoOdbc::kSqlite), base))
            ->getDataConnectionByEntity(QStringLiteral("NCM"));
    IConexionAbierta& abierta = conexion->GetAssemblyConnection();
    abierta.EjecutarTexto(QStringLiteral(
        "create table P (ID integer primary key, TEXTO text, CORTO text, LARGO integer);\r\n"
        "create index IX_P on P (TEXTO);\r\n"
        "insert into P (TEXTO) values ('uno; dos'); -- un comentario; con punto y coma\r\n"
        "insert into [P] (\"TEXTO\") values ('it''s; /* no */');\r\n"
        "/* inicial; */ update P set CORTO = LEFT(TEXTO, 3) || Right (TEXTO, 2), "
        "LARGO = LEN(TEXTO || '  ') where GETDATE() > '2000';\r\n"
        "drop index IX_P on P;\r\n"
        "create trigger TR_P after insert on P begin update P set LARGO = -1 where ID = NEW.ID; "
        "update P set CORTO = 'x;' where ID = NEW.ID; end;\r\n"
        "insert into P (TEXTO) values ('tres')\r\n"));
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select ID, TEXTO, CORTO, LARGO from P")),
              (QStringList{"1|uno; dos|unoos|8", "2|it's; /* no */|it'*/|14", "3|tres|x;|-1"}));
    EXPECT_TRUE(
        carpeta.Consultar(QStringLiteral("select name from sqlite_master where type = 'index'"))
            .filter(QStringLiteral("IX_P"))
            .isEmpty());
    conexion->setSql(QStringLiteral("select left(TEXTO, 2) as T from P where ID = 1"));
    std::unique_ptr<IConjuntoRegistros> rs;
    ASSERT_TRUE(conexion->crearrs(rs));
    EXPECT_EQ(rs->Valor(QStringLiteral("T")).toString(), QStringLiteral("un"));
    // A failing statement stops the text there: what came before it stays for
    // the transaction to keep or undo.
    abierta.IniciarTransaccion();
    try {
        abierta.EjecutarTexto(QStringLiteral("insert into P (TEXTO) values ('cuatro');\r\n"
                                             "insert into NO_EXISTE values (1);\r\n"
                                             "insert into P (TEXTO) values ('cinco');"));
        ADD_FAILURE();
    } catch (const ErrorSistema& e) {
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("NO_EXISTE"))) << e.what();
    }
    abierta.RevertirTransaccion();
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select count(*) from P")), QStringList{"3"});
}

// A driver that takes one statement at a time gets each row as values bound to
// one prepared insertion: the same rows and the same refusals as the row's text.
TEST_F(MotorOdbc, LasFilasVanComoValoresLigadosConLasFilasYLosFallosDeSuTexto) {
    auto conexion = Broker(Cadena())->getDataConnectionByEntity(QStringLiteral("NCM"));
    conexion->setSql(QStringLiteral("create table F (A text, B text not null unique, C text)"));
    conexion->Ejecutar();
    const QString insercion = QStringLiteral("insert into F (A,B,C) values (");
    const QStringList filas[] = {{"it's", "Señal ñandú ´", ""}, {"?", "x; y", "'); drop table F"}};
    for (const QStringList& fila : filas)
        conexion->InsertarFila(insercion, {fila.at(0), fila.at(1), fila.at(2)});
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select A, B, C, typeof(C) from F order by rowid")),
              (QStringList{"it's|Señal ñandú ´||text", "?|x; y|'); drop table F|text"}));
    // A refused row: the error of its statement text.
    const auto fallo = [&](const std::function<void()>& enviar) {
        try {
            enviar();
        } catch (const ErrorSistema& e) {
            return e.Descripcion();
        }
        return QStringLiteral("(sin error)");
    };
    const QVector<QStringView> repetida = {u"z", u"x; y", u"w"};
    const QString ligado = fallo([&] { conexion->InsertarFila(insercion, repetida); });
    const QString texto = fallo([&] {
        conexion->setSql(IConexion::TextoDeFila(insercion, repetida));
        conexion->Ejecutar();
    });
    EXPECT_TRUE(ligado.contains(QStringLiteral("UNIQUE"))) << ligado.toStdString();
    EXPECT_EQ(ligado, texto);
    // Another insertion, and rows undone with their transaction.
    IConexionAbierta& abierta = conexion->GetAssemblyConnection();
    abierta.IniciarTransaccion();
    conexion->InsertarFila(QStringLiteral("insert into F (B) values ("), {u"sola"});
    conexion->InsertarFila(insercion, {u"a", u"b", u"c"});
    abierta.RevertirTransaccion();
    conexion->InsertarFila(QStringLiteral("insert into F (B) values ("), {u"queda"});
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select B from F order by rowid")),
              (QStringList{"Señal ñandú ´", "x; y", "queda"}));
}

// The same table of rows as on the embedded engine, over the SQLite driver,
// which takes UTF-8 values: known from when it connected, so a load asks
// inside its transaction.
TEST_F(MotorOdbc, CadaFilaDaLoMismoQueSuTexto) {
    auto broker = Broker(Cadena());
    auto conexion = broker->getDataConnectionByEntity(QStringLiteral("NCM"));
    IConexionAbierta& abierta = conexion->GetAssemblyConnection();
    abierta.IniciarTransaccion();
    EXPECT_TRUE(conexion->FilasEnUtf8());
    abierta.RevertirTransaccion();
    CompararFilasConSusTextos(*conexion, carpeta);
}

namespace {

// Two program folders fed alike, one on the embedded engine and one over the
// SQLite ODBC driver, whose main databases must end up the same.
class MismaCorrida : public ::testing::Test {
protected:
    void SetUp() override {
        QString falta;
        ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
        QFile codigos(RutaFuente(QStringLiteral("sql/sqlite/demo-codigos.sql")));
        ASSERT_TRUE(codigos.open(QIODevice::ReadOnly));
        const QString datos = QString::fromUtf8(codigos.readAll());
        for (CarpetaPrueba* c : {&embebida, &odbc}) {
            c->CrearBasePrincipal();
            c->EjecutarEnBase(datos);
        }
        embebida.EscribirBroker();
        EscribirBrokerOdbc(odbc, QStringLiteral("SQLITE"),
                           QStringLiteral("Driver=%1;Database=%2")
                               .arg(QLatin1String(EntornoOdbc::kSqlite),
                                    odbc.Kelvane() + QStringLiteral("/ncm.db")));
    }
    // The same bytes in both program folders, with the same modification time.
    void Escribir(const QString& relativa, const QByteArray& bytes) {
        const QDateTime hora = QDateTime::currentDateTime().addDays(-3);
        for (CarpetaPrueba* c : {&embebida, &odbc}) {
            c->EscribirArchivo(relativa, bytes);
            QFile f(c->Ruta(relativa));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(hora, QFileDevice::FileModificationTime);
        }
    }
    // The schema and every row of every table, in the order they were written.
    static QStringList Contenido(CarpetaPrueba& c) {
        QStringList todo = c.Consultar(QStringLiteral(
            "select type, name, tbl_name, sql from sqlite_master order by type, name"));
        for (const QString& tabla : c.Consultar(QStringLiteral(
                 "select name from sqlite_master where type = 'table' order by name"))) {
            todo << QStringLiteral("== ") + tabla;
            todo << c.Consultar(QStringLiteral("select * from [%1] order by rowid").arg(tabla));
        }
        return todo;
    }
    // dbpatch in both folders: each run must end clean.
    void ActualizarAmbas() {
        for (CarpetaPrueba* c : {&embebida, &odbc}) {
            const auto r = c->Ejecutar(QStringLiteral("dbpatch"), {QStringLiteral("--consola")});
            EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
            EXPECT_EQ(r.errores, QString());
        }
    }
    void Comparar() {
        const QStringList esperado = Contenido(embebida);
        const QStringList obtenido = Contenido(odbc);
        ASSERT_EQ(obtenido.size(), esperado.size()) << obtenido.join('\n').toStdString();
        for (int i = 0; i < esperado.size(); ++i)
            ASSERT_EQ(obtenido.at(i), esperado.at(i)) << "fila " << i;
    }

    CarpetaPrueba embebida{true};
    CarpetaPrueba odbc{true};
};

} // namespace

TEST_F(MismaCorrida, LaCargaCompletaDejaLasMismasFilasQueElMotorEmbebido) {
    Generador::OpcionesNcm ncm;
    ncm.lineas = 60;
    Escribir(QStringLiteral("datos/ncm.txt"), Generador::Archivo(Generador::LineasNcm(ncm)));
    Escribir(QStringLiteral("datos/sufijos.txt"),
             Generador::Archivo(Generador::LineasSufijos(40, 7)));
    for (CarpetaPrueba* c : {&embebida, &odbc}) {
        const auto r = c->Ejecutar(QStringLiteral("tariffload"), {QStringLiteral("--consola")});
        EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
        EXPECT_EQ(r.errores, QStringLiteral("[tariffload] Fin del proceso\n"));
    }
    EXPECT_NE(embebida.Consultar(QStringLiteral("select count(*) from NCM")), QStringList{"0"});
    Comparar();
}

// Lines a trigger refuses (one early, one in the middle, the last) are the
// same over the driver as on the embedded engine: each alone, with its own
// number and the engine's text, the other lines stored; with --max-rechazos 1
// the load ends at the same line, SUFIDOS as it was.
TEST_F(MismaCorrida, LasLineasRechazadasSonLasDelMotorEmbebido) {
    Generador::OpcionesNcm ncm;
    ncm.lineas = 5;
    Escribir(QStringLiteral("datos/ncm.txt"), Generador::Archivo(Generador::LineasNcm(ncm)));
    // The suffixes of lines 7, 501 and 1000 of these.
    Escribir(QStringLiteral("datos/sufijos.txt"),
             Generador::Archivo(Generador::LineasSufijos(1000, 1)));
    for (CarpetaPrueba* c : {&embebida, &odbc})
        c->EjecutarEnBase(QStringLiteral(
            "CREATE TRIGGER rechaza BEFORE INSERT ON SUFIDOS WHEN NEW.SUFIJO IN "
            "('G06','G00','L99') BEGIN SELECT RAISE(ABORT, 'sufijo rechazado'); END;"));
    const QString rechazos = QStringLiteral("datos/sufijos.txt.rechazos.txt");
    // The rejects file with each line's text as the embedded engine words it.
    const auto leer = [&](CarpetaPrueba& c) {
        QFile f(c.Ruta(rechazos));
        if (!f.open(QIODevice::ReadOnly))
            return QString(QStringLiteral("(no existe)"));
        return QString::fromLatin1(f.readAll())
            .replace(QStringLiteral("[HY000] [SQLite]sufijo rechazado (19)"),
                     QStringLiteral("sufijo rechazado"));
    };
    for (const QStringList& opciones :
         {QStringList{}, QStringList{QStringLiteral("--max-rechazos"), QStringLiteral("1")}}) {
        SCOPED_TRACE(opciones.join(' ').toStdString());
        CarpetaPrueba::Resultado r[2];
        CarpetaPrueba* carpetas[] = {&embebida, &odbc};
        for (int i = 0; i < 2; ++i)
            r[i] = carpetas[i]->Ejecutar(QStringLiteral("tariffload"),
                                         QStringList{QStringLiteral("--consola")} + opciones);
        EXPECT_EQ(r[1].estado, r[0].estado) << r[1].errores.toStdString();
        EXPECT_EQ(r[1].estado, 2);
        EXPECT_TRUE(r[1].errores.contains(
            QStringLiteral("La primera es la línea 7: [HY000] [SQLite]sufijo rechazado (19)")))
            << r[1].errores.toStdString();
        EXPECT_EQ(leer(odbc), leer(embebida));
        EXPECT_EQ(leer(odbc).count(QStringLiteral("Línea ")), opciones.isEmpty() ? 3 : 2);
        Comparar();
    }
}

TEST_F(MismaCorrida, LosLotesDeVariasSentenciasDejanLoMismoQueElMotorEmbebido) {
    Escribir(
        QStringLiteral("01_tablas.sql"),
        "CREATE TABLE PRUEBA (ID INTEGER PRIMARY KEY, TEXTO TEXT, CORTO TEXT, LARGO INTEGER);\r\n"
        "CREATE INDEX IX_PRUEBA ON PRUEBA (TEXTO);\r\n"
        "INSERT INTO PRUEBA (TEXTO) VALUES ('uno; dos'); -- comentario; con punto y coma\r\n"
        "INSERT INTO [PRUEBA] (\"TEXTO\") VALUES ('it''s; /* no */ \xf1"
        "and\xfa');\r\n"
        "GO\r\n"
        "/* antes; */ UPDATE PRUEBA SET CORTO = LEFT(TEXTO, 3), LARGO = LEN(TEXTO || '  ');\r\n"
        "UPDATE PRUEBA SET CORTO = CORTO || RIGHT(TEXTO, 2) WHERE GETDATE() > '2000'\r\n"
        "go\r\n");
    Escribir(QStringLiteral("02_indices.sql"),
             "DROP INDEX IX_PRUEBA ON PRUEBA;\r\n"
             "CREATE TRIGGER TR_PRUEBA AFTER INSERT ON PRUEBA BEGIN\r\n"
             "  UPDATE PRUEBA SET LARGO = -1 WHERE ID = NEW.ID;\r\n"
             "END;\r\n"
             "INSERT INTO PRUEBA (TEXTO) VALUES ('tres');\r\n"
             "UPDATE NCM SET [002] = 'x' WHERE 1 = 0\r\n"
             "GO\r\n");
    ActualizarAmbas();
    EXPECT_EQ(
        odbc.Consultar(QStringLiteral("select ID, TEXTO, CORTO, LARGO from PRUEBA")),
        (QStringList{"1|uno; dos|unoos|8", "2|it's; /* no */ ñandú|it'dú|20", "3|tres|NULL|-1"}));
    Comparar();
}

// A trigger's body is one statement however many semicolons it holds, those
// after a CASE's END included: the driver that takes one statement at a time
// gets it whole, as the embedded engine runs it.
TEST_F(MismaCorrida, UnDisparadorConCaseEndLlegaEnteroAlControlador) {
    Escribir(QStringLiteral("01_disparador.sql"),
             "CREATE TABLE T (N INTEGER, CLASE TEXT);\r\n"
             "CREATE TRIGGER TR_T AFTER INSERT ON T BEGIN\r\n"
             "  UPDATE T SET CLASE = CASE WHEN NEW.N > 1 THEN 'grande' ELSE 'chico' END\r\n"
             "    WHERE rowid = NEW.rowid;\r\n"
             "  UPDATE T SET CLASE = CLASE || CASE NEW.N WHEN 1 THEN '!' ELSE '' END;\r\n"
             "END;\r\n"
             "INSERT INTO T (N) VALUES (1);\r\n"
             "INSERT INTO T (N) VALUES (2)\r\n"
             "GO\r\n");
    ActualizarAmbas();
    EXPECT_EQ(odbc.Consultar(QStringLiteral("select N, CLASE from T order by rowid")),
              (QStringList{"1|chico!", "2|grande"}));
    Comparar();
}

TEST_F(MismaCorrida, ElFalloDeLaSegundaSentenciaDeUnLoteDeshaceTodo) {
    odbc.EjecutarEnBase(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    odbc.EscribirArchivo(QStringLiteral("01_uno.sql"),
                         "INSERT INTO T VALUES (1);\r\nINSERT INTO T VALUES (2)\r\nGO\r\n");
    odbc.EscribirArchivo(QStringLiteral("02_dos.sql"),
                         "INSERT INTO T VALUES (3); INSERT INTO NO_EXISTE VALUES (4);\r\n"
                         "INSERT INTO T VALUES (5)\r\nGO\r\n");
    const auto r = odbc.Ejecutar(QStringLiteral("dbpatch"), {QStringLiteral("--consola")});
    EXPECT_EQ(r.estado, 1);
    EXPECT_TRUE(r.errores.contains(QStringLiteral("NO_EXISTE")) &&
                r.errores.contains(QStringLiteral(" Actualización Cancelada. Script: 02_dos.sql - "
                                                  "Linea: 0")))
        << r.errores.toStdString();
    EXPECT_EQ(odbc.Consultar(QStringLiteral("select count(*) from T")), QStringList{"0"});
}

namespace {

const QString kClave = QStringLiteral("Qx7v-Wz9k;Jm4p");

// Where the text shows 4 or more consecutive characters of the password, in
// any letter case; empty when none.
QString Rastro(const QString& texto) {
    for (int i = 0; i + 4 <= kClave.size(); ++i)
        if (texto.contains(kClave.mid(i, 4), Qt::CaseInsensitive))
            return kClave.mid(i, 4);
    return QString();
}

// The fake driver echoes the connection string it gets, upper-cased, cut at 512
// characters, its first diagnostic record ending after CORTE characters.
class EcoDelControlador : public ::testing::Test {
protected:
    void SetUp() override {
        QString falta;
        ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
        qputenv("PRUEBA_CLAVE_ECO", kClave.toUtf8());
    }
    void TearDown() override { qunsetenv("PRUEBA_CLAVE_ECO"); }
    // The section's Conexion: padding that moves the password to where a case
    // wants it, and the cut of the first record.
    static QString Conexion(int relleno, int corte, const QString& resto = QString()) {
        return QStringLiteral("Driver=%1;Server=%2;UID=carga;CORTE=%3%4")
            .arg(QLatin1String(EntornoOdbc::kFalso), QString(relleno, QLatin1Char('s')))
            .arg(corte, 3, 10, QLatin1Char('0'))
            .arg(resto);
    }
    CarpetaPrueba carpeta{true};
};

} // namespace

TEST_F(EcoDelControlador, NingunaCorridaDejaVerCuatroCaracteresDeLaClave) {
    // Driver=FalsoPruebas;Server=, the padding, ;UID=carga;CORTE=nnn;PWD={: the
    // password from the environment, added last, starts at 53 + padding.
    const struct {
        const char* caso;
        QString conexion;
        bool delEntorno;
    } casos[] = {
        {"partida entre los dos registros", Conexion(100, 158), true},
        {"partida en PWD=", Conexion(100, 151), true},
        {"cortada a los 512", Conexion(453, 999), true},
        {"cortada tras tres caracteres", Conexion(456, 999), true},
        {"escrita como Password=, partida en la clave",
         Conexion(10, 100, QStringLiteral(";pAsSwOrD={%1}").arg(kClave)), false},
        {"escrita como PWD= sin llaves, partida en la clave",
         Conexion(10, 105, QStringLiteral(";Pwd=") + QString(kClave).remove(QLatin1Char(';'))),
         false},
        {"un servidor con parte de la clave",
         Conexion(0, 29).replace(QStringLiteral("Server="), QStringLiteral("Server=qX7V-w")), true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        EscribirBrokerOdbc(carpeta, QStringLiteral("SQL"), caso.conexion,
                           caso.delEntorno ? QStringLiteral("ClaveEntorno=PRUEBA_CLAVE_ECO\r\n")
                                           : QString());
        auto broker = BrokerCargado(carpeta);
        try {
            broker->getDataConnectionByEntity(QStringLiteral("NCM"));
            ADD_FAILURE();
        } catch (const ErrorSistema& e) {
            // The driver's own words are there; the password is not.
            EXPECT_TRUE(e.Descripcion().startsWith(QStringLiteral("[28000] DRIVER=FALSOPRUEBAS;")))
                << e.what();
            EXPECT_EQ(Rastro(e.Descripcion()), QString()) << e.what();
        }
    }
}

// A password shorter than the runs looked for is masked whole wherever the
// driver echoes it, not only after PWD=.
TEST_F(EcoDelControlador, UnaClaveCortaSeOcultaEntera) {
    for (const char* corta : {"Z9q", "7w"}) {
        SCOPED_TRACE(corta);
        const QString clave = QString::fromLatin1(corta);
        qputenv("PRUEBA_CLAVE_ECO", clave.toUtf8());
        EscribirBrokerOdbc(carpeta, QStringLiteral("SQL"),
                           Conexion(0, 999).replace(QStringLiteral("Server="),
                                                    QStringLiteral("Server=db-%1-").arg(clave)),
                           QStringLiteral("ClaveEntorno=PRUEBA_CLAVE_ECO\r\n"));
        auto broker = BrokerCargado(carpeta);
        try {
            broker->getDataConnectionByEntity(QStringLiteral("NCM"));
            ADD_FAILURE();
        } catch (const ErrorSistema& e) {
            EXPECT_TRUE(e.Descripcion().contains(QStringLiteral(";SERVER=DB-****-;UID=CARGA;")))
                << e.what();
            EXPECT_FALSE(e.Descripcion().contains(clave, Qt::CaseInsensitive)) << e.what();
        }
    }
}

TEST_F(EcoDelControlador, LosProgramasNoLaMuestranNiLaEscriben) {
    EscribirBrokerOdbc(carpeta, QStringLiteral("SQL"), Conexion(100, 156),
                       QStringLiteral("ClaveEntorno=PRUEBA_CLAVE_ECO\r\n"));
    for (const char* programa : {"tariffload", "dbpatch"}) {
        SCOPED_TRACE(programa);
        const auto r = carpeta.Ejecutar(QLatin1String(programa), {QStringLiteral("--consola")});
        EXPECT_EQ(r.estado, 1) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.contains(QStringLiteral("[28000] DRIVER=FALSOPRUEBAS;")))
            << r.errores.toStdString();
        EXPECT_EQ(Rastro(r.salida + r.errores), QString()) << r.errores.toStdString();
    }
    // Nor in any file the runs may have written: the broker's file, settings,
    // logs (the copied programs and libraries are the build's own bytes).
    QDirIterator it(QFileInfo(carpeta.Programa()).absolutePath(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    int leidos = 0;
    while (it.hasNext()) {
        const QString ruta = it.next();
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
        const QByteArray bytes = f.readAll();
        if (bytes.startsWith("\x7f"
                             "ELF"))
            continue;
        EXPECT_EQ(Rastro(QString::fromLatin1(bytes)), QString()) << ruta.toStdString();
        ++leidos;
    }
    EXPECT_GT(leidos, 0);
}

// A server that refuses or does not answer may take the connection later (3);
// a wrong password or driver will not (1). Both programs alike.
TEST_F(EcoDelControlador, UnServidorQueNoRespondeTerminaConTres) {
    const struct {
        const char* estado;
        int salida;
    } casos[] = {{"08001", 3}, {"08S01", 3}, {"HYT00", 3}, {"28000", 1}, {"IM002", 1}};
    for (const auto& caso : casos) {
        EscribirBrokerOdbc(
            carpeta, QStringLiteral("SQL"),
            Conexion(10, 20, QStringLiteral(";ESTADO=") + QLatin1String(caso.estado)));
        for (const char* programa : {"tariffload", "dbpatch"}) {
            SCOPED_TRACE(std::string(programa) + " " + caso.estado);
            const auto r = carpeta.Ejecutar(QLatin1String(programa), {QStringLiteral("--consola")});
            EXPECT_EQ(r.estado, caso.salida) << r.errores.toStdString();
            EXPECT_TRUE(r.errores.contains(
                QStringLiteral("[%1] DRIVER=FALSOPRUEBAS;").arg(QLatin1String(caso.estado))))
                << r.errores.toStdString();
        }
    }
}

TEST(LotesOdbc, CadaControladorRecibeLosTextosComoPuedeEjecutarlos) {
    QString falta;
    ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
    const QString lote = QStringLiteral("insert into T values (1); insert into T values (2)");
    const QStringList porSentencia{QStringLiteral("DIRECTO insert into T values (1)"),
                                   QStringLiteral("DIRECTO insert into T values (2)")};
    const QString entero = QStringLiteral("DIRECTO ") + lote;
    const QString preparado = QStringLiteral("PREPARAR ") + lote;
    const struct {
        const char* caso;
        const char* ajustes;  // of the fake driver
        QStringList esperado; // what it was asked, for the same text sent twice
    } casos[] = {
        {"dice que no admite lotes", "INFO=no",
         QStringList{QStringLiteral("DIRECTO SELECT ?")} + porSentencia + porSentencia},
        {"no dice y rechaza el lote al prepararlo", "INFO=nada;PREPARA=no",
         QStringList{preparado} + porSentencia + porSentencia},
        {"no dice y lo acepta", "INFO=nada", {preparado, QStringLiteral("EJECUTAR"), entero}},
        {"dice que sí y lo acepta", "INFO=si", {preparado, QStringLiteral("EJECUTAR"), entero}},
        {"SQL Server, diga lo que diga", "INFO=no;DBMS=Microsoft SQL Server", {entero, entero}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        CarpetaPrueba carpeta;
        auto broker = BrokerFalso(carpeta, QLatin1String(caso.ajustes));
        IConexionAbierta& abierta =
            broker->getDataConnectionByEntity(QStringLiteral("NCM"))->GetAssemblyConnection();
        abierta.EjecutarTexto(lote);
        abierta.EjecutarTexto(lote);
        EXPECT_EQ(Registro(carpeta), caso.esperado);
    }
}

// The rows of a driver that takes one statement at a time go to their
// insertion prepared once behind a WITH clause nothing uses, which some drivers
// keep compiled where they compile an INSERT at every execution. A driver that
// refuses to prepare that form gets the insertion as written; one that cannot
// run it (it fails a row that runs as written) gets it as written from then on,
// for every insertion. A row refused behind the prefix goes again as written,
// whose error is the row's. SQL Server, and a driver that does not say whether
// it takes batches, get the rows' texts.
TEST(FilasOdbc, LaInsercionVaTrasElPrefijoMientrasElControladorLaEjecuta) {
    QString falta;
    ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
    const QString f = QStringLiteral("insert into F (A,B) values (?,?)");
    const QString g = QStringLiteral("insert into G (A) values (?)");
    const auto conPrefijo = [](const QString& forma) {
        return QStringLiteral("PREPARAR WITH sin_uso AS (SELECT 1) ") + forma;
    };
    const auto preparar = [](const QString& forma) { return QStringLiteral("PREPARAR ") + forma; };
    // Asked once, when it connects, whether it takes UTF-8 values: this one
    // cannot answer.
    const QString sondeo = QStringLiteral("DIRECTO SELECT ?");
    const QString a = QStringLiteral("EJECUTAR a|b"), zz = QStringLiteral("EJECUTAR zz|c"),
                  d = QStringLiteral("EJECUTAR d|e"), e = QStringLiteral("EJECUTAR f");
    const struct {
        const char* caso;
        const char* ajustes; // of the fake driver
        QStringList esperado;
        QString rechazo; // the error of the row zz|c, empty when it was stored
    } casos[] = {
        {"ejecuta la forma", "INFO=no", {sondeo, conPrefijo(f), a, zz, d, conPrefijo(g), e}, {}},
        {"rechaza una fila",
         "INFO=no;FALLA=zz",
         {sondeo, conPrefijo(f), a, zz, preparar(f), zz, d, conPrefijo(g), e},
         QStringLiteral("falla pedida: zz")},
        {"no ejecuta la forma",
         "INFO=no;FALLA=WITH",
         {sondeo, conPrefijo(f), a, preparar(f), a, zz, d, preparar(g), e},
         {}},
        {"no prepara la forma",
         "INFO=no;RECHAZA=WITH",
         {sondeo, conPrefijo(f), preparar(f), a, zz, d, conPrefijo(g), preparar(g), e},
         {}},
        {"SQL Server",
         "INFO=no;DBMS=Microsoft SQL Server",
         {QStringLiteral("DIRECTO insert into F (A,B) values ('a','b')"),
          QStringLiteral("DIRECTO insert into F (A,B) values ('zz','c')"),
          QStringLiteral("DIRECTO insert into F (A,B) values ('d','e')"),
          QStringLiteral("DIRECTO insert into G (A) values ('f')")},
         {}},
        {"no dice si admite lotes",
         "INFO=nada",
         {QStringLiteral("DIRECTO insert into F (A,B) values ('a','b')"),
          QStringLiteral("DIRECTO insert into F (A,B) values ('zz','c')"),
          QStringLiteral("DIRECTO insert into F (A,B) values ('d','e')"),
          QStringLiteral("DIRECTO insert into G (A) values ('f')")},
         {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        CarpetaPrueba carpeta;
        auto broker = BrokerFalso(carpeta, QLatin1String(caso.ajustes));
        auto conexion = broker->getDataConnectionByEntity(QStringLiteral("NCM"));
        const QString insercion = QStringLiteral("insert into F (A,B) values (");
        QString rechazo;
        for (const QVector<QStringView>& fila :
             {QVector<QStringView>{u"a", u"b"}, {u"zz", u"c"}, {u"d", u"e"}}) {
            try {
                conexion->InsertarFila(insercion, fila);
            } catch (const ErrorSistema& error) {
                rechazo = error.Descripcion();
            }
        }
        conexion->InsertarFila(QStringLiteral("insert into G (A) values ("), {u"f"});
        EXPECT_TRUE(caso.rechazo.isEmpty() ? rechazo.isEmpty() : rechazo.contains(caso.rechazo))
            << rechazo.toStdString();
        EXPECT_EQ(Registro(carpeta), caso.esperado);
    }
}

TEST(TransaccionOdbc, LaCuentaDelServidorDecideSiLaCargaSigueTrasUnFallo) {
    // SQL Server may roll a transaction back by itself while the driver still
    // says autocommit off; only its @@TRANCOUNT tells. The fake driver answers
    // it from a file the test writes before the load starts and before the
    // statement that fails.
    QString falta;
    ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
    const QString sqlServer = QStringLiteral("DBMS=Microsoft SQL Server");
    const struct {
        const char* caso;
        QString ajustes;
        const char* antes;   // @@TRANCOUNT after the first statement; "": no answer
        const char* despues; // after the failed one
        bool interrumpida;
    } casos[] = {
        {"SQL Server deshizo la transacción", sqlServer, "1", "0", true},
        {"SQL Server la mantiene abierta", sqlServer, "1", "1", false},
        {"SQL Server no responde a la pregunta", sqlServer, "", "", false},
        {"SQL Server aún no la había abierto (un SET, un PRINT)", sqlServer, "0", "0", false},
        {"otra base no pregunta", QStringLiteral("DBMS=Falso"), "1", "0", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        CarpetaPrueba carpeta;
        const QString registro = carpeta.Ruta(QStringLiteral("registro.txt"));
        const QString cuenta = carpeta.Ruta(QStringLiteral("trancount.txt"));
        auto escribirCuenta = [&](const char* valor) {
            QFile::remove(cuenta);
            if (*valor)
                carpeta.EscribirArchivo(QStringLiteral("trancount.txt"), valor);
        };
        EscribirBrokerOdbc(
            carpeta, QStringLiteral("SQL"),
            QStringLiteral("Driver=%1;REGISTRO=%2;TRANCOUNT=%3;FALLA=NO_EXISTE;%4")
                .arg(QLatin1String(EntornoOdbc::kFalso), registro, cuenta, caso.ajustes));
        auto broker = BrokerCargado(carpeta);
        auto conexion = broker->getDataConnectionByEntity(QStringLiteral("NCM"));
        IConexionAbierta& abierta = conexion->GetAssemblyConnection();

        escribirCuenta(caso.antes);
        TransaccionCarga carga(*conexion, TransaccionCarga::Modo::Transaccion,
                               QStringLiteral("NCM"));
        carga.Iniciar();
        carga.setSql(QStringLiteral("DELETE FROM NCM"));
        carga.Ejecutar();
        EXPECT_TRUE(abierta.EnTransaccion());
        escribirCuenta(caso.despues);
        carga.setSql(QStringLiteral("INSERT INTO NO_EXISTE VALUES (1)"));
        bool interrumpida = false;
        try {
            carga.Ejecutar();
            ADD_FAILURE();
        } catch (const CargaInterrumpida& e) {
            interrumpida = true;
            EXPECT_TRUE(e.Texto().startsWith(
                QStringLiteral("La carga de la tabla NCM se canceló: el motor de la base de "
                               "datos deshizo la transacción por sí mismo.")))
                << e.what();
            EXPECT_TRUE(e.Texto().endsWith(QStringLiteral("La tabla NCM no se modificó.")))
                << e.what();
        } catch (const ErrorSistema& e) {
            EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("falla pedida"))) << e.what();
        }
        EXPECT_EQ(interrumpida, caso.interrumpida);
        // Cancelled, the connection is back in autocommit: a later statement
        // that opened a transaction on the server would find nobody to end it.
        // Otherwise the load goes on inside its own.
        escribirCuenta("1");
        EXPECT_EQ(abierta.EnTransaccion(), !caso.interrumpida);
        EXPECT_EQ(carga.Abierta(), !caso.interrumpida);
        QFile f(registro);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList enviado =
            QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(enviado.startsWith(QStringLiteral("DIRECTO DELETE FROM NCM")))
            << enviado.join(QLatin1Char('\n')).toStdString();
        // The question never goes to another database.
        EXPECT_EQ(enviado.contains(QStringLiteral("DIRECTO SELECT @@TRANCOUNT")),
                  caso.ajustes == sqlServer)
            << enviado.join(QLatin1Char('\n')).toStdString();
    }
}
