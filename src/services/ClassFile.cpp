#include "services/ClassFile.h"

#include "services/ArchivoEntrada.h"
#include "services/ArchivoSalida.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kOrigen = QStringLiteral("QFile");
const QString kSaltoLinea = QStringLiteral("\r\n");

// Error numbers of the file-system service the class reproduces.

ErrorSistema NombreIncorrecto() {
    return Errores::NombreIncorrecto({}, kOrigen);
}

// Why a file could not be opened or created, in the terms of the service:
// permiso when the system refused it so, descripcion in its own words.
ErrorSistema ErrorDeApertura(const QString& ruta, bool permiso, const QString& descripcion) {
    if (ruta.isEmpty())
        return Errores::NombreIncorrecto({}, kOrigen);
    const QFileInfo info(ruta);
    if (!info.absoluteDir().exists())
        return Errores::RutaNoEncontrada(QStringLiteral(": ") + ruta, kOrigen);
    if (permiso)
        return Errores::PermisoDenegado(QStringLiteral(": ") + ruta, kOrigen);
    return Errores::ErrorDeAcceso(QStringLiteral(": %1 (%2)").arg(ruta, descripcion), kOrigen);
}

ErrorSistema ErrorDeApertura(const QString& ruta, const QFile& archivo) {
    return ErrorDeApertura(ruta, archivo.error() == QFileDevice::PermissionsError,
                           archivo.errorString());
}

// A file written all or nothing fails in the same words as a QFile that could
// not be opened.
ErrorSistema ErrorDeApertura(const QString& ruta, const ArchivoSalida& salida) {
    return ErrorDeApertura(ruta, false, salida.Error());
}

[[noreturn]] void FallarModo() {
    throw Errores::ModoIncorrecto({}, kOrigen);
}

[[noreturn]] void FallarES(const QString& ruta, const QString& descripcion) {
    throw Errores::ErrorES(QStringLiteral(": %1 (%2)").arg(ruta, descripcion), kOrigen);
}

[[noreturn]] void FallarES(const QFile& archivo) {
    FallarES(archivo.fileName(), archivo.errorString());
}

// The stream for a read: none when nothing was opened (the caller does
// nothing), a failure when it is closed or open for writing.
QFile* Flujo(bool estado, const std::unique_ptr<QFile>& archivo,
             const std::unique_ptr<ArchivoSalida>& salida) {
    if (!estado)
        return nullptr;
    if (salida)
        FallarModo();
    if (!archivo || !archivo->isOpen())
        throw NombreIncorrecto();
    return archivo.get();
}

// The same for a write.
ArchivoSalida* Flujo(bool estado, const std::unique_ptr<ArchivoSalida>& salida,
                     const std::unique_ptr<QFile>& archivo) {
    if (!estado)
        return nullptr;
    if (archivo && archivo->isOpen())
        FallarModo();
    if (!salida)
        throw NombreIncorrecto();
    return salida.get();
}

} // namespace

ClassFile::ClassFile(Pantalla& pantalla) : m_pantalla(pantalla) {}

// Releasing the stream closes the file without a message; a file being
// written and never closed is discarded, the earlier one stays.
ClassFile::~ClassFile() = default;

void ClassFile::Abrir_Archivo(int Modo) {
    m_lector.reset();
    m_archivo.reset();
    m_salida.reset();
    m_tamano = 0;
    try {
        if (Modo != 1 && Modo != 2 && Modo != 8)
            throw Errores::ArgumentoNoValido({}, kOrigen);
        if (Modo != 1) {
            // Written all or nothing: an append copies what the file held
            // first, and the whole goes in place when it is closed.
            m_salida = NuevaSalida(Modo == 8);
            m_estado = true;
            return;
        }
        auto archivo = std::make_unique<QFile>(m_ubicacion);
        // A missing file is created empty and then read.
        if (!QFileInfo::exists(m_ubicacion) && archivo->open(QIODevice::WriteOnly))
            archivo->close();
        // Read by large blocks of its own: no buffer of the file's besides.
        if (!archivo->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw ErrorDeApertura(m_ubicacion, *archivo);
        m_tamano = archivo->size();
        m_archivo = std::move(archivo);
        m_lector = std::make_unique<ArchivoEntrada::LectorLineas>(*m_archivo);
        m_estado = true;
        m_decodificador.reset();
        if (Modo == 1 && m_utf8)
            m_decodificador = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    } catch (const ErrorSistema& e) {
        m_estado = false;
        m_pantalla.Mensaje(QString::number(e.Numero()) + QStringLiteral(" - ") + e.Descripcion() +
                               kSaltoLinea + kSaltoLinea +
                               QStringLiteral("Source [VORSIK.CLASSFILE.AbrirArchivo] ") +
                               e.Origen(),
                           Pantalla::Icono::Critico);
    }
}

std::unique_ptr<ArchivoSalida> ClassFile::NuevaSalida(bool conLoAnterior) const {
    auto salida = std::make_unique<ArchivoSalida>(m_ubicacion);
    if (!salida->Abrir())
        throw ErrorDeApertura(m_ubicacion, *salida);
    if (conLoAnterior && QFileInfo::exists(m_ubicacion)) {
        QFile anterior(m_ubicacion);
        if (!anterior.open(QIODevice::ReadOnly))
            throw ErrorDeApertura(m_ubicacion, anterior);
        QByteArray bloque;
        while (!(bloque = anterior.read(64 * 1024)).isEmpty())
            if (!salida->Escribir(bloque))
                throw ErrorDeApertura(m_ubicacion, *salida);
        if (anterior.error() != QFileDevice::NoError)
            throw ErrorDeApertura(m_ubicacion, anterior);
    }
    return salida;
}

void ClassFile::Crear_Archivo() {
    m_lector.reset();
    m_archivo.reset();
    m_salida.reset();
    try {
        m_salida = NuevaSalida(false);
    } catch (const ErrorSistema& e) {
        m_estado = false;
        m_pantalla.Mensaje(QStringLiteral("[CLASSFILE.CREARARCHIVO] ") + e.Descripcion());
        return;
    }
    m_estado = true;
}

void ClassFile::Cerrar_Archivo() {
    if (!m_estado)
        return;
    if (m_salida) {
        // The written file takes the place of the earlier one only now, and
        // only whole; one that could not reach the disk is the caller's
        // failure, and the earlier file stays.
        const std::unique_ptr<ArchivoSalida> salida = std::move(m_salida);
        if (!salida->Confirmar())
            FallarES(m_ubicacion, salida->Error());
        return;
    }
    m_lector.reset();
    if (m_archivo && m_archivo->isOpen())
        m_archivo->close();
}

bool ClassFile::FindeArchivo() {
    QFile* archivo = Flujo(m_estado, m_archivo, m_salida);
    if (!archivo)
        return false;
    // Enough for a line that holds only a UTF-8 byte-order mark: it is empty.
    QByteArrayView inicio;
    if (!m_lector->Asomar(4, inicio))
        FallarES(*archivo);
    return ArchivoEntrada::EsLineaVacia(inicio);
}

QString ClassFile::LeerLinea() {
    if (!Flujo(m_estado, m_archivo, m_salida))
        return QString();
    return Decodificar(Leida());
}

QByteArrayView ClassFile::LeerLineaCruda() {
    if (!Flujo(m_estado, m_archivo, m_salida))
        return QByteArrayView();
    const bool primera = m_lector->Leidos() == 0;
    QByteArrayView linea = Leida();
    // The decoder of a UTF-8 file drops the mark; so does this.
    if (primera && m_decodificador && linea.startsWith("\xEF\xBB\xBF"))
        linea = linea.sliced(3);
    return linea;
}

QByteArrayView ClassFile::Leida() {
    QByteArrayView linea;
    if (!m_lector->Siguiente(linea))
        FallarES(*m_archivo);
    if (linea.isEmpty())
        throw Errores::FinDeArchivo({}, kOrigen);
    // The line end is CR LF, or LF alone.
    if (linea.endsWith('\n'))
        linea.chop(1);
    if (linea.endsWith('\r'))
        linea.chop(1);
    return linea;
}

QString ClassFile::Decodificar(QByteArrayView bytes) {
    if (!m_decodificador)
        return Texto::DesdeAnsi(bytes);
    return m_decodificador->decode(bytes);
}

qint64 ClassFile::BytesLeidos() const {
    return m_lector ? m_lector->Leidos() : 0;
}

QString ClassFile::LeerTodo() {
    QFile* archivo = Flujo(m_estado, m_archivo, m_salida);
    if (!archivo)
        return QString();
    QByteArray resto;
    if (!m_lector->Resto(resto))
        FallarES(*archivo);
    return Decodificar(resto);
}

void ClassFile::EscribirLinea(const QString& Valor) {
    ArchivoSalida* salida = Flujo(m_estado, m_salida, m_archivo);
    if (!salida)
        return;
    if (!salida->Escribir(Texto::HaciaAnsi(Valor)))
        FallarES(m_ubicacion, salida->Error());
}

void ClassFile::EscribirCR(const QString& Valor) {
    EscribirLinea(Valor + kSaltoLinea);
}

QString ClassFile::ObtenerDirectorio(Pantalla& hWndPadre, const QString& sTitulo) {
    QString ruta = hWndPadre.ElegirCarpeta(sTitulo);
    const int nulo = ruta.indexOf(QChar(0));
    if (nulo >= 0)
        ruta.truncate(nulo);
    if (ruta.isEmpty())
        return QString();
    ruta = QDir::toNativeSeparators(ruta);
    // No final separator, except for a root, which is nothing without it.
    while (ruta.size() > 1 && ruta.endsWith(Rutas::Separador()) && !QDir(ruta).isRoot())
        ruta.chop(1);
    return ruta;
}
