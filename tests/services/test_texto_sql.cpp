#include "services/TextoSql.h"

#include <gtest/gtest.h>

#include <vector>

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

struct CasoPartir {
    const char* texto;
    bool sinComentarios;
    std::vector<const char*> sentencias;
};

class PartirSentencias : public testing::TestWithParam<CasoPartir> {};

TEST_P(PartirSentencias, CortaEnLosPuntoYComaDelCodigo) {
    const CasoPartir& c = GetParam();
    QStringList esperadas;
    for (const char* s : c.sentencias)
        esperadas << QString::fromUtf8(s);
    EXPECT_EQ(TextoSql::PartirSentencias(QString::fromUtf8(c.texto), c.sinComentarios), esperadas);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PartirSentencias,
    testing::Values(
        CasoPartir{"insert into t values (1);\r\n  insert into t values (2)\r\n",
                   false,
                   {"insert into t values (1)", "insert into t values (2)"}},
        CasoPartir{"select 'a;b', [c;d], \"e;f\" from t; select 2;",
                   false,
                   {"select 'a;b', [c;d], \"e;f\" from t", "select 2"}},
        CasoPartir{"select 1 -- x; y\n; /* z; */ select 2",
                   false,
                   {"select 1 -- x; y", "/* z; */ select 2"}},
        CasoPartir{"select 1 -- x; y\n; /* z; */ select 2", true, {"select 1", "select 2"}},
        CasoPartir{" ; -- solo\n ;;/* nada */", false, {}},
        CasoPartir{"select 'sin cerrar; x", false, {"select 'sin cerrar; x"}},
        CasoPartir{"create temp trigger tr after insert on t begin update t set a = 1; "
                   "delete from u; end; select 3",
                   false,
                   {"create temp trigger tr after insert on t begin update t set a = 1; "
                    "delete from u; end",
                    "select 3"}},
        CasoPartir{
            "update t set a = 'end'; select 4", false, {"update t set a = 'end'", "select 4"}}));

} // namespace
