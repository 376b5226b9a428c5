/*
 * Covers command-line options from three sides: how an argument list is read against a table of
 * known options, how the usage text is laid out, and what two installed programs print for --help.
 * The reading cases go through one parameterized test that compares the error first and the
 * contents only when the reading is valid. The last test starts real processes, so it needs both
 * programs in the folder that CARPETA_INSTALADA names.
 */
#include "services/Opciones.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The value names also fix how many words an option takes: --par uses up the next two, and both
// names appear in the error when one is short. The help texts are empty because the reading test
// prints no usage.
const QVector<Opciones::Opcion> Tabla = {
    {QStringLiteral("--consola"), {}, QString()},
    {QStringLiteral("--par"), {QStringLiteral("ARCHIVO"), QStringLiteral("CARPETA")}, QString()},
    {QStringLiteral("-NcmMode=1"), {}, QString()},
};

// Rejected cases leave consola false and valoresPar empty; the test returns before it looks at
// them.
struct CasoLectura {
    // Ends up in the test's name, so it must be unique in the list and hold only letters, digits
    // or underscores.
    const char* nombre;
    QStringList argumentos;
    const char* error; // empty: accepted
    bool consola;
    QStringList valoresPar;
};

// GoogleTest finds this through the namespace of its argument, so a failure shows the command line
// instead of the bytes of the struct.
void PrintTo(const CasoLectura& c, std::ostream* os) {
    *os << c.argumentos.join(QLatin1Char(' ')).toStdString();
}

class LeerOpciones : public testing::TestWithParam<CasoLectura> {};

TEST_P(LeerOpciones, RechazaLoQueNoConoceYTomaLosValores) {
    const CasoLectura& c = GetParam();
    const Opciones::Lectura l = Opciones::Leer(Tabla, c.argumentos);
    EXPECT_EQ(l.Error(), QString::fromUtf8(c.error));
    if (!l.Valida())
        return;
    EXPECT_EQ(l.Tiene(QStringLiteral("--consola")), c.consola);
    EXPECT_EQ(l.Valores(QStringLiteral("--par")), c.valoresPar);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LeerOpciones,
    testing::Values(
        CasoLectura{"Vacia", {}, "", false, {}},
        // Words without "--" are the program's own business (-NcmMode=1 anywhere).
        CasoLectura{
            "PalabrasAjenas", {"/x-NcmMode=10", "--consola", "-ncmmode=1", "libre"}, "", true, {}},
        CasoLectura{"Desconocida", {"--nada"}, "opción desconocida: --nada", false, {}},
        CasoLectura{
            "OtraLetra", {"--consola", "--Consola"}, "opción desconocida: --Consola", false, {}},
        CasoLectura{"DosGuiones", {"--"}, "opción desconocida: --", false, {}},
        CasoLectura{"ConIgual", {"--consola=1"}, "opción desconocida: --consola=1", false, {}},
        CasoLectura{
            "FaltanValores", {"--par", "a.txt"}, "--par necesita ARCHIVO CARPETA", false, {}},
        // Values are taken as they come, even one that looks like an option.
        CasoLectura{
            "ValoresTalCual", {"--par", "a.txt", "--consola"}, "", false, {"a.txt", "--consola"}},
        CasoLectura{"ValoresYMas", {"--par", "a", "b", "--consola"}, "", true, {"a", "b"}}),
    [](const testing::TestParamInfo<CasoLectura>& info) { return info.param.nombre; });

} // namespace

// A long help is cut at blanks to fit an 80-column terminal, its further lines
// under its first; nothing of it is lost.
TEST(UsoOpciones, LaAyudaLargaCabeEnOchentaColumnas) {
    const QString larga = QStringLiteral(
        "cada sentencia de las cargas se confirma sola, sin una transacción por carga (quien "
        "lea NCM o SUFIDOS durante la carga las ve a medio llenar)");
    const QString uso = Opciones::Uso(QStringLiteral("prog"), QStringLiteral("Hace algo."),
                                      {{QStringLiteral("--por-sentencia"), {}, larga},
                                       {QStringLiteral("--par"),
                                        {QStringLiteral("FILE"), QStringLiteral("OUTDIR")},
                                        QStringLiteral("corta")}},
                                      QString());
    const QStringList lineas = uso.split(QLatin1Char('\n'));
    for (const QString& linea : lineas)
        EXPECT_LE(linea.size(), 79) << linea.toStdString();
    qsizetype primera = 0;
    while (primera < lineas.size() && !lineas.at(primera).startsWith(QStringLiteral("  --por-")))
        ++primera;
    ASSERT_LT(primera, lineas.size()) << uso.toStdString();
    const qsizetype columna = lineas.at(primera).indexOf(QStringLiteral("cada"));
    // The widest left part sets the column for both options: "  --par FILE OUTDIR  " takes 21,
    // while "  --por-sentencia  " would need only 19.
    EXPECT_EQ(columna, QStringLiteral("  --par FILE OUTDIR  ").size());
    QStringList partes{lineas.at(primera).mid(columna)};
    // A further line starts with 21 blanks; the --par line has only two and ends the loop.
    for (qsizetype i = primera + 1; lineas.at(i).startsWith(QString(columna, QLatin1Char(' ')));
         ++i)
        partes << lineas.at(i).mid(columna);
    EXPECT_GT(partes.size(), 1);
    // Holds only if each cut took out exactly one blank.
    EXPECT_EQ(partes.join(QLatin1Char(' ')), larga);
    EXPECT_TRUE(uso.contains(QStringLiteral("\n  --par FILE OUTDIR  corta\n")));
}

// Each installed program's own usage, as --help prints it, fits an 80-column
// terminal: the description and the closing part are wrapped by hand.
TEST(UsoOpciones, LaAyudaDeCadaProgramaCabeEnOchentaColumnas) {
    for (const char* programa : {"tariffload", "dbpatch"}) {
        SCOPED_TRACE(programa);
        QProcess proceso;
        proceso.start(QStringLiteral(CARPETA_INSTALADA "/") + QString::fromLatin1(programa),
                      {QStringLiteral("--help")});
        // Also false when the program could not be started; the ASSERT then ends the test without
        // trying the next program.
        ASSERT_TRUE(proceso.waitForFinished(30000));
        EXPECT_EQ(proceso.exitCode(), 0);
        // Decoded before measuring, so that an accented letter counts as one column however many
        // bytes it takes.
        const QString uso = QString::fromLocal8Bit(proceso.readAllStandardOutput());
        EXPECT_TRUE(uso.startsWith(QStringLiteral("Uso: ") + QString::fromLatin1(programa)))
            << uso.toStdString();
        for (const QString& linea : uso.split(QLatin1Char('\n')))
            EXPECT_LE(linea.size(), 79) << linea.toStdString();
    }
}
