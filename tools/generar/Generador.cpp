/*
 * Builds fixed-width sample records from nothing but a seed and a line number. LineasNcm and
 * LineasSufijos loop over the line numbers; each line gets its own Azar and a Posicion, either
 * taken from a table or computed from an index. Alinear then fits the fields to a list of widths,
 * and Archivo turns the finished lines into bytes. The fields of a line draw from one stream of
 * numbers, so the order of the draws is part of the output.
 */
#include "Generador.h"

#include "services/Texto.h"

#include <QSet>

namespace Generador {

namespace {

// A small fixed PRNG (not std::mt19937 distributions, whose results differ
// between standard libraries).
class Azar {
public:
    // The multiplier is odd, so modulo 2^32 two different seeds never start from the same state.
    explicit Azar(quint32 semilla) : m_estado(semilla * 2654435761u + 0x9E3779B9u) {}
    // An xorshift step on 32 unsigned bits. The shifts and their order fix the whole sequence, so
    // changing one changes the output for a given seed.
    quint32 Siguiente() {
        m_estado ^= m_estado << 13;
        m_estado ^= m_estado >> 17;
        m_estado ^= m_estado << 5;
        return m_estado;
    }
    // Gives 0 to n - 1; n must be above zero because it is the divisor.
    int Hasta(int n) { return int(Siguiente() % quint32(n)); }
    template <typename T> const T& Elegir(const QVector<T>& v) { return v.at(Hasta(v.size())); }

private:
    quint32 m_estado;
};

// Elegir picks by position modulo the size, so adding, removing or reordering words changes the
// descriptions an existing seed gives.
const QVector<QString>& Palabras() {
    static const QVector<QString> v = {
        QStringLiteral("máquinas"),     QStringLiteral("aparatos"),   QStringLiteral("partes"),
        QStringLiteral("eléctricos"),   QStringLiteral("de acero"),   QStringLiteral("para uso"),
        QStringLiteral("médico"),       QStringLiteral("cañerías"),   QStringLiteral("tejidos"),
        QStringLiteral("de algodón"),   QStringLiteral("los demás"),  QStringLiteral("pingüinos"),
        QStringLiteral("\"premium\""),  QStringLiteral("d'origine"),  QStringLiteral("núcleos"),
        QStringLiteral("accesorios"),   QStringLiteral("con motor"),  QStringLiteral("óptica"),
        QStringLiteral("según norma"),  QStringLiteral("O'Higgins"),  QStringLiteral("fibras"),
        QStringLiteral("de vidrio"),    QStringLiteral("niños"),      QStringLiteral("€ 50"),
    };
    return v;
}

// palabras must be at least 1, since s[0] needs a character to write to. An opening quote mark or
// euro sign has no upper case and stays as it is.
QString Descripcion(Azar& azar, int palabras) {
    QStringList partes;
    for (int i = 0; i < palabras; ++i)
        partes << azar.Elegir(Palabras());
    QString s = partes.join(QLatin1Char(' '));
    s[0] = s.at(0).toUpper();
    return s;
}

QString Tasa(Azar& azar) {
    static const QVector<QString> v = {QStringLiteral("00.00"), QStringLiteral("02.00"),
                                       QStringLiteral("10.00"), QStringLiteral("14.00"),
                                       QStringLiteral("20.00"), QStringLiteral("35.00")};
    return azar.Elegir(v);
}

struct Posicion {
    QString codigo;
    QString sufijo;
    QString digito;
};

// Positions the fixed corrections and special positions refer to.
const QVector<Posicion>& Conocidas() {
    // A code can appear more than once, as 8473.30.99 does with three suffixes, so only code and
    // suffix together tell the entries apart.
    static const QVector<Posicion> v = {
        {QStringLiteral("9027.90.99"), QStringLiteral("200"), QStringLiteral("U")},
        {QStringLiteral("9027.90.99"), QStringLiteral("100"), QStringLiteral("N")},
        {QStringLiteral("4901.99.00"), QStringLiteral("990"), QStringLiteral("K")},
        {QStringLiteral("8473.30.99"), QStringLiteral("910"), QStringLiteral("A")},
        {QStringLiteral("8473.30.99"), QStringLiteral("100"), QStringLiteral("B")},
        {QStringLiteral("8473.30.99"), QStringLiteral("990"), QStringLiteral("C")},
        {QStringLiteral("8523.40.22"), QStringLiteral("000"), QStringLiteral("D")},
        {QStringLiteral("9504.50.00"), QStringLiteral("000"), QStringLiteral("E")},
        {QStringLiteral("8507.80.00"), QStringLiteral("000"), QStringLiteral("F")},
        {QStringLiteral("5903.20.00"), QStringLiteral("100"), QStringLiteral("G")},
        {QStringLiteral("6214.40.00"), QStringLiteral("000"), QStringLiteral("H")},
    };
    return v;
}

Posicion PosicionGenerada(int indice) {
    // Distinct codes by construction: the index spreads over chapters 01..97; the
    // last group never starts with 0, 2 or 9, so no code of Conocidas() comes again.
    const int capitulo = 1 + (indice / 900) % 97;
    // Each divisor is the product of the moduli already used: 9, 90, 900, 87300, 611100. Codes
    // therefore repeat only after 6111000 indices, and changing one modulus means changing the
    // divisors that follow. Index 1000 gives chapter 02, heading 02, then 1 and 1, then 1 and 0:
    // 0202.11.10, with suffix 000 and letter M.
    const int partida = 1 + (indice / 90) % 10;
    const int sub = (indice / 9) % 10;
    const int item = indice % 9;
    const QString codigo = QStringLiteral("%1%2.%3%4.%5%6")
                               .arg(capitulo, 2, 10, QLatin1Char('0'))
                               .arg(partida, 2, 10, QLatin1Char('0'))
                               .arg(sub)
                               .arg(item)
                               .arg(1 + (indice / 87300) % 7)
                               .arg((indice / 611100) % 10);
    const QString sufijo =
        QStringLiteral("%1").arg((indice * 7) % 1000, 3, 10, QLatin1Char('0'));
    const QString digito = QString(QChar(u'A' + indice % 26));
    return {codigo, sufijo, digito};
}

} // namespace

// The position in this list, counted from 1, is the field number that the switch in CamposNcm
// uses. A width inserted here moves every later field away from its case: the 2 is field 12, the 3
// is field 20 and the 10 is field 64.
QVector<int> AnchosNomenclatura() {
    QVector<int> w = {10, 3, 1, 250};
    for (int i = 0; i < 7; ++i)
        w << 5;
    w << 2;
    for (int i = 0; i < 7; ++i)
        w << 5;
    w << 3 << 5;
    for (int i = 0; i < 18; ++i)
        w << 5;
    w << 1 << 1;
    for (int i = 0; i < 7; ++i)
        w << 5;
    w << 1;
    for (int i = 0; i < 14; ++i)
        w << 5;
    w << 10;
    for (int i = 0; i < 4; ++i)
        w << 5;
    w << 1;
    for (int i = 0; i < 14; ++i)
        w << 1;
    return w;
}

// The first width leaves no slack: a 10-character code, a point, two suffix digits and the
// optional leading blank make exactly 14.
QVector<int> AnchosSufijos() { return {14, 4, 13, 135}; }

QStringList CamposNcm(int indice, const OpcionesNcm& opciones) {
    // Seeding by line number makes a line independent of those before it, so asking for more lines
    // leaves the earlier ones unchanged.
    Azar azar(opciones.semilla * 100003u + quint32(indice));
    const int conocidas = opciones.posicionesConocidas ? Conocidas().size() : 0;
    const Posicion p = indice < conocidas ? Conocidas().at(indice) : PosicionGenerada(indice);
    const QVector<int> anchos = AnchosNomenclatura();
    QStringList campos;
    for (int k = 1; k <= anchos.size(); ++k) {
        QString v;
        switch (k) {
        case 1: v = p.codigo; break;
        case 2: v = p.sufijo; break;
        case 3: v = p.digito; break;
        // The word count, 2 to 7, is drawn before the words. An extra draw here would change the
        // random fields after it in the same line.
        case 4: v = Descripcion(azar, 2 + azar.Hasta(6)); break;
        case 12: v = QStringLiteral("%1").arg(1 + azar.Hasta(20), 2, 10, QLatin1Char('0')); break;
        case 15:
        case 16:
        case 21: v = Tasa(azar); break;
        case 20: v = azar.Hasta(4) == 0 ? QStringLiteral("KG") : QString(); break;
        case 40: v = azar.Hasta(10) == 0 ? QStringLiteral("*") : QString(); break;
        case 41: v = azar.Hasta(12) == 0 ? QStringLiteral("*") : QString(); break;
        case 49: v = QString::number(azar.Hasta(4)); break;
        case 64: v = opciones.fecha; break;
        default:
            // One-character fields become S about one time in three, otherwise N. The rest are 5
            // wide, the exact length of a Tasa value, and about a third stay blank.
            if (anchos.at(k - 1) == 1)
                v = azar.Hasta(3) == 0 ? QStringLiteral("S") : QStringLiteral("N");
            else
                v = azar.Hasta(3) == 0 ? QString() : Tasa(azar);
        }
        campos << v;
    }
    return campos;
}

// The widths drive the loop: missing fields become blanks, surplus ones are ignored and long ones
// are cut, so the columns never shift. KG in a width of 3 becomes KG and one blank.
QString Alinear(const QStringList& campos, const QVector<int>& anchos) {
    QString linea;
    for (int k = 0; k < anchos.size(); ++k) {
        const QString v = k < campos.size() ? campos.at(k) : QString();
        linea += v.left(anchos.at(k)).leftJustified(anchos.at(k), QLatin1Char(' '));
    }
    return linea;
}

QStringList LineasNcm(const OpcionesNcm& opciones) {
    const QVector<int> anchos = AnchosNomenclatura();
    QStringList lineas;
    lineas.reserve(opciones.lineas);
    for (int i = 0; i < opciones.lineas; ++i)
        lineas << Alinear(CamposNcm(i, opciones), anchos);
    return lineas;
}

QStringList LineasSufijos(int lineas, quint32 semilla) {
    static const QVector<QString> normas = {QStringLiteral("RES.123/2019"),
                                            QStringLiteral("DEC.45/2020"),
                                            QStringLiteral("RG 3.456"), QString()};
    const QVector<int> anchos = AnchosSufijos();
    QStringList resultado;
    resultado.reserve(lineas);
    for (int i = 0; i < lineas; ++i) {
        Azar azar(semilla * 7919u + quint32(i));
        const Posicion p = PosicionGenerada(i / 3);
        // SIM is the code and suffix; some lines keep blanks inside the field.
        const QString sim = (i % 5 == 0 ? QStringLiteral(" ") : QString()) + p.codigo +
                            QLatin1Char('.') + p.sufijo.left(2);
        const QString sufijo = QStringLiteral("%1%2")
                                   .arg(QChar(u'A' + i % 26))
                                   .arg(i % 100, 2, 10, QLatin1Char('0'));
        // A braced list is evaluated from left to right, so the norm is always drawn before the
        // description.
        QStringList campos = {sim, sufijo, azar.Elegir(normas), Descripcion(azar, 3 + azar.Hasta(8))};
        resultado << Alinear(campos, anchos);
    }
    return resultado;
}

// Windows-1252 uses one byte per character, so the widths counted in characters hold in bytes too:
// a 587-character line takes 589 with its CR LF.
QByteArray Archivo(const QStringList& lineas) {
    QByteArray bytes;
    for (const QString& l : lineas) {
        bytes += Texto::HaciaAnsi(l);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace Generador
