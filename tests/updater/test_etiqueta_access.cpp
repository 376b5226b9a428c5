// dbpatch run end to end on broker files that write the Access tag in the ways
// an operator does: only the tag read as ACCESS refuses the scripts.
#include "ProgramaInstalado.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(EtiquetaAccess, SeReconoceEscritaConBlancosComillasYComentario) {
    const struct {
        const char* linea;
        bool rehusada;
    } casos[] = {
        {"Tipo = ACCESS", true},  {"Tipo=ACCESS ", true},
        {"Tipo =ACCESS", true},   {"Tipo=\"ACCESS\"   ; base Access", true},
        {"Tipo=access", false},   {"Tipo=\" ACCESS\"", false},
        {"Tipo=ACCESS;x", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linea);
        ProgramaInstalado p;
        QFile f(p.carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[NCM]\r\n") + caso.linea + "\r\nMotor=sqlite\r\nBase=ncm.db\r\n");
        f.close();
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        const auto r = p.Consola();
        EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
        EXPECT_EQ(r.errores.contains(
                      QStringLiteral("[dbpatch] No es necesario aplicar esta actualización.\n")),
                  caso.rehusada)
            << r.errores.toStdString();
        EXPECT_EQ(p.Filas(), caso.rehusada ? QStringList() : QStringList{"a|1"});
    }
}
