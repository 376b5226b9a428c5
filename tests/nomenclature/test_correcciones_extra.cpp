// The corrections kept beside the load's sequence: NCM_ImpuestoPais by the
// longest prefix on the embedded main database and, statement by statement,
// for SQL Server; the [076] marks; the line writer.
#include "EntornoCarga.h"

#include "nomenclature/CargaNomenclatura.h"

#include <gtest/gtest.h>

namespace {

using Base = EntornoCarga::Base;

// NCM with the columns the full load adds, and the positions given.
void InsertarPosiciones(EntornoCarga& e, const QStringList& posiciones) {
    // POSICION_ARANCELARIA has room for the 15 characters of a full position such as
    // 8473.30.11.100A. The insert below fills it, so both columns have to be added first.
    e.Ejecutar(QStringLiteral("ALTER TABLE NCM ADD [076] VARCHAR(50);"
                              "ALTER TABLE NCM ADD POSICION_ARANCELARIA VARCHAR(15);"));
    // A position is cut by fixed offsets: 8473.30.11.100A gives [001] = 8473.30.11, [002] = 100
    // and [003] = A, and the dot at index 10 is dropped. The values go into the SQL without
    // escaping, so the positions passed here must hold no apostrophe.
    for (const QString& p : posiciones)
        e.Ejecutar(QStringLiteral("insert into NCM ([001], [002], [003], POSICION_ARANCELARIA) "
                                  "values ('%1', '%2', '%3', '%4')")
                       .arg(p.left(10), p.mid(11, 3), p.right(1), p));
}

// Keeps each text as a separate entry, so a test sees how the output was divided into calls and
// not just the joined result.
class Manejo : public IManejo {
public:
    void Escribir(const QString& texto) override { textos << texto; }
    QStringList textos;
};

} // namespace

TEST(ImpuestoPais, ElPrefijoMasLargoGanaYElRestoTomaElValorPorDefecto) {
    EntornoCarga e(Base::Access);
    // Two positions twice, as NCM holds them where PA could not be created: one
    // matched by a prefix, one left to the default; each still gets one row.
    InsertarPosiciones(e, {QStringLiteral("8473.30.11.100A"), QStringLiteral("8473.30.99.910B"),
                           QStringLiteral("8473.21.00.000C"), QStringLiteral("0101.21.00.100D"),
                           QStringLiteral("8473.21.00.000C"), QStringLiteral("0101.21.00.100D")});
    // 8473.30.11.100A matches both prefixes and must take 0 and 2 from the longer one.
    // 8473.21.00.000C matches 8473 alone and takes 10.5 and 1. 0101.21.00.100D matches neither and
    // gets the default 7.125 and 0. The row 'de antes' must be gone afterwards, because the table
    // is rebuilt rather than added to.
    e.Ejecutar(QStringLiteral("insert into CODIGOS_IP values ('8473', 10.5, 1);"
                              "insert into CODIGOS_IP values ('8473.30', 0, 2);"
                              "insert into NCM_ImpuestoPais values ('de antes', 1, 1);"));
    CargaNomenclatura(e.global, e.pantalla).agregaPosicionesImpuestoPais();
    EXPECT_EQ(e.pantalla.Mensajes(), QStringList());
    // The order by makes the comparison independent of the order in which the rows were inserted.
    EXPECT_EQ(e.Filas(QStringLiteral("select NCM, Porcentaje, CodOBS from NCM_ImpuestoPais order "
                                     "by NCM")),
              QStringList({QStringLiteral("0101.21.00.100D|7.125|0"),
                           QStringLiteral("8473.21.00.000C|10.5|1"),
                           QStringLiteral("8473.30.11.100A|0|2"),
                           QStringLiteral("8473.30.99.910B|0|2")}));
    EXPECT_EQ(e.pantalla.Textos(PantallaGrabadora::Tipo::Mensaje2),
              QStringList(QStringLiteral("Posiciones de ImpuestoPais ...")));
}

TEST(ImpuestoPais, SinCodigosLaTablaQuedaComoEstaba) {
    EntornoCarga e(Base::Access);
    InsertarPosiciones(e, {QStringLiteral("8473.30.11.100A")});
    e.Ejecutar(QStringLiteral("insert into NCM_ImpuestoPais values ('de antes', 1, 1)"));
    CargaNomenclatura(e.global, e.pantalla).agregaPosicionesImpuestoPais();
    // With no prefixes in CODIGOS_IP the old row survives and the position gets no default row
    // either, so the method has to find codes before it clears the table.
    EXPECT_EQ(e.Filas(QStringLiteral("select NCM from NCM_ImpuestoPais")),
              QStringList(QStringLiteral("de antes")));
}

TEST(ImpuestoPais, SentenciasDeSqlServerYUnFalloQueCortaElResto) {
    EntornoCarga e(Base::SqlServer);
    // The canned rows come back in the order written here, so they are listed longest prefix first
    // by hand, as the real query would sort them. The second row carries two conversions: the text
    // 10,5 must reach the SQL as 10.5, and the apostrophe in 84'73 must be doubled inside the LIKE
    // pattern.
    e.grabadora->ResponderConsulta(
        QStringLiteral("CODIGOS_IP"),
        {{QStringLiteral("NCM"), QStringLiteral("Porcentaje"), QStringLiteral("CodOBS")},
         {{QStringLiteral("8473.30"), 0.0, 2},
          {QStringLiteral("84'73"), QStringLiteral("10,5"), 1}}});
    // The failure must leave no message, and the inserts must still follow the TRUNCATE in the
    // expected list.
    e.grabadora->FallarSiContiene(QStringLiteral("TRUNCATE")); // ignored
    CargaNomenclatura(e.global, e.pantalla).agregaPosicionesImpuestoPais();
    EXPECT_EQ(e.pantalla.Mensajes(), QStringList());
    // The NOT IN clause is what makes the longest prefix win: a position that already has a row is
    // skipped by the shorter prefixes sent later. DISTINCT reduces repeated positions to one row.
    const QString insert = QStringLiteral(
        "INSERT INTO NCM_ImpuestoPais (NCM,Porcentaje,CodOBS) SELECT DISTINCT "
        "POSICION_ARANCELARIA, %1, %2 FROM NCM WHERE POSICION_ARANCELARIA LIKE %3 AND "
        "POSICION_ARANCELARIA NOT IN (SELECT NCM FROM NCM_ImpuestoPais)");
    EXPECT_EQ(
        e.grabadora->Consultas(),
        QStringList(QStringLiteral("Select NCM,Porcentaje,CodOBS From CODIGOS_IP group by "
                                   "NCM,PORCENTAJE,CODOBS order by max(len(ncm)) desc , ncm")));
    // The order matters as much as the text. The prefix inserts run from longest to shortest, and
    // the default insert comes last because it fills whatever position still has no row.
    EXPECT_EQ(
        e.grabadora->Sentencias(),
        QStringList({QStringLiteral("DROP TABLE NCM_ImpuestoPais"),
                     QStringLiteral("CREATE TABLE [dbo].[NCM_ImpuestoPais](NCM varchar(15) NOT "
                                    "NULL, Porcentaje float NOT NULL, CodOBS int NOT NULL)"),
                     QStringLiteral("CREATE CLUSTERED INDEX [IX_NCMIMPUESTOPAIS] on "
                                    "[dbo].[NCM_ImpuestoPais] (NCM ASC)"),
                     QStringLiteral("TRUNCATE TABLE NCM_ImpuestoPais"),
                     insert.arg("0", "2", "'8473.30%'"), insert.arg("10.5", "1", "'84''73%'"),
                     QStringLiteral("Insert into NCM_ImpuestoPais (NCM,Porcentaje,CodOBS) Select "
                                    "DISTINCT POSICION_ARANCELARIA , 7.125 Porcentaje ,0 CodOBS "
                                    "from NCM where POSICION_ARANCELARIA not in (select NCM from "
                                    "NCM_ImpuestoPais)")}));

    // A failing insert: message, and neither the later prefixes nor the
    // default rows are sent.
    e.grabadora->Limpiar();
    // Recorder and screen are both emptied, so the checks below see the second run alone.
    e.pantalla.Limpiar();
    e.grabadora->ResponderConsulta(
        QStringLiteral("CODIGOS_IP"),
        {{QStringLiteral("NCM"), QStringLiteral("Porcentaje"), QStringLiteral("CodOBS")},
         {{QStringLiteral("8473.30"), 0.0, 2}, {QStringLiteral("8473"), 10.5, 1}}});
    e.grabadora->FallarSiContiene(QStringLiteral("LIKE '8473.30%'"));
    CargaNomenclatura(e.global, e.pantalla).agregaPosicionesImpuestoPais();
    EXPECT_EQ(e.pantalla.Mensajes(),
              QStringList(TextoError(208, QStringLiteral("Invalid object name"),
                                     QStringLiteral("agregaPosicionesImpuestoPais"))));
    // The five are DROP, CREATE TABLE, CREATE INDEX, TRUNCATE and the failing insert itself, which
    // is recorded too. The insert for 8473 and the default one would make seven.
    EXPECT_EQ(e.grabadora->Sentencias().size(), 5);
}

TEST(Marca076, CadaSufijoDeLosCodigosListadosLlevaD) {
    EntornoCarga e(Base::Access);
    InsertarPosiciones(e, {QStringLiteral("5701.10.11.100A"), QStringLiteral("5701.10.11.900B"),
                           QStringLiteral("6405.90.00.000C"), QStringLiteral("6405.90.01.000D")});
    // Starting from 'x' shows two things: a mark replaces an existing value, and a row outside the
    // list, here 6405.90.01, is left as it was.
    e.Ejecutar(QStringLiteral("update NCM set [076] = 'x'"));
    CargaNomenclatura(e.global, e.pantalla).agrega076DjcpPosteriormente();
    EXPECT_EQ(e.pantalla.Mensajes(), QStringList());
    EXPECT_EQ(
        e.Filas(QStringLiteral("select POSICION_ARANCELARIA, [076] from NCM order by 1")),
        QStringList({QStringLiteral("5701.10.11.100A|D"), QStringLiteral("5701.10.11.900B|D"),
                     QStringLiteral("6405.90.00.000C|D"), QStringLiteral("6405.90.01.000D|x")}));
}

TEST(Marca076, LosCodigosPorCapituloYUnFallo) {
    EntornoCarga e(Base::SqlServer);
    CargaNomenclatura(e.global, e.pantalla).agrega076DjcpPosteriormente();
    QMap<QString, int> capitulos;
    const QString prefijo = QStringLiteral("update ncm set [076] = 'D' where [001] = '");
    QStringList codigos;
    for (const QString& s : e.grabadora->Sentencias()) {
        // The code is cut out below at a fixed offset, so a statement of another form has to end
        // the test here.
        ASSERT_TRUE(s.startsWith(prefijo) && s.endsWith(QLatin1Char('\''))) << s.toStdString();
        // From a statement ending in [001] = '5701.10.11' this takes the ten characters
        // 5701.10.11, and the next line counts it under chapter 57.
        codigos << s.mid(prefijo.size(), 10);
        ++capitulos[codigos.last().left(2)];
    }
    QStringList ordenados = codigos;
    ordenados.sort();
    EXPECT_EQ(codigos, ordenados);
    // removeDuplicates changes the list and returns how many entries it took out, so it runs after
    // the order has been compared. Zero means that no code is updated twice.
    EXPECT_EQ(codigos.removeDuplicates(), 0);
    // The counts add up to 368 statements. Adding or removing a code in the list means changing
    // the figure of its chapter here.
    EXPECT_EQ(capitulos,
              (QMap<QString, int>{{"57", 25}, {"61", 132}, {"62", 120}, {"63", 64}, {"64", 27}}));

    e.grabadora->Limpiar();
    e.grabadora->FallarEnSentencia(3);
    CargaNomenclatura(e.global, e.pantalla).agrega076DjcpPosteriormente();
    // The failing third statement is recorded as well, so a size of 3 means that nothing was sent
    // after it.
    EXPECT_EQ(e.grabadora->Sentencias().size(), 3);
    EXPECT_EQ(e.pantalla.Mensajes(),
              QStringList(TextoError(2627, QStringLiteral("Violation of constraint"),
                                     QStringLiteral("agrega076DjcpPosteriormente"))));
}

TEST(EscrituraDeLinea, ElTextoYLuegoElFinDeLinea) {
    EntornoCarga e(Base::Access);
    auto manejo = std::make_shared<Manejo>();
    // The test keeps its own shared pointer so that it can read the recorded texts after the call.
    e.global.oManejo = manejo;
    CargaNomenclatura(e.global, e.pantalla).escribirLinea(QStringLiteral("Línea uno"));
    // Two entries are expected: the line end goes out in a call of its own, not appended to the
    // text.
    EXPECT_EQ(manejo->textos, QStringList({QStringLiteral("Línea uno"), QStringLiteral("\r\n")}));
}
