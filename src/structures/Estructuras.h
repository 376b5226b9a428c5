#pragma once

#include "services/ErrorSistema.h"

#include <QString>
#include <QStringView>
#include <QVector>

#include <functional>

class ClassBase;
class ClassFile;
class ConjuntoLocal;
class Pantalla;

// The structure catalogue and the one rule by which every loader cuts a
// fixed-width line into the quoted values list of an insert statement.
namespace Estructuras {

enum class Recorte {
    PrimerCampoConservado, // the field at position 1 kept as cut; later fields trimmed
    TodosRecortados,       // every field trimmed
};

// "select * from files where id = N order by orden"
QString ConsultaRegistro(int registro);

// Every apostrophe becomes the acute accent, so no value can end its literal.
QString SustituirApostrofes(const QString& linea);

// The piece of a line at a 1-based start position, at most ancho characters.
// The position is 64-bit: widths summed over a record cannot overflow it.
QString Trozo(const QString& linea, qint64 inicio, int ancho);

// Appends 'valor' (or ,'valor') to a values list.
void AgregarValor(QString& lista, const QString& valor);

// Cuts by a width list (entry 0 unused; entries 1..n the widths): the line
// with its apostrophes replaced goes into texto, and field k, as it enters a
// row, into piezas[k - 1] as a view of texto (valid while texto is unchanged).
void CortarLinea(const QString& linea, const QVector<int>& anchos, Recorte recorte, QString& texto,
                 QVector<QStringView>& piezas);

// The same cutting on the bytes of a line as its file holds them (utf8: a
// UTF-8 file, else Windows-1252), straight into UTF-8: field k goes into
// piezas[k - 1] as a view of texto, the UTF-8 form of what CortarLinea gives
// for the decoded line (a lone surrogate of a pair cut in two becomes "?", as
// the engine receives it; a line that is no UTF-8 decoded on its own, each bad
// sequence U+FFFD). Texto keeps its room from one line to the next.
void CortarLineaUtf8(QByteArrayView linea, bool utf8, const QVector<int>& anchos, Recorte recorte,
                     QByteArray& texto, QVector<QByteArrayView>& piezas);

// The UTF-16 units of a UTF-8 text: what QString::size() gives for it.
qsizetype UnidadesUtf16(QByteArrayView utf8);

// Cuts row by row over a record's catalogue rows: goes back to the first row
// and walks them, each row's Caracteres the width of the next field; with a
// limite above 0, at most that many rows. Yields once after each field when a
// screen is given. Errors of the result set (no rows, a width that is not a
// whole number) pass on as ErrorSistema.
QString CortarPorFilas(const QString& linea, ConjuntoLocal& filas, Recorte recorte,
                       Pantalla* pantalla = nullptr, int limite = 0);

// The widths CortarPorFilas cuts by, each row's Caracteres read once: the same
// rows (with a limite above 0, at most that many) and the same errors, raised
// here instead of at the first line. Entry 0 unused, as CortarLinea takes them.
QVector<int> AnchosDeFilas(ConjuntoLocal& filas, int limite = 0);

// The local tables' filling: each line of the open archivo, up to its end or
// its first empty line, cut as CortarPorFilas cuts it and inserted as
// sesion.Ejecutar(insercion + values + ")") would insert it (its failure
// reported by the session, the next line following), the values handed over
// without that text. The lines are read and cut ahead on a thread of their
// own. Yields after every field, as the cutting row by row does; trasLinea
// (when given) gets the count after every line, and the screen its progress.
// Returns the lines read; reading errors and FinPrograma pass on.
long CargarArchivo(ClassFile& archivo, ClassBase& sesion, ConjuntoLocal& filas, Recorte recorte,
                   int limite, const QString& insercion, Pantalla& pantalla,
                   const std::function<void(long)>& trasLinea = nullptr);

// The local tables ncm and aux hold [001] to [075]: their inserts take the
// first this many fields of record 1, which has more for the full load.
constexpr int CamposLocalesNcm = 75;

// The widest field a full load accepts, in characters.
constexpr int AnchoMaximo = 10000;

// A catalogue row a full load cannot cut by; the description names the record,
// the field, its orden and column name and the value found.
class CatalogoInvalido : public ErrorSistema {
public:
    explicit CatalogoInvalido(const QString& descripcion)
        : ErrorSistema(NumeroError::TipoIncompatible, descripcion, QStringLiteral("estruc_files")) {
    }
};

// The widths of a record's rows (entry 0 unused), from the first row, each
// parsed once: a whole number from 1 to AnchoMaximo, however the catalogue
// stores it; anything else raises CatalogoInvalido. Failures of the result set
// itself (no rows to move to) pass on as ErrorSistema. Yields after each row
// when a screen is given.
QVector<int> AnchosDeRegistro(ConjuntoLocal& filas, int registro, Pantalla* pantalla = nullptr);

// The width of a line of a record from its catalogue rows, and of its first
// field: of the widths that are positive whole numbers (the cutting reports
// the others); 0 when the result set has no rows.
struct Medidas {
    qint64 total = 0;
    qint64 primerCampo = 0;
};
Medidas MedidasRegistro(ConjuntoLocal& filas);

// Reads the widths of record 1 from files into AnchosNcm, on the shared session
// the caller opened; yields after each row. Failures pass on as ErrorSistema
// (a width a load cannot cut by as CatalogoInvalido).
void leeAnchosNcm(ClassBase& sesion, Pantalla& pantalla, QVector<int>& AnchosNcm);

} // namespace Estructuras
