#include "services/TextoSql.h"

#include <gtest/gtest.h>

namespace {

struct CasoAdaptar {
    const char* texto;
    const char* esperado;
};

class AdaptarParaSqlite : public testing::TestWithParam<CasoAdaptar> {};

TEST_P(AdaptarParaSqlite, RenombraSoloLasLlamadasEnCodigo) {
    const CasoAdaptar& c = GetParam();
    EXPECT_EQ(TextoSql::AdaptarParaSqlite(QString::fromUtf8(c.texto)),
              QString::fromUtf8(c.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AdaptarParaSqlite,
    testing::Values(
        CasoAdaptar{"select LEFT(a,2), Right (b, 3) from t",
                    "select sql_left(a,2), sql_right (b, 3) from t"},
        CasoAdaptar{"select 'left(' , [right(x], \"left(\" from t",
                    "select 'left(' , [right(x], \"left(\" from t"},
        CasoAdaptar{"select a -- left(b)\n, left(c,1) /* right( */ from t",
                    "select a -- left(b)\n, sql_left(c,1) /* right( */ from t"},
        CasoAdaptar{"select * from a left join b on 1", "select * from a left join b on 1"},
        CasoAdaptar{"select leftover(a), xleft(b) from t", "select leftover(a), xleft(b) from t"},
        CasoAdaptar{"select 'it''s left(' || left(a,1)", "select 'it''s left(' || sql_left(a,1)"},
        CasoAdaptar{"select 'sin cerrar left(a", "select 'sin cerrar left(a"}));

TEST(RecorrerSql, CubreElTextoEnPiezasSeguidasDeSuClase) {
    const QString texto = QStringLiteral("a 'b''c' [d] \"e\" -- f\ng /* h */ i");
    QString clases;
    int siguiente = 0;
    TextoSql::Recorrer(texto, [&](TextoSql::Clase clase, int inicio, int fin) {
        EXPECT_EQ(inicio, siguiente);
        siguiente = fin;
        const char* letra = "CLNK";
        clases += QLatin1Char(letra[int(clase)]);
    });
    EXPECT_EQ(siguiente, texto.size());
    EXPECT_EQ(clases, QStringLiteral("CLCNCNCKCKC"));
}

} // namespace
