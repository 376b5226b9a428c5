// The structure catalogue and the line cutting, on the folder's structure
// database.
#include "support/CarpetaPrueba.h"
#include "support/PantallaGrabadora.h"

#include "Generador.h"
#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"
#include "structures/Estructuras.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Estructuras::Recorte;

// A program folder and a session opened on its structure database, after
// the statements given have changed the catalogue.
struct Catalogo {
    CarpetaPrueba carpeta;
    PantallaGrabadora pantalla;
    // Declared after pantalla because it binds to it by reference: members are built in
    // declaration order and destroyed in reverse, so the screen outlives the session.
    ClassBase sesion{pantalla};

    explicit Catalogo(const QString& cambios = QString()) {
        const QString ruta = carpeta.Ruta(QStringLiteral("db/estruc_files.mdb"));
        // The changes go in before the session opens the database, so the session reads the
        // altered catalogue from its first query. An empty string leaves the catalogue as
        // generated.
        if (!cambios.isEmpty())
            BaseSqlite::Abrir(ruta)->EjecutarTexto(cambios);
        sesion.PathBaseD(ruta);
        // EXPECT and not ASSERT, since the fatal form returns from the function and cannot be used
        // in a constructor. A failed opening is reported and the test goes on.
        EXPECT_TRUE(sesion.AbrirBase());
    }
    // The session fills the pointer through a reference, so callers test both the pointer and
    // Abierto() before reading rows.
    std::unique_ptr<ConjuntoLocal> Registro(int id) {
        std::unique_ptr<ConjuntoLocal> rs;
        sesion.AbrirRS(rs, Estructuras::ConsultaRegistro(id));
        return rs;
    }
};

// The row of a line as the values list of its statement: each piece in
// apostrophes, separated by commas.
QString Lista(const QString& linea, const QVector<int>& anchos, Recorte recorte) {
    // The pieces are views into this string, so it has to live until each one has been copied by
    // toString below.
    QString texto;
    QVector<QStringView> piezas;
    Estructuras::CortarLinea(linea, anchos, recorte, texto, piezas);
    QStringList valores;
    for (QStringView pieza : piezas)
        valores << QLatin1Char('\'') + pieza.toString() + QLatin1Char('\'');
    return valores.join(QLatin1Char(','));
}

} // namespace

TEST(CorteDeLinea, PorListaDeAnchos) {
    // Index 0 is a filler and the widths start at 1, so four entries give three pieces: characters
    // 1-4, 5-7 and 8-12. Of "abcdefghijklmnop" the last four letters fall outside and are dropped,
    // while a short line still gives three values, the missing ones empty.
    const QVector<int> anchos = {0, 4, 3, 5};
    const struct {
        const char* linea;
        const char* todos;
        const char* primero;
    } casos[] = {
        {"  ab xy z   ", "'ab','xy','z'", "'  ab','xy','z'"},
        {"O'Hi'g'ins", "'O´Hi','´g´','ins'", "'O´Hi','´g´','ins'"},
        {"ab", "'ab','',''", "'ab','',''"},
        {"", "'','',''", "'','',''"},
        {"abcdefghijklmnop", "'abcd','efg','hijkl'", "'abcd','efg','hijkl'"},
        {"1234567", "'1234','567',''", "'1234','567',''"},
        // Only spaces are trimmed; other blanks stay.
        {"\tab  c\t", "'\tab','c\t',''", "'\tab ','c\t',''"},
    };
    for (const auto& caso : casos) {
        const QString linea = QString::fromUtf8(caso.linea);
        SCOPED_TRACE(caso.linea);
        EXPECT_EQ(Lista(linea, anchos, Recorte::TodosRecortados), QString::fromUtf8(caso.todos));
        EXPECT_EQ(Lista(linea, anchos, Recorte::PrimerCampoConservado),
                  QString::fromUtf8(caso.primero));
    }
}

// Widths whose sum passes the 32-bit range: the start position must not wrap
// round to a place inside the line (a 32-bit sum is undefined behaviour, which
// the sanitizer build reports).
TEST(CorteDeLinea, AnchosQueSumadosDesbordanUnEntero) {
    // The fields start at 0, 2147483647, 4294967294 and 4294967297. Cut to 32 bits the last start
    // would be 1 and the field would wrongly read "bcdef" instead of being empty. The first width
    // also passes the line's end and has to stop there.
    const int maximo = std::numeric_limits<int>::max();
    EXPECT_EQ(
        Lista(QStringLiteral("abcdefgh"), {0, maximo, maximo, 3, 5}, Recorte::TodosRecortados),
        QStringLiteral("'abcdefgh','','',''"));
}

TEST(CorteDeLinea, CadaCampoEsUnaVistaDeLaLineaYaSustituida) {
    QString texto;
    QVector<QStringView> piezas;
    // The widths 3, 1 and 4 cut " 12", " " and "'b c", which trim to "12", nothing and "´b c".
    Estructuras::CortarLinea(QStringLiteral(" 12 'b c"), {0, 3, 1, 4}, Recorte::TodosRecortados,
                             texto, piezas);
    // The text keeps its spaces: trimming narrows the views and does not edit the line. Only the
    // apostrophe changes, one character for one, so the positions of the fields do not move.
    EXPECT_EQ(texto, QStringLiteral(" 12 ´b c"));
    QStringList vistos;
    for (int k = 0; k < piezas.size(); ++k) {
        vistos << QStringLiteral("%1=%2").arg(k + 1).arg(piezas.at(k));
        // An empty piece is left out because nothing is required of where its pointer lies; the
        // others must lie wholly inside texto.
        if (!piezas.at(k).isEmpty()) {
            EXPECT_GE(piezas.at(k).data(), texto.constData());
            EXPECT_LE(piezas.at(k).data() + piezas.at(k).size(), texto.constData() + texto.size());
        }
    }
    EXPECT_EQ(vistos, QStringList({QStringLiteral("1=12"), QStringLiteral("2="),
                                   QStringLiteral("3=´b c")}));
}

// The cutting of a line's bytes straight into UTF-8 gives, field by field, the
// UTF-8 form of what the cutting of the decoded line gives (a half of a pair
// as "?", as the engine receives it); one buffer serves every line.
TEST(CorteDeLinea, EnBytesDaLoMismoQueElTextoDecodificado) {
    QByteArray todos; // every byte but the line ends, between spaces
    // The counter is an int because a one-byte type could never reach 256 and the loop would not
    // end. Starting at 1 leaves out the zero byte: 255 values less the two line ends make 253.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            todos += char(b);
    // Some literals are split after a hex escape because the escape takes in each hex digit that
    // follows: "\xBFab" would be read as one escape, not as a byte and two letters.
    const struct {
        const char* nombre;
        QByteArray linea;
        bool utf8;
    } casos[] = {
        {"Windows-1252, los 253 bytes", "  " + todos + "  ", false},
        {"Windows-1252, apóstrofes y acentos", "  O'Hi\xE9'g \x80  d'  \xB4x", false},
        {"Windows-1252, corta", " a", false},
        {"vacía", "", false},
        {"UTF-8, solo ASCII", " ab  'c  d  e fg hijklmnopq", true},
        {"UTF-8, dos y tres bytes", " ñandú 'é' \xE2\x82\xAC€  caña  niño ", true},
        // A pair of UTF-16 units cut in two, and bytes that are no UTF-8.
        {"UTF-8, fuera del plano básico",
         "\xF0\x9F\x98\x80"
         "abc\xF0\x9F\x98\x80 d'e",
         true},
        {"UTF-8, no válido", "ab\xFF\xC3 c\xE2\x82 \xED\xA0\x80x", true},
        {"UTF-8, cortado al final", "ab c\xE2\x82", true},
        // A mark that starts a line after the first is a character.
        {"UTF-8, marca",
         "\xEF\xBB\xBF"
         "ab",
         true},
        {"UTF-8, marca y fuera del plano",
         "\xEF\xBB\xBF"
         "ab\xF0\x9F\x98\x80",
         true},
    };
    // The widths add up to 363, more than the longest line (253 bytes and 4 spaces). The first
    // width of 1 is what splits a leading surrogate pair: one half ends field 1 and the other
    // starts field 2.
    const QVector<int> anchos = {0, 1, 3, 2, 5, 4, 1, 7, 40, 100, 200};
    QByteArray texto;
    QVector<QByteArrayView> piezas;
    // The second round starts with the buffers as the last case left them, so anything carried
    // over from an earlier line would show as a difference.
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (const auto& caso : casos)
            for (Recorte recorte : {Recorte::TodosRecortados, Recorte::PrimerCampoConservado}) {
                SCOPED_TRACE(caso.nombre);
                QString cortado;
                QVector<QStringView> vistas;
                // ConvertInitialBom keeps a leading mark as a character that takes up one
                // position, instead of dropping it. Stateless makes a sequence cut off at the end
                // of the line be decoded at once, not held back for a next call.
                QStringDecoder decodificador(QStringDecoder::Utf8,
                                             QStringDecoder::Flag::ConvertInitialBom |
                                                 QStringDecoder::Flag::Stateless);
                Estructuras::CortarLinea(caso.utf8 ? decodificador.decode(caso.linea)
                                                   : Texto::DesdeAnsi(caso.linea),
                                         anchos, recorte, cortado, vistas);
                QByteArrayList esperado;
                for (QStringView v : vistas) {
                    // Three bytes for each UTF-16 unit are enough: a single unit needs at most
                    // three, and a pair needs four for its two units. EscribirUtf8 returns the end
                    // of what it wrote, which gives the length to cut to.
                    QByteArray b(v.size() * 3, Qt::Uninitialized);
                    b.truncate(Texto::EscribirUtf8(b.data(), v) - b.data());
                    esperado << b;
                }
                Estructuras::CortarLineaUtf8(caso.linea, caso.utf8, anchos, recorte, texto, piezas);
                QByteArrayList obtenido;
                for (QByteArrayView p : piezas)
                    obtenido << p.toByteArray();
                EXPECT_EQ(obtenido, esperado);
                // The length in UTF-16 units has to be recoverable from the UTF-8 piece, also
                // where a half pair became "?", which counts as one unit. The cast gives qMin two
                // arguments of the same type.
                for (int k = 0; k < qMin(3, int(piezas.size())); ++k)
                    EXPECT_EQ(Estructuras::UnidadesUtf16(piezas.at(k)), vistas.at(k).size());
            }
    // Fixed bytes are expected here, so this check does not lean on CortarLinea. The first four
    // bytes "  O'" give "O´", and the rest gives "Hié" with its spaces trimmed.
    Estructuras::CortarLineaUtf8("  O'Hi\xE9  ", false, {0, 4, 20}, Recorte::TodosRecortados, texto,
                                 piezas);
    EXPECT_EQ(piezas.at(0), QByteArrayView("O\xC2\xB4"));
    EXPECT_EQ(piezas.at(1), QByteArrayView("Hi\xC3\xA9"));
}

TEST(CorteDeLinea, FilaPorFilaSobreElRegistroDeSufijos) {
    Catalogo c;
    auto rs = c.Registro(2);
    ASSERT_TRUE(rs && rs->Abierto());
    const QString linea =
        Generador::Alinear({QStringLiteral(" 0101.22.10.0"), QStringLiteral("A01"),
                            QStringLiteral("RES.1/20"), QStringLiteral("Cables \"de 'acero'\"")},
                           Generador::AnchosSufijos());
    // The first field is 14 wide, so " 0101.22.10.0" carries one padding space behind it, which
    // only the conserving mode keeps. Double quotes pass unchanged; apostrophes alone are
    // replaced.
    const struct {
        QString linea;
        Recorte recorte;
        QString valores;
    } casos[] = {
        {linea, Recorte::PrimerCampoConservado,
         QStringLiteral("' 0101.22.10.0 ','A01','RES.1/20','Cables \"de ´acero´\"'")},
        {linea, Recorte::TodosRecortados,
         QStringLiteral("'0101.22.10.0','A01','RES.1/20','Cables \"de ´acero´\"'")},
        // 18 characters: two fields and two empty values.
        {QStringLiteral("0101.22.10.0  A01 "), Recorte::PrimerCampoConservado,
         QStringLiteral("'0101.22.10.0  ','A01','',''")},
    };
    for (const auto& caso : casos) {
        // The same rows serve every line: the cutting goes back to the first.
        c.pantalla.Limpiar();
        EXPECT_EQ(Estructuras::CortarPorFilas(caso.linea, *rs, caso.recorte, &c.pantalla),
                  caso.valores);
        // One for each of the record's four rows, also for the short line whose last two fields
        // are empty.
        EXPECT_EQ(c.pantalla.Cesiones(), 4);
    }
    // Without the screen argument the same cut must work and leave the screen untouched.
    c.pantalla.Limpiar();
    Estructuras::CortarPorFilas(linea, *rs, Recorte::TodosRecortados);
    EXPECT_EQ(c.pantalla.Cesiones(), 0);
}

TEST(CorteDeLinea, FilaPorFilaFallaSinFilasOConAnchoNoEntero) {
    // Record 9 has no rows, which gives 3021; a width that is text or has a fraction gives 13.
    const struct {
        const char* cambios;
        int id;
        long numero;
    } casos[] = {
        {"", 9, 3021},
        {"UPDATE files SET Caracteres = 'x' WHERE id = 2 AND orden = 2", 2, 13},
        {"UPDATE files SET Caracteres = 2.5 WHERE id = 2 AND orden = 3", 2, 13},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cambios);
        Catalogo c(QString::fromLatin1(caso.cambios));
        auto rs = c.Registro(caso.id);
        // The set opens even when it has no rows, so the error expected below comes from the
        // cutting and not from the query.
        ASSERT_TRUE(rs && rs->Abierto());
        try {
            Estructuras::CortarPorFilas(QStringLiteral("linea"), *rs,
                                        Recorte::PrimerCampoConservado);
            ADD_FAILURE() << "no error";
        } catch (const ErrorSistema& e) {
            EXPECT_EQ(e.Numero(), caso.numero);
        }
    }
}

TEST(AnchosNcm, LeeElRegistroUnoDeFiles) {
    // Emptying filesP first shows that the widths are read from files alone.
    Catalogo c(QStringLiteral("DELETE FROM filesP"));
    // Starts longer than the result and full of sevens, so a read that only overwrote the front
    // would leave a tail behind.
    QVector<int> anchos(120, 7);
    Estructuras::leeAnchosNcm(c.sesion, c.pantalla, anchos);
    EXPECT_EQ(anchos, QVector<int>{0} + Generador::AnchosNomenclatura());
    EXPECT_EQ(c.pantalla.Cesiones(), 83);
    EXPECT_TRUE(c.pantalla.Mensajes().isEmpty());
}

TEST(AnchosNcm, UnaSegundaLecturaGuardaSoloSusAnchos) {
    Catalogo c;
    QVector<int> anchos;
    Estructuras::leeAnchosNcm(c.sesion, c.pantalla, anchos);
    ASSERT_EQ(anchos.size(), 84);
    // Three rows of record 1 remain, so the second read must shrink the vector from 84 entries to
    // 4: the filler and the widths 10, 3 and 1.
    BaseSqlite::Abrir(c.carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))
        ->EjecutarTexto(QStringLiteral("DELETE FROM files WHERE id = 1 AND orden > 3"));
    Estructuras::leeAnchosNcm(c.sesion, c.pantalla, anchos);
    EXPECT_EQ(anchos, QVector<int>({0, 10, 3, 1}));
}

// A catalogue that keeps its widths as reals (or as text) reads the same
// whole numbers.
TEST(AnchosNcm, AnchosEnterosGuardadosComoRealOTexto) {
    for (const char* tipo : {"REAL", "TEXT"}) {
        SCOPED_TRACE(tipo);
        // The copy goes by column position, so f2 has to declare its columns in the order of
        // files. The column type makes SQLite store a width of 10 as 10.0 or as '10'.
        Catalogo c(QStringLiteral("CREATE TABLE f2 (id INTEGER, orden INTEGER, Caracteres %1, "
                                  "nombrecolumna TEXT); INSERT INTO f2 SELECT * FROM files; "
                                  "DROP TABLE files; ALTER TABLE f2 RENAME TO files;")
                       .arg(QLatin1String(tipo)));
        QVector<int> anchos;
        Estructuras::leeAnchosNcm(c.sesion, c.pantalla, anchos);
        EXPECT_EQ(anchos, QVector<int>{0} + Generador::AnchosNomenclatura());
    }
}

TEST(AnchosNcm, LosFallosPasanAlLlamador) {
    // Widths that are fractional, null, zero or beyond a 32-bit integer all give 13. The NULL case
    // rebuilds the table first because CREATE TABLE AS copies no constraints. With the table gone
    // the session posts one message before the error 3704 arrives.
    const struct {
        const char* cambios;
        long numero;
        int mensajes; // of the session, before the error
    } casos[] = {
        {"DELETE FROM files WHERE id = 1", 3021, 0},
        {"UPDATE files SET Caracteres = 2.5 WHERE id = 1 AND orden = 7", 13, 0},
        {"CREATE TABLE f2 AS SELECT * FROM files; DROP TABLE files; ALTER TABLE f2 RENAME TO "
         "files; UPDATE files SET Caracteres = NULL WHERE id = 1 AND orden = 7",
         13, 0},
        {"DROP TABLE files", 3704, 1},
        {"UPDATE files SET Caracteres = 1e10 WHERE id = 1 AND orden = 7", 13, 0},
        {"UPDATE files SET Caracteres = 0 WHERE id = 1 AND orden = 7", 13, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cambios);
        Catalogo c(QString::fromLatin1(caso.cambios));
        QVector<int> anchos(50, 1);
        try {
            Estructuras::leeAnchosNcm(c.sesion, c.pantalla, anchos);
            ADD_FAILURE() << "no error";
        } catch (const ErrorSistema& e) {
            EXPECT_EQ(e.Numero(), caso.numero);
        }
        EXPECT_EQ(c.pantalla.Mensajes().size(), caso.mensajes);
        // When no row could be read the vector comes back as two zeros, not with the 50 ones it
        // held. For an error at the seventh row its content is not checked.
        if (caso.numero == 3021 || caso.numero == 3704) {
            EXPECT_EQ(anchos, QVector<int>({0, 0}));
        }
    }
}
