#pragma once

#include "services/Pantalla.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class ArchivoSalida;
class QFile;
namespace ArchivoEntrada {
class LectorLineas;
}
class QStringDecoder;

// One Windows-1252 text file at a time. Open and create failures are shown
// through the screen and leave Archivo_Estado false; read and write failures
// pass on to the caller as ErrorSistema. A file opened for writing (created,
// replaced or appended to) is written all or nothing: it takes the place of the
// earlier file when Cerrar_Archivo closes it, and a file never closed (an
// error, the end of the run) leaves the earlier one as it was.
class ClassFile {
public:
    explicit ClassFile(Pantalla& pantalla);
    ~ClassFile();

    bool Archivo_Estado() const { return m_estado; }
    void Ubicacion_Archivo(const QString& Valor) { m_ubicacion = Valor; }
    QString Ubicacion_Archivo() const { return m_ubicacion; }

    void Abrir_Archivo(int Modo); // 1 read, 2 write (replace), 8 append
    void Crear_Archivo();
    void Cerrar_Archivo();
    bool FindeArchivo();
    QString LeerLinea();
    // The same line as the file holds it, not decoded (without the UTF-8
    // byte-order mark that starts a UTF-8 file): valid until the next read.
    QByteArrayView LeerLineaCruda();
    // How far reading has gone, and the size the file had when it was opened:
    // the progress of a row loop. 0 when no file is open.
    qint64 BytesLeidos() const;
    qint64 Tamano() const { return m_tamano; }
    QString LeerTodo();
    void EscribirLinea(const QString& Valor);
    void EscribirCR(const QString& Valor);
    // The folder chooser of the screen: empty text when cancelled, the path
    // without a final separator otherwise.
    QString ObtenerDirectorio(Pantalla& hWndPadre, const QString& sTitulo);
    // How the files opened from now on for reading are decoded: Windows-1252
    // unless told UTF-8. One decoder serves a whole file.
    void LeerComoUtf8(bool valor) { m_utf8 = valor; }
    bool LeeUtf8() const { return m_utf8; }

private:
    QString Decodificar(QByteArrayView bytes);
    std::unique_ptr<ArchivoSalida> NuevaSalida(bool conLoAnterior) const;
    // The next line's bytes without its line end, from a file open for reading.
    QByteArrayView Leida();

    Pantalla& m_pantalla;
    bool m_estado = false;
    QString m_ubicacion;
    std::unique_ptr<QFile> m_archivo;
    std::unique_ptr<ArchivoSalida> m_salida; // the file being written
    bool m_utf8 = false;
    std::unique_ptr<QStringDecoder> m_decodificador;        // UTF-8 files only
    std::unique_ptr<ArchivoEntrada::LectorLineas> m_lector; // of a file open for reading
    qint64 m_tamano = 0;
};

// Module ArchivosINI: the private-profile write of one key.
namespace ArchivosINI {
void EscribirINI(const QString& seccion, const QString& clave, const QString& valor,
                 const QString& archivo);

struct Entrada {
    QString seccion;
    QString clave;
    QString valor;
};
// The keys written as EscribirINI writes each, in one replacement of the file:
// all of them or, on any failure, none (the earlier file stays). Empty when
// written; otherwise why not. Another writer of the same folder is waited for
// up to kEsperaCarpetaMs, asking seguirEsperando (when given) between tries:
// false gives the wait up.
constexpr int kEsperaCarpetaMs = 5000;
QString EscribirClaves(const QString& archivo, const QVector<Entrada>& entradas,
                       const std::function<bool()>& seguirEsperando = {});
} // namespace ArchivosINI
