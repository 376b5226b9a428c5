#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Deterministic sample input: nomenclature lines of record 1 (83 fields, 587
// characters) and suffix lines of record 2 (14, 4, 13, 135), in Windows-1252
// with CR LF line ends. The same seed always gives the same bytes.
namespace Generador {

// Widths of record 1 as the catalogue holds them.
QVector<int> AnchosNomenclatura();
QVector<int> AnchosSufijos();

struct OpcionesNcm {
    int lineas = 1000;
    quint32 semilla = 1;
    QString fecha = QStringLiteral("01/12/2026"); // field 64, dd/mm/yyyy
    // Start with the positions the fixed corrections name (9027.90.99.200U, ...).
    bool posicionesConocidas = true;
};

// The fields of one nomenclature line, unpadded (83 entries).
QStringList CamposNcm(int indice, const OpcionesNcm& opciones);
// One line: the fields padded (or cut) to their widths.
QString Alinear(const QStringList& campos, const QVector<int>& anchos);

QStringList LineasNcm(const OpcionesNcm& opciones);
QStringList LineasSufijos(int lineas, quint32 semilla);

// Lines joined with CR LF after each, as Windows-1252 bytes.
QByteArray Archivo(const QStringList& lineas);

} // namespace Generador
