// The broker's ODBC engine, run for real through unixODBC against the SQLite
// ODBC driver (the statements a SQL Server would receive travel the same way).
#include "support/CarpetaPrueba.h"

#include "services/ErrorSistema.h"
#include "services/Fabrica.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Debian's libsqliteodbc, in the library folder of whatever architecture; the
// project's dependencies install it, so its absence is a failure, not a skip.
QString Controlador() {
    for (const QString& carpeta : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        const QString ruta = QStringLiteral("/usr/lib/%1/odbc/libsqlite3odbc.so").arg(carpeta);
        if (QFile::exists(ruta))
            return ruta;
    }
    return QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so");
}

const QString kDriver = Controlador();

class MotorOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kDriver))
            << "falta el controlador ODBC de SQLite (libsqliteodbc)";
        base = carpeta.CrearBasePrincipal();
    }
    std::shared_ptr<IBrokerCore> Broker(const QString& conexion, const QString& extra = QString()) {
        QFile f(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[NCM]\r\nTipo=SQL\r\nMotor=odbc\r\nConexion=%1\r\n%2")
                    .arg(conexion, extra)
                    .toUtf8());
        f.close();
        FabricaPlugins fabrica(
            FabricaPlugins::CarpetaComponentes(QStringLiteral(CARPETA_PROGRAMA_COMPILADA)));
        auto broker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
        broker->setParametersPath(f.fileName());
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
