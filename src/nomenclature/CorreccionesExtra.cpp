/*
 * Marks a fixed list of codes in [076], rebuilds NCM_ImpuestoPais from CODIGOS_IP, and writes text
 * lines through the file component. The rebuild reads its prefixes first, lets RehacerTabla
 * replace the table, then inserts positions prefix by prefix and ends with a default for the
 * remaining ones. Decimal and Entero turn column values into SQL literals for those inserts.
 * RehacerTabla tries one SQL dialect after another and relies on the success flags of
 * EnviarIgnorando to choose the next attempt. Statements go to the running load's transaction, or
 * to the entity's connection when no load runs.
 */
#include "nomenclature/CargaNomenclatura.h"

#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Pantalla.h"

#include <QLocale>
#include <QStringList>

#include <memory>

// Corrections kept ready beside the load's sequence: no step of the load runs
// them; a command or a later load may.

namespace {

// The nomenclature codes whose every suffix is marked "D" in [076], in
// ascending order: chapters 57 (25), 61 (132), 62 (120), 63 (64), 64 (27).
const char* const kCodigosDjcp[] = {
    "5701.10.11", "5701.10.12", "5701.10.20", "5701.90.00", "5702.10.00", "5702.20.00",
    "5702.31.00", "5702.32.00", "5702.39.00", "5702.41.00", "5702.42.00", "5702.49.00",
    "5702.50.10", "5702.50.20", "5702.50.90", "5702.91.00", "5702.92.00", "5702.99.00",
    "5703.10.00", "5703.20.00", "5703.30.00", "5703.90.00", "5704.10.00", "5704.90.00",
    "5705.00.00", "6101.20.00", "6101.30.00", "6101.90.10", "6101.90.90", "6102.10.00",
    "6102.20.00", "6102.30.00", "6102.90.00", "6103.10.10", "6103.10.20", "6103.10.90",
    "6103.22.00", "6103.23.00", "6103.29.10", "6103.29.90", "6103.31.00", "6103.32.00",
    "6103.33.00", "6103.39.00", "6103.41.00", "6103.42.00", "6103.43.00", "6103.49.00",
    "6104.13.00", "6104.19.10", "6104.19.20", "6104.19.90", "6104.22.00", "6104.23.00",
    "6104.29.10", "6104.29.90", "6104.31.00", "6104.32.00", "6104.33.00", "6104.39.00",
    "6104.41.00", "6104.42.00", "6104.43.00", "6104.44.00", "6104.49.00", "6104.51.00",
    "6104.52.00", "6104.53.00", "6104.59.00", "6104.61.00", "6104.62.00", "6104.63.00",
    "6104.69.00", "6105.10.00", "6105.20.00", "6105.90.00", "6106.10.00", "6106.20.00",
    "6106.90.00", "6107.11.00", "6107.12.00", "6107.19.00", "6107.21.00", "6107.22.00",
    "6107.29.00", "6107.91.00", "6107.99.10", "6107.99.90", "6108.11.00", "6108.19.00",
    "6108.21.00", "6108.22.00", "6108.29.00", "6108.31.00", "6108.32.00", "6108.39.00",
    "6108.91.00", "6108.92.00", "6108.99.00", "6109.10.00", "6109.90.00", "6110.11.00",
    "6110.12.00", "6110.19.00", "6110.20.00", "6110.30.00", "6110.90.00", "6111.20.00",
    "6111.30.00", "6111.90.10", "6111.90.90", "6112.11.00", "6112.12.00", "6112.19.00",
    "6112.20.00", "6112.31.00", "6112.39.00", "6112.41.00", "6112.49.00", "6113.00.00",
    "6114.20.00", "6114.30.00", "6114.90.10", "6114.90.90", "6115.10.11", "6115.10.12",
    "6115.10.13", "6115.10.14", "6115.10.19", "6115.10.21", "6115.10.22", "6115.10.29",
    "6115.10.91", "6115.10.92", "6115.10.93", "6115.10.99", "6115.21.00", "6115.22.00",
    "6115.29.10", "6115.29.20", "6115.29.90", "6115.30.10", "6115.30.20", "6115.30.90",
    "6115.94.00", "6115.95.00", "6115.96.00", "6115.99.00", "6116.10.00", "6116.91.00",
    "6116.92.00", "6116.93.00", "6116.99.00", "6117.10.00", "6117.80.10", "6117.80.90",
    "6117.90.00", "6201.11.00", "6201.12.00", "6201.13.00", "6201.19.00", "6201.91.00",
    "6201.92.00", "6201.93.00", "6201.99.00", "6202.11.00", "6202.12.00", "6202.13.00",
    "6202.19.00", "6202.91.00", "6202.92.00", "6202.93.00", "6202.99.00", "6203.11.00",
    "6203.12.00", "6203.19.00", "6203.22.00", "6203.23.00", "6203.29.10", "6203.29.90",
    "6203.31.00", "6203.32.00", "6203.33.00", "6203.39.00", "6203.41.00", "6203.42.00",
    "6203.43.00", "6203.49.00", "6204.11.00", "6204.12.00", "6204.13.00", "6204.19.00",
    "6204.21.00", "6204.22.00", "6204.23.00", "6204.29.00", "6204.31.00", "6204.32.00",
    "6204.33.00", "6204.39.00", "6204.41.00", "6204.42.00", "6204.43.00", "6204.44.00",
    "6204.49.00", "6204.51.00", "6204.52.00", "6204.53.00", "6204.59.00", "6204.61.00",
    "6204.62.00", "6204.63.00", "6204.69.00", "6205.20.00", "6205.30.00", "6205.90.10",
    "6205.90.90", "6206.10.00", "6206.20.00", "6206.30.00", "6206.40.00", "6206.90.00",
    "6207.11.00", "6207.19.00", "6207.21.00", "6207.22.00", "6207.29.00", "6207.91.00",
    "6207.99.10", "6207.99.90", "6208.11.00", "6208.19.00", "6208.21.00", "6208.22.00",
    "6208.29.00", "6208.91.00", "6208.92.00", "6208.99.00", "6209.20.00", "6209.30.00",
    "6209.90.10", "6209.90.90", "6210.10.00", "6210.20.00", "6210.30.00", "6210.40.00",
    "6210.50.00", "6211.11.00", "6211.12.00", "6211.20.00", "6211.32.00", "6211.33.00",
    "6211.39.10", "6211.39.90", "6211.41.00", "6211.42.00", "6211.43.00", "6211.49.00",
    "6212.10.00", "6212.20.00", "6212.30.00", "6212.90.00", "6213.20.00", "6213.90.10",
    "6213.90.90", "6214.10.00", "6214.20.00", "6214.30.00", "6214.40.00", "6214.90.10",
    "6214.90.90", "6215.10.00", "6215.20.00", "6215.90.00", "6216.00.00", "6217.10.00",
    "6217.90.00", "6301.10.00", "6301.20.00", "6301.30.00", "6301.40.00", "6301.90.00",
    "6302.10.00", "6302.21.00", "6302.22.00", "6302.29.00", "6302.31.00", "6302.32.00",
    "6302.39.00", "6302.40.00", "6302.51.00", "6302.53.00", "6302.59.10", "6302.59.90",
    "6302.60.00", "6302.91.00", "6302.93.00", "6302.99.10", "6302.99.90", "6303.12.00",
    "6303.19.10", "6303.19.90", "6303.91.00", "6303.92.00", "6303.99.00", "6304.11.00",
    "6304.19.10", "6304.19.90", "6304.91.00", "6304.92.00", "6304.93.00", "6304.99.00",
    "6305.10.00", "6305.20.00", "6305.32.00", "6305.33.10", "6305.33.90", "6305.39.00",
    "6305.90.00", "6306.12.00", "6306.19.10", "6306.19.90", "6306.22.00", "6306.29.10",
    "6306.29.90", "6306.30.10", "6306.30.90", "6306.40.10", "6306.40.90", "6306.91.00",
    "6306.99.00", "6307.10.00", "6307.20.00", "6307.90.10", "6307.90.20", "6307.90.90",
    "6308.00.00", "6309.00.10", "6309.00.90", "6310.10.00", "6310.90.00", "6401.10.00",
    "6401.91.00", "6401.92.00", "6401.99.00", "6402.12.00", "6402.19.00", "6402.20.00",
    "6402.30.00", "6402.91.00", "6402.99.00", "6403.12.00", "6403.19.00", "6403.20.00",
    "6403.30.00", "6403.40.00", "6403.51.00", "6403.59.00", "6403.91.00", "6403.99.00",
    "6404.11.00", "6404.19.00", "6404.20.00", "6405.10.10", "6405.10.20", "6405.10.90",
    "6405.20.00", "6405.90.00",
};

// A percentage as a decimal number with a point; a text form with a decimal
// comma has it replaced.
QString Decimal(const QVariant& valor) {
    // The word NULL goes into the statement without apostrophes, so the database reads it as a
    // missing value and not as text.
    if (!valor.isValid())
        return QStringLiteral("NULL");
    bool numero = false;
    const double d = valor.toDouble(&numero);
    // Text is kept out of this branch even when it converts, so it keeps the digits it was written
    // with. The C locale gives a point whatever the user's regional settings, and 15 significant
    // digits hide binary rounding noise: 7.125 stays 7.125, and a stored 0.30000000000000004
    // becomes 0.3.
    if (valor.typeId() != QMetaType::QString && numero)
        return QLocale::c().toString(d, 'g', 15);
    // Reached by text and by values that do not convert to a number. For example, " 7,5 " becomes
    // 7.5; a comma left in place would split the value in two inside the SELECT list.
    QString texto = valor.toString().trimmed();
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    return texto;
}

QString Entero(const QVariant& valor) {
    if (!valor.isValid())
        return QStringLiteral("NULL");
    bool numero = false;
    const qlonglong n = valor.toLongLong(&numero);
    // Text that is not a whole number falls back to the decimal form: "12" gives 12, while "3,0"
    // fails the integer conversion and gives 3.0.
    return numero ? QString::number(n) : Decimal(valor);
}

} // namespace

void CargaNomenclatura::agrega076DjcpPosteriormente() {
    QStringList sentencias;
    // One update per code, without a condition on [002], so all suffixes of the code are marked.
    // The codes are constants without apostrophes, so they are quoted directly in the template.
    for (const char* codigo : kCodigosDjcp)
        sentencias << QStringLiteral("update ncm set [076] = 'D' where [001] = '%1'")
                          .arg(QLatin1String(codigo));
    // Sending stops at the first failure. As the list is ascending, the codes below the failing
    // one have been sent and those from it upwards have not.
    EnviarInformando(QStringLiteral("agrega076DjcpPosteriormente"), sentencias);
}

// An empty code table leaves NCM_ImpuestoPais as it was. The longest prefixes
// come first and a position already entered is skipped, so each position gets
// the values of the longest prefix that matches it; the rest the default.
// DISTINCT in every step: where PA could not be created a position may stand
// twice in NCM, and it still gets one row.
void CargaNomenclatura::agregaPosicionesImpuestoPais() {
    Leyenda(QStringLiteral("Posiciones de ImpuestoPais ..."));
    try {
        std::unique_ptr<IConjuntoRegistros> rs;
        // The grouping folds identical rows into one. The same prefix with different values stays
        // as separate rows, and the first one read takes the positions, since the later ones find
        // them already entered.
        Conexion().setSql(
            QStringLiteral("Select NCM,Porcentaje,CodOBS From CODIGOS_IP group by "
                           "NCM,PORCENTAJE,CODOBS order by max(len(ncm)) desc , ncm"));
        // This check must stay ahead of RehacerTabla, which drops the old table: with no codes to
        // read, the method leaves before anything is destroyed.
        if (!Conexion().crearrs(rs))
            return;
        // The 15 characters of NCM fit a full position: 10 of code, a dot, 3 of suffix and the
        // check character. NOT NULL on NCM also matters to the NOT IN tests below, because a
        // single NULL in the subquery would make them match no row. RehacerTabla reports nothing,
        // so a table it could not create shows up as an error of the first insert.
        RehacerTabla(QStringLiteral("NCM_ImpuestoPais"),
                     QStringLiteral("NCM varchar(15) NOT NULL, Porcentaje float NOT NULL, CodOBS "
                                    "int NOT NULL"),
                     QStringLiteral("IX_NCMIMPUESTOPAIS"), false);
        // With prefixes 8471.30 and 8471, the longer runs first and takes 8471.30.12.000A; the
        // shorter then skips that position through NOT IN and takes only the other positions under
        // 8471. Reversing the order would give them all the values of the short prefix.
        while (!rs->Fin()) {
            const QVariant prefijo = rs->Valor(QStringLiteral("NCM"));
            // A missing prefix begins no position.
            if (prefijo.isValid())
                Enviar(QStringLiteral("INSERT INTO NCM_ImpuestoPais (NCM,Porcentaje,CodOBS) "
                                      "SELECT DISTINCT POSICION_ARANCELARIA, %1, %2 FROM NCM WHERE "
                                      "POSICION_ARANCELARIA LIKE %3 AND POSICION_ARANCELARIA NOT "
                                      "IN (SELECT NCM FROM NCM_ImpuestoPais)")
                           .arg(Decimal(rs->Valor(QStringLiteral("Porcentaje"))),
                                Entero(rs->Valor(QStringLiteral("CodOBS"))),
                                EnComillas(prefijo.toString() + QLatin1Char('%'))));
            // Stays outside the condition: a row with no prefix must still be stepped over, or the
            // loop would never end.
            rs->Siguiente();
        }
        // Must come after the loop. Run earlier, it would enter every position with 7.125 and 0,
        // and the prefix inserts would then find nothing left to add.
        Enviar(QStringLiteral("Insert into NCM_ImpuestoPais (NCM,Porcentaje,CodOBS) Select "
                              "DISTINCT POSICION_ARANCELARIA , 7.125 Porcentaje ,0 CodOBS from "
                              "NCM where "
                              "POSICION_ARANCELARIA not in (select NCM from NCM_ImpuestoPais)"));
    } catch (const ErrorSistema& e) {
        // The error ends here, so a caller cannot tell failure from success. Nothing in this
        // method undoes the rebuild or the inserts sent before the failure.
        InformarError(e, QStringLiteral("agregaPosicionesImpuestoPais"));
    }
}

void CargaNomenclatura::escribirLinea(const QString& texto) {
    // Checked before the first write, so a missing component raises the error with nothing
    // written.
    if (!m_deps.manejo)
        throw Errores::SinObjeto();
    // Text and line end are two separate writes; if the first raises an error, the line end is not
    // written.
    m_deps.manejo->Escribir(texto);
    m_deps.manejo->Escribir(QStringLiteral("\r\n"));
}

// Errors ignored: afterwards the table is to exist, new and empty, on whatever
// server refuses some of these forms.
void CargaNomenclatura::RehacerTabla(const QString& tabla, const QString& columnas,
                                     const QString& indice, bool indiceUnico) {
    // The trailing space belongs to the word, so the index statements read correctly with or
    // without it.
    const QString unico = indiceUnico ? QStringLiteral("UNIQUE ") : QString();
    // Fails harmlessly on a first run, when there is no table to drop.
    EnviarIgnorando(QStringLiteral("DROP TABLE ") + tabla);
    // False has two causes that the code cannot tell apart here: the server does not accept this
    // form, or the old table survived the drop. The later steps cover both.
    const bool creada =
        EnviarIgnorando(QStringLiteral("CREATE TABLE [dbo].[%1](%2)").arg(tabla, columnas));
    EnviarIgnorando(QStringLiteral("CREATE %1CLUSTERED INDEX [%2] on [dbo].[%3] (NCM ASC)")
                        .arg(unico, indice, tabla));
    // Matters only when the drop was refused, since a table just created is already empty. The
    // flag records whether a surviving table has been cleared.
    const bool vaciada = EnviarIgnorando(QStringLiteral("TRUNCATE TABLE ") + tabla);
    // No schema dbo here (Access, the embedded engine): the plain forms.
    bool creadaSinEsquema = false;
    // If the old table is still there, this plain CREATE fails as well, both flags stay false, and
    // the DELETE at the end runs unless the truncation worked. If only the bracketed dbo form was
    // refused, the plain form creates the table and no DELETE is needed.
    if (!creada) {
        creadaSinEsquema =
            EnviarIgnorando(QStringLiteral("CREATE TABLE %1 (%2)").arg(tabla, columnas));
        // The index is added only to a table created by the plain form, and without CLUSTERED.
        if (creadaSinEsquema)
            EnviarIgnorando(
                QStringLiteral("CREATE %1INDEX %2 ON %3 (NCM ASC)").arg(unico, indice, tabla));
    }
    // The table survived its drop and could not be truncated.
    if (!creada && !creadaSinEsquema && !vaciada)
        EnviarIgnorando(QStringLiteral("DELETE FROM ") + tabla);
}
