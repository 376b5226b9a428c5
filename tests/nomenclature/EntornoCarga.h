#pragma once

#include "support/CarpetaPrueba.h"
#include "support/ConexionGrabadora.h"
#include "support/PantallaGrabadora.h"

#include "Generador.h"
#include "services/Global.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// A program folder with its structure database and datos/ncm.txt, the real
// broker over the folder's components, and a nomenclature load on the
// recording screen. SQL Server: the statements go to a recording connection
// (the broker only forms the date literals). Access: the embedded main
// database behind the broker's own connection.
struct EntornoCarga {
    enum class Base { SqlServer, Access };

    CarpetaPrueba carpeta;
    PantallaGrabadora pantalla;
    Global global;
    std::shared_ptr<ConexionGrabadora> grabadora; // SQL Server only

    explicit EntornoCarga(Base base, const QString& tipo = QString());

    // Writes lines (CR LF after each) to a file below the program folder and
    // returns its path.
    QString Archivo(const QStringList& lineas,
                    const QString& relativa = QStringLiteral("datos/ncm.txt"));
    // The path of datos/ncm.txt written from generated lines.
    QString ArchivoGenerado(int lineas);
    void FechaDeArchivo(const QString& relativa, const QDateTime& fecha);

    void Cargar(const QString& origen);

    // Main database (Access variant).
    void Ejecutar(const QString& sql) { carpeta.EjecutarEnBase(sql); }
    QStringList Filas(const QString& sql) { return carpeta.Consultar(sql); }
    QString Valor(const QString& sql);
    // Structure database of the folder.
    void EjecutarEnEstructura(const QString& sql);
};

// One nomenclature line from its 83 fields, padded to the catalogue widths.
QString LineaNcm(const QStringList& campos);
// The fields of a generated line (index of Generador::CamposNcm).
QStringList CamposGenerados(int indice);

// "Error N (desc) in procedure P of Formulario FrmPrincipal".
QString TextoError(long numero, const QString& descripcion, const QString& procedimiento);
