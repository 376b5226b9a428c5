/*
 * Overwrites chosen columns of single ncm rows with fixed SQL updates, after the load has filled
 * the table. Corregir calls cambiaIvaAlNcm and its two siblings first and anulaTasasAlNcm last,
 * once the special positions are entered. The siblings hand constant statement lists to
 * EnviarInformando, while the rate corrections build their SQL from a position text and send it
 * through Enviar. An update whose code is not in ncm changes no row and counts as a success.
 */
#include "nomenclature/CargaNomenclatura.h"

#include <QStringList>

// Values of single positions that the program overrides after every load.

namespace {

// A statement without [002] reaches every suffix of its code; the others touch only the suffixes
// they name. No row is picked by two statements, so their order does not affect the result. Keep
// it so when adding one: for 8473.30.99, suffixes 910 and 100 get '3' while 990 gets '1'.
const QStringList kIva = {
    "update ncm set [048] = '3' where [001] = '8473.30.99' and [002] = '910'",
    "update ncm set [048] = '3' where [001] = '8523.40.22'",
    "update ncm set [048] = '2' where [001] = '2711.12.90'",
    "update ncm set [048] = '3' where [001] = '4902.90.00' and [002] = '990'",
    "update ncm set [048] = '3' where [001] = '4902.90.00' and [002] = '920'",
    "update ncm set [048] = '3' where [001] = '8473.30.99' and [002] = '100'",
    "update ncm set [048] = '1' where [001] = '8473.30.99' and [002] = '990'",
    "update ncm set [048] = '3' where [001] = '9016.00.10' and [002] = '100'",
    "update ncm set [048] = '3' where [001] = '9016.00.10' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '9016.00.90' and [002] = '100'",
    "update ncm set [048] = '3' where [001] = '9018.90.40' and [002] = '100'",
    "update ncm set [048] = '1' where [001] = '9406.00.99' and [002] = '900'",
    "update ncm set [048] = '2' where [001] = '1515.90.90' and [002] = '990'",
    "update ncm set [048] = '3' where [001] = '1905.90.90' and [002] = '690'",
    "update ncm set [048] = '3' where [001] = '6911.10.90' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '7609.00.00' and [002] = '000'",
    "update ncm set [048] = '3' where [001] = '8205.59.00' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '8413.91.00'",
    "update ncm set [048] = '3' where [001] = '8421.29.90' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '8523.29.19' and [002] in "
    "('211','212','213','221','222','223','224','225')",
    "update ncm set [048] = '3' where [001] = '8523.29.33' and [002] in ('219')",
    "update ncm set [048] = '3' where [001] = '8523.40.21' and [002] = '100'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '300'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '221'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '222'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '225'",
    "update ncm set [048] = '3' where [001] = '8523.51.00'",
    "update ncm set [048] = '3' where [001] = '8524.31.00'",
    "update ncm set [048] = '3' where [001] = '9701.10.00' and [002] = '190'",
    "update ncm set [048] = '2' where [001] = '8523.49.90' and [002] = '300'",
    "update ncm set [048] = '2' where [001] = '8523.51.90' and [002] = '900'",
    "update ncm set [048] = '0' where [001] = '4901.99.00' and [002] = '990'",
    "update ncm set [048] = '1' where [001] = '8421.21.00' and [002] = '900'",
};

const QStringList kUnidadEstadistica = {
    "update ncm set [012] = '07' where [001] = '8507.80.00' and [002] = '000'",
    "update ncm set [012] = '01' where [001] = '9504.50.00'",
};

// Neither statement names a suffix, so all rows of both codes change.
const QStringList kUnidadDerechoEspecifico = {
    "update ncm set [020] = '' where [001] = '5903.20.00'",
    "update ncm set [020] = '' where [001] = '6214.40.00'",
};

} // namespace

// Each stops at its first failing statement, shows it and returns; the
// statements sent before stay applied.

void CargaNomenclatura::cambiaIvaAlNcm() {
    // The first argument is the procedure name that the error message carries, so it must follow a
    // renaming of the method.
    EnviarInformando(QStringLiteral("cambiaIvaAlNcm"), kIva);
}

void CargaNomenclatura::cambiaUnidadEstadisticaAlNcm() {
    EnviarInformando(QStringLiteral("cambiaUnidadEstadisticaAlNcm"), kUnidadEstadistica);
}

void CargaNomenclatura::cambiaUnidadDelDerechoEspecífico() {
    EnviarInformando(QStringLiteral("cambiaUnidadDelDerechoEspecífico"), kUnidadDerechoEspecifico);
}

// The rows of the code and suffix of the position, whatever their check
// character. Errors pass on.
void CargaNomenclatura::anulaTasasDePosicion(const QString& posicion) {
    // Positions have the form code, dot, suffix, check character. For 9027.90.99.200U, left(10)
    // gives 9027.90.99, the dot at index 10 is skipped, mid(11, 3) gives 200, and the U at index
    // 14 is left out.
    const QString codigo = posicion.left(10);
    const QString sufijo = posicion.mid(11, 3);
    // Both values go in through one arg call, so a percent sign inside the first is not taken for
    // a place marker. EnComillas adds the apostrophes, which is why %1 and %2 stand bare.
    Enviar(QStringLiteral("update ncm set [015] = '00.00', [016] = '00.00', [021] = '00.00', "
                          "[048] = '0' where [001] = %1 and [002] = %2")
               .arg(EnComillas(codigo), EnComillas(sufijo)));
}

// Errors pass on: a failure of the first position leaves the second untouched.
void CargaNomenclatura::anulaTasasAlNcm() {
    // Two calls, because each update covers a single suffix of the code.
    anulaTasasDePosicion(QStringLiteral("9027.90.99.200U"));
    anulaTasasDePosicion(QStringLiteral("9027.90.99.100N"));
}
