/*
 * Cuts fixed-width lines into fields by the widths held in catalogue rows, and reads those widths.
 * AnchosDeFilas takes whole numbers that fit an int and AnchosDeRegistro only 1 to AnchoMaximo;
 * both return a list whose entry 0 is a placeholder, so n + 1 entries make n pieces. CortarLinea
 * works on UTF-16 and CortarLineaUtf8 on raw bytes, and both leave their pieces as views into a
 * buffer the caller owns and must keep unchanged. CortarPorFilas instead builds a quoted list
 * while it walks the rows. Walking moves the result set's current row, so each walk begins with
 * MoverPrimero.
 */
#include "structures/Estructuras.h"

#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "structures/FilasDeArchivo.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Estructuras {

namespace {

// A width as a 32-bit integer. A whole number is accepted however the catalogue
// stores it (integer, real such as 14.0, or text); anything else fails.
int Ancho(const QVariant& valor) {
    // An invalid QVariant stands for Null here and gets its own error, before its empty text could
    // be reported as a type mismatch.
    if (!valor.isValid())
        throw Errores::UsoNoValidoDeNull();
    bool ok = false;
    const double ancho = valor.toString().trimmed().toDouble(&ok);
    // "14.0" has floor 14 and passes; "14.5" has floor 14, which differs, and fails, as do empty
    // text and infinity.
    if (!ok || !std::isfinite(ancho) || std::floor(ancho) != ancho)
        throw Errores::TipoIncompatible(QStringLiteral(": Caracteres = ") + valor.toString());
    // The range is tested on the double because converting an out-of-range double to int is
    // undefined behaviour.
    if (ancho < std::numeric_limits<int>::min() || ancho > std::numeric_limits<int>::max())
        throw Errores::Desbordamiento();
    return int(ancho);
}

QString Recortado(const QString& trozo, qint64 inicio, Recorte recorte) {
    // The test is on the position, not the field number: after a first width of 0 the second field
    // also starts at 1 and is kept untrimmed too.
    if (recorte == Recorte::PrimerCampoConservado && inicio == 1)
        return trozo;
    return Texto::Recortar(trozo);
}

} // namespace

QString ConsultaRegistro(int registro) {
    return QStringLiteral("select * from files where id = %1 order by orden").arg(registro);
}

QString SustituirApostrofes(const QString& linea) {
    if (!linea.contains(QLatin1Char('\'')))
        return linea; // shared, not copied
    QString r = linea;
    // One UTF-16 unit replaces one unit, so the positions of all later fields stay the same and
    // the line can be cut after the replacement.
    r.replace(QLatin1Char('\''), QChar(0x00B4));
    return r;
}

QString Trozo(const QString& linea, qint64 inicio, int ancho) {
    // A start past the end gives an empty piece rather than an error, so short lines yield empty
    // trailing fields. With "ABCDE", start 4 and width 10, mid stops at the end and gives "DE".
    if (inicio < 1 || ancho <= 0 || inicio > linea.size())
        return QString();
    return linea.mid(inicio - 1, ancho);
}

void AgregarValor(QString& lista, const QString& valor) {
    // The list is empty only before its first value: even an empty value leaves two quotes behind,
    // so the next one gets its comma. The value is added as it is, which is why CortarPorFilas
    // replaces the apostrophes of the line beforehand.
    lista += lista.isEmpty() ? QStringLiteral("'") : QStringLiteral(",'");
    lista += valor;
    lista += QLatin1Char('\'');
}

void CortarLinea(const QString& linea, const QVector<int>& anchos, Recorte recorte, QString& texto,
                 QVector<QStringView>& piezas) {
    // This has to come before any piece is taken, because the pieces point into texto and not into
    // linea.
    texto = SustituirApostrofes(linea);
    // One pass over the line: each piece is a view of it.
    const QStringView v(texto);
    // An empty width list would otherwise ask for a size of -1.
    piezas.resize(anchos.isEmpty() ? 0 : anchos.size() - 1);
    qint64 inicio = 1;
    for (int k = 1; k < anchos.size(); ++k) {
        const int ancho = anchos.at(k);
        QStringView pieza;
        // A negative width can move inicio below 1, hence the lower bound. The minimum ends a
        // field at the end of the line: with 12 units and widths 10 and 5, the second field starts
        // at 11 and gets min(5, 12 - 10) = 2 units.
        if (inicio >= 1 && ancho > 0 && inicio <= v.size())
            pieza = v.mid(inicio - 1, std::min<qsizetype>(ancho, v.size() - (inicio - 1)));
        if (recorte != Recorte::PrimerCampoConservado || inicio != 1)
            pieza = Texto::RecortarVista(pieza);
        piezas[k - 1] = pieza;
        // The position advances by the declared width, not by the length of the trimmed or
        // shortened piece; otherwise every later field would shift.
        inicio += ancho;
    }
}

namespace {

// True when the bytes are UTF-8 of characters of one UTF-16 unit each (none
// above U+FFFF): such a line is cut by characters on its bytes.
bool Utf8DeUnidades(QByteArrayView bytes) {
    // Lead bytes from 0xF0 up start four-byte sequences, whose characters take two UTF-16 units.
    // Widths count units, so counting such a character once would put the following fields out of
    // place.
    return Texto::EsUtf8(bytes) && std::none_of(bytes.begin(), bytes.end(), [](char c) {
               return static_cast<unsigned char>(c) >= 0xF0;
           });
}

// The general road: the line decoded, cut as UTF-16, written as UTF-8. A mark
// U+FEFF that starts a line after the first is a character, as the file's
// decoder reads it.
void CortarPorUtf16(QByteArrayView linea, bool utf8, const QVector<int>& anchos, Recorte recorte,
                    QByteArray& texto, QVector<QByteArrayView>& piezas) {
    // The views in vistas point into cortado, so it must live until the last piece has been
    // written.
    QString cortado;
    QVector<QStringView> vistas;
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                           QStringDecoder::Flag::Stateless);
    CortarLinea(utf8 ? decodificador.decode(linea) : Texto::DesdeAnsi(linea), anchos, recorte,
                cortado, vistas);
    // Three bytes per unit is the upper bound: a character of one unit needs at most 3 bytes, and
    // a surrogate pair needs 4 for its two units.
    qsizetype largo = 1;
    for (QStringView v : vistas)
        largo += v.size() * 3;
    // The buffer only grows, so its room serves later lines. Growing may move it, so this must
    // happen before data() is taken and before the first view is made.
    if (texto.size() < largo)
        texto.resize(largo);
    char* escrito = texto.data();
    piezas.resize(vistas.size());
    for (int k = 0; k < vistas.size(); ++k) {
        char* desde = escrito;
        // The pieces lie one after another without separators; each one's length comes from how
        // far the write pointer moved.
        escrito = Texto::EscribirUtf8(escrito, vistas.at(k));
        piezas[k] = QByteArrayView(desde, escrito - desde);
    }
}

} // namespace

// Takes one of three ways. Windows-1252 and ASCII lines are cut by counting bytes, UTF-8 lines
// whose characters each take one UTF-16 unit by counting lead bytes, and everything else goes
// through CortarPorUtf16. The first two cut, trim and encode in a single pass over the line.
void CortarLineaUtf8(QByteArrayView linea, bool utf8, const QVector<int>& anchos, Recorte recorte,
                     QByteArray& texto, QVector<QByteArrayView>& piezas) {
    // Plain ASCII is the same in both encodings, one byte one character.
    const bool ascii = utf8 && Texto::EsAscii(linea);
    if (utf8 && !ascii && !Utf8DeUnidades(linea))
        return CortarPorUtf16(linea, utf8, anchos, recorte, texto, piezas);
    const bool porBytes = !utf8 || ascii;
    // The loop below only moves forward, so zero or negative widths are left to CortarLinea, which
    // keeps a numeric position. With all widths at least 1, field 1 is also the only one at
    // position 1, and the test on k below agrees with CortarLinea's test on inicio.
    for (int k = 1; k < anchos.size(); ++k)
        if (anchos.at(k) < 1)
            return CortarPorUtf16(linea, utf8, anchos, recorte, texto, piezas);
    // Each byte of the line becomes at most 3 (the apostrophe 2).
    const qsizetype largo = linea.size() * 3 + 1;
    // The room is reserved for the worst case up front, because the loop writes without bounds
    // checks and earlier pieces would dangle if the buffer moved midway.
    if (texto.size() < largo)
        texto.resize(largo);
    const Texto::Utf8DeAnsi& ansi = Texto::TablaUtf8DeAnsi();
    const auto* p = reinterpret_cast<const unsigned char*>(linea.data());
    const auto* const fin = p + linea.size();
    char* escrito = texto.data();
    piezas.resize(anchos.isEmpty() ? 0 : anchos.size() - 1);
    QByteArrayView* pieza = piezas.data();
    for (int k = 1; k < anchos.size(); ++k) {
        const int ancho = anchos.at(k);
        const unsigned char* desde = p;
        if (porBytes) {
            // Once p reaches the end it stays there, so the remaining fields come out empty.
            p += std::min<qsizetype>(ancho, fin - p);
        } else {
            // One character per lead byte.
            for (int n = 0; n < ancho && p < fin; ++n) {
                // The lead byte is taken first, then its continuation bytes (10xxxxxx). For C3 B1
                // 41 42 ("ñAB") and a width of 2, p moves three bytes, past "ñA".
                ++p;
                while (p < fin && (*p & 0xC0) == 0x80)
                    ++p;
            }
        }
        const unsigned char* hasta = p;
        if (recorte != Recorte::PrimerCampoConservado || k != 1) {
            // Comparing single bytes is enough in UTF-8 too, since every byte of a multi-byte
            // sequence is 0x80 or higher and none can look like a space or an apostrophe.
            while (desde < hasta && *desde == ' ')
                ++desde;
            while (hasta > desde && hasta[-1] == ' ')
                --hasta;
        }
        char* inicio = escrito;
        for (const unsigned char* c = desde; c < hasta; ++c) {
            if (*c == '\'') {
                // The acute accent, U+00B4.
                *escrito++ = char(0xC2);
                *escrito++ = char(0xB4);
            } else if (*c < 0x80 || !porBytes) {
                *escrito++ = char(*c);
            } else {
                // A Windows-1252 byte from 0x80 up is replaced by its UTF-8 sequence from the
                // table, whose length varies by character.
                for (int i = 0; i < ansi.largo[*c]; ++i)
                    *escrito++ = ansi.bytes[*c][i];
            }
        }
        *pieza++ = QByteArrayView(inicio, escrito - inicio);
    }
}

qsizetype UnidadesUtf16(QByteArrayView utf8) {
    qsizetype unidades = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // Each byte that is not a continuation byte counts one unit, and a four-byte lead counts
        // one more for the second surrogate. C3 B1 gives 1; F0 9F 98 80 gives 2.
        unidades += ((b & 0xC0) != 0x80) + (b >= 0xF0);
    }
    return unidades;
}

QString CortarPorFilas(const QString& linea, ConjuntoLocal& filas, Recorte recorte,
                       Pantalla* pantalla, int limite) {
    const QString texto = SustituirApostrofes(linea);
    QString lista;
    qint64 inicio = 1;
    int campos = 0;
    filas.MoverPrimero();
    // The counter is touched only when limite is above 0. With limite 2 the test sees 0, 1 and
    // then 2, so two rows are used.
    while (!filas.Fin() && (limite <= 0 || campos++ < limite)) {
        const QVariant caracteres = filas.Valor(QStringLiteral("Caracteres"));
        AgregarValor(lista, Recortado(Trozo(texto, inicio, Ancho(caracteres)), inicio, recorte));
        // The position must advance before MoverSiguiente, while the row of the field just cut is
        // still the current one.
        inicio += Ancho(filas.Valor(QStringLiteral("Caracteres")));
        filas.MoverSiguiente();
        if (pantalla)
            pantalla->Ceder();
    }
    return lista;
}

QVector<int> AnchosDeFilas(ConjuntoLocal& filas, int limite) {
    QVector<int> anchos(1, 0);
    int campos = 0;
    filas.MoverPrimero();
    while (!filas.Fin() && (limite <= 0 || campos++ < limite)) {
        anchos << Ancho(filas.Valor(QStringLiteral("Caracteres")));
        filas.MoverSiguiente();
    }
    return anchos;
}

long CargarArchivo(ClassFile& archivo, ClassBase& sesion, ConjuntoLocal& filas, Recorte recorte,
                   int limite, const QString& insercion, Pantalla& pantalla,
                   const std::function<void(long)>& trasLinea) {
    // A file without lines cuts nothing, and so reads no width.
    if (archivo.FindeArchivo())
        return 0;
    const QVector<int> anchos = AnchosDeFilas(filas, limite);
    FilasDeArchivo::EnSesion destino(sesion, insercion, [&trasLinea](qint64 linea) {
        if (trasLinea)
            trasLinea(long(linea));
    });
    // The list holds one entry more than there are fields, so 76 entries mean 75 yields a line. On
    // Windows long has 32 bits, which bounds the count returned.
    return long(FilasDeArchivo::Alimentar(archivo, FilasDeArchivo::PorAnchos(anchos, recorte),
                                          destino, pantalla, int(anchos.size()) - 1));
}

QVector<int> AnchosDeRegistro(ConjuntoLocal& filas, int registro, Pantalla* pantalla) {
    QVector<int> anchos(1, 0);
    filas.MoverPrimero();
    while (!filas.Fin()) {
        const QVariant valor = filas.Valor(QStringLiteral("Caracteres"));
        bool ok = false;
        const double ancho = valor.toString().trimmed().toDouble(&ok);
        if (!valor.isValid() || !ok || !std::isfinite(ancho) || std::floor(ancho) != ancho ||
            ancho < 1 || ancho > AnchoMaximo) {
            // A column absent from the result set gives empty text, so building the description
            // does not fail over it and hide the real error.
            const auto columna = [&](const char* nombre) {
                return filas.Columnas().contains(QLatin1String(nombre), Qt::CaseInsensitive)
                           ? filas.Valor(QLatin1String(nombre)).toString()
                           : QString();
            };
            // With the placeholder and two accepted widths the list has 3 entries, which is the
            // 1-based number of the field at fault.
            throw CatalogoInvalido(
                QStringLiteral("el campo %1 del registro %2 (orden %3, %4) tiene Caracteres = "
                               "%5; debe ser un número entero de 1 a %6")
                    .arg(anchos.size())
                    .arg(registro)
                    .arg(columna("orden"), columna("nombrecolumna"),
                         valor.isValid() ? valor.toString() : QStringLiteral("Null"))
                    .arg(AnchoMaximo));
        }
        anchos << int(ancho);
        filas.MoverSiguiente();
        if (pantalla)
            pantalla->Ceder();
    }
    return anchos;
}

Medidas MedidasRegistro(ConjuntoLocal& filas) {
    Medidas medidas;
    if (!filas.Abierto() || filas.Filas() == 0)
        return medidas;
    filas.MoverPrimero();
    // Only the first row can set primerCampo; if its width is unusable the value stays 0 and no
    // later row takes its place.
    for (bool primero = true; !filas.Fin(); primero = false) {
        bool ok = false;
        const double ancho =
            filas.Valor(QStringLiteral("Caracteres")).toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(ancho) && std::floor(ancho) == ancho && ancho >= 1) {
            // Capping before the conversion keeps it defined for huge numbers: 3000000000 counts
            // as 2147483647, and the sum is kept in 64 bits.
            const qint64 valido = qint64(std::min(ancho, double(std::numeric_limits<int>::max())));
            medidas.total += valido;
            if (primero)
                medidas.primerCampo = valido;
        }
        filas.MoverSiguiente();
    }
    return medidas;
}

void leeAnchosNcm(ClassBase& sesion, Pantalla& pantalla, QVector<int>& AnchosNcm) {
    // If opening or reading raises, the caller is left with two zeros instead of the widths of an
    // earlier call.
    AnchosNcm = QVector<int>(2, 0);
    std::unique_ptr<ConjuntoLocal> filas;
    sesion.AbrirRS(filas, ConsultaRegistro(1), 1, 0);
    // A failed opening leaves the result set closed: moving in it fails, and
    // that failure goes to the caller.
    if (!filas)
        filas = std::make_unique<ConjuntoLocal>();
    AnchosNcm = AnchosDeRegistro(*filas, 1, &pantalla);
    // Entry 1 exists even when no width was read, with the value 0.
    if (AnchosNcm.size() < 2)
        AnchosNcm.resize(2);
}

} // namespace Estructuras
