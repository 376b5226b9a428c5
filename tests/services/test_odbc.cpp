// The broker's ODBC engine, run for real through unixODBC against the SQLite
// ODBC driver (the statements a SQL Server would receive travel the same way),
// registered in the tests' own odbcinst.ini; and against a fake driver of the
// tests' own that echoes the connection string in its messages.
#include "support/CarpetaPrueba.h"
#include "support/EntornoOdbc.h"

#include "services/ErrorSistema.h"
#include "services/Fabrica.h"

#include "Generador.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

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

class MotorOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        QString falta;
        ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
        base = carpeta.CrearBasePrincipal();
    }
    std::shared_ptr<IBrokerCore> Broker(const QString& conexion, const QString& extra = QString()) {
        EscribirBrokerOdbc(carpeta, QStringLiteral("SQL"), conexion, extra);
        FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta.Programa()));
        auto broker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
        broker->setParametersPath(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
        broker->LoadParameters();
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
