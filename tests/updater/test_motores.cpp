// A batch of several statements on each engine dbpatch reaches, through the
// installed program: every statement of it runs, and a later one that fails
// fails the batch and rolls the whole run back.
#include "ProgramaInstalado.h"

#include "support/EntornoOdbc.h"
#include "support/ImpresionQt.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Runs four combinations, each with its own ProgramaInstalado: the embedded engine or ODBC, with a
// script that succeeds or one that fails. Moving to ODBC takes a LinkBrokerSetup.ini written
// before the program starts; the scripts and the expected rows are the same for both engines. The
// console run gives a status and an error text, which are checked together with the rows left in
// T.
TEST(Motores, CadaSentenciaDeUnLoteSeEjecutaYUnaPosteriorQueFallaLoHaceFallar) {
    // One batch of three inserts, since the only GO is at the end. The semicolon inside the
    // comment would leave a stray "más" as a statement if the text were simply cut at semicolons.
    const QByteArray varias = "INSERT INTO T VALUES ('a', 1); INSERT INTO T VALUES ('a', 2);\r\n"
                              "-- otra; más\r\nINSERT INTO T VALUES ('a', 3)\r\nGO\r\n";
    const QByteArray fallaLaSegunda =
        "INSERT INTO T VALUES ('b', 1);\r\nGO\r\n"
        "INSERT INTO T VALUES ('b', 2); INSERT INTO Falta VALUES (3); "
        "INSERT INTO T VALUES ('b', 4);\r\nGO\r\n";
    for (const bool odbc : {false, true}) {
        SCOPED_TRACE(odbc ? "ODBC" : "embebida");
        for (const bool falla : {false, true}) {
            ProgramaInstalado p;
            if (odbc) {
                QString falta;
                ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
                QFile broker(p.carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
                ASSERT_TRUE(broker.open(QIODevice::WriteOnly | QIODevice::Truncate));
                broker.write(
                    QStringLiteral("[NCM]\r\nTipo=SQLITE\r\nMotor=odbc\r\nConexion=Driver=%1;"
                                   "Database=%2\r\n")
                        .arg(QLatin1String(EntornoOdbc::kSqlite),
                             QDir(p.carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")))
                        .toUtf8());
            }
            p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), falla ? fallaLaSegunda : varias);
            const auto r = p.Consola();
            if (!falla) {
                EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
                EXPECT_EQ(p.Filas(), (QStringList{"a|1", "a|2", "a|3"}));
                continue;
            }
            EXPECT_EQ(r.estado, 1);
            // Linea is the index of the batch counted from 0, so the second batch gives 1.
            EXPECT_TRUE(r.errores.contains(
                QStringLiteral(" Actualización Cancelada. Script: a.sql - Linea: 1")))
                << r.errores.toStdString();
            EXPECT_TRUE(r.errores.contains(QStringLiteral("Falta"))) << r.errores.toStdString();
            // Even ('b', 1) is gone, although its batch had succeeded before the failing one
            // began.
            EXPECT_TRUE(p.Filas().isEmpty());
        }
    }
}
