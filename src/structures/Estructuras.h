#pragma once

#include <QString>
#include <QVector>

#include <functional>

class ClassBase;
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
QString Trozo(const QString& linea, int inicio, int ancho);

// Appends 'valor' (or ,'valor') to a values list.
void AgregarValor(QString& lista, const QString& valor);

// Cuts by a width list (entry 0 unused; entries 1..n the widths).
QString CortarPorAnchos(const QString& linea, const QVector<int>& anchos, Recorte recorte);

// Receives each field right after it is cut: its number k (from 1) and its
// value as it enters the list.
using AlCortarCampo = std::function<void(int k, const QString& pieza)>;

// The same cutting, telling each field to a caller that derives values of its
// own from the fields (the nomenclature load: tariff position, date display).
QString CortarPorAnchos(const QString& linea, const QVector<int>& anchos, Recorte recorte,
                        const AlCortarCampo& alCortar);

// Cuts row by row over a record's catalogue rows: goes back to the first row
// and walks them, each row's Caracteres the width of the next field; with a
// limite above 0, at most that many rows. Yields once after each field when a
// screen is given. Errors of the result set (no rows, a width that is not a
// whole number) pass on as ErrorSistema.
QString CortarPorFilas(const QString& linea, ConjuntoLocal& filas, Recorte recorte,
                       Pantalla* pantalla = nullptr, int limite = 0);

// The local tables ncm and aux hold [001] to [075]: their inserts take the
// first this many fields of record 1, which has more for the full load.
constexpr int CamposLocalesNcm = 75;

// Reads the widths of record 1 from files into AnchosNcm, on the shared session
// the caller opened; yields after each row. Failures pass on as ErrorSistema.
void leeAnchosNcm(ClassBase& sesion, Pantalla& pantalla, QVector<int>& AnchosNcm);

} // namespace Estructuras
