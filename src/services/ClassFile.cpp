#include "services/ClassFile.h"

#include "services/ArchivoEntrada.h"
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

// Why a file could not be opened or created, in the terms of the service.
ErrorSistema ErrorDeApertura(const QString& ruta, const QFile& archivo) {
    if (ruta.isEmpty())
        return Errores::NombreIncorrecto({}, kOrigen);
    const QFileInfo info(ruta);
    if (!info.absoluteDir().exists())
        return Errores::RutaNoEncontrada(QStringLiteral(": ") + ruta, kOrigen);
    if (archivo.error() == QFileDevice::PermissionsError)
        return Errores::PermisoDenegado(QStringLiteral(": ") + ruta, kOrigen);
    return Errores::ErrorDeAcceso(QStringLiteral(": %1 (%2)").arg(ruta, archivo.errorString()),
                                  kOrigen);
}

[[noreturn]] void FallarModo() {
    throw Errores::ModoIncorrecto({}, kOrigen);
}

[[noreturn]] void FallarES(const QFile& archivo) {
    throw Errores::ErrorES(
        QStringLiteral(": %1 (%2)").arg(archivo.fileName(), archivo.errorString()), kOrigen);
}

enum class Uso { Lectura, Escritura };

// The stream for a read or a write: none when nothing was opened (the caller
// does nothing), a failure when it is closed or open the other way.
QFile* Flujo(bool estado, const std::unique_ptr<QFile>& archivo, int modo, Uso uso) {
    if (!estado)
        return nullptr;
    if (!archivo || !archivo->isOpen())
        throw NombreIncorrecto();
    if ((modo == 1) != (uso == Uso::Lectura))
        FallarModo();
    return archivo.get();
}

} // namespace

ClassFile::ClassFile(Pantalla& pantalla) : m_pantalla(pantalla) {}

// Releasing the stream closes the file without a message.
ClassFile::~ClassFile() = default;

void ClassFile::Abrir_Archivo(int Modo) {
    m_archivo.reset();
    m_modo = 0;
    m_tamano = 0;
    try {
        if (Modo != 1 && Modo != 2 && Modo != 8)
            throw Errores::ArgumentoNoValido({}, kOrigen);
        auto archivo = std::make_unique<QFile>(m_ubicacion);
        bool abierto = false;
        if (Modo == 1) {
            // A missing file is created empty and then read.
            if (!QFileInfo::exists(m_ubicacion) && archivo->open(QIODevice::WriteOnly))
                archivo->close();
            abierto = archivo->open(QIODevice::ReadOnly);
        } else if (Modo == 2) {
            abierto = archivo->open(QIODevice::WriteOnly | QIODevice::Truncate);
        } else {
            abierto = archivo->open(QIODevice::WriteOnly | QIODevice::Append);
        }
        if (!abierto)
            throw ErrorDeApertura(m_ubicacion, *archivo);
        m_tamano = archivo->size();
        m_archivo = std::move(archivo);
        m_modo = Modo;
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

void ClassFile::Crear_Archivo() {
    m_archivo.reset();
    m_modo = 0;
    auto archivo = std::make_unique<QFile>(m_ubicacion);
    if (!archivo->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_estado = false;
        m_pantalla.Mensaje(QStringLiteral("[CLASSFILE.CREARARCHIVO] ") +
                           ErrorDeApertura(m_ubicacion, *archivo).Descripcion());
        return;
    }
    m_archivo = std::move(archivo);
    m_modo = 2;
    m_estado = true;
}

void ClassFile::Cerrar_Archivo() {
    if (!m_estado || !m_archivo || !m_archivo->isOpen())
        return;
    // A write that could not reach the disk is the caller's failure; the file
    // is closed in any case.
    const bool escrito = m_modo == 1 || m_archivo->flush();
    m_archivo->close();
    if (!escrito)
        FallarES(*m_archivo);
}

bool ClassFile::FindeArchivo() {
    QFile* archivo = Flujo(m_estado, m_archivo, m_modo, Uso::Lectura);
    if (!archivo)
        return false;
    // Enough for a line that holds only a UTF-8 byte-order mark: it is empty.
    char inicio[4];
    const qint64 n = archivo->peek(inicio, sizeof inicio);
    if (n < 0)
        FallarES(*archivo);
    return ArchivoEntrada::EsLineaVacia(QByteArrayView(inicio, n));
}

QString ClassFile::LeerLinea() {
    if (!Flujo(m_estado, m_archivo, m_modo, Uso::Lectura))
        return QString();
    return Decodificar(Leida());
}

QByteArrayView ClassFile::LeerLineaCruda() {
    if (!Flujo(m_estado, m_archivo, m_modo, Uso::Lectura))
        return QByteArrayView();
    const bool primera = m_archivo->pos() == 0;
    QByteArrayView linea = Leida();
    // The decoder of a UTF-8 file drops the mark; so does this.
    if (primera && m_decodificador && linea.startsWith("\xEF\xBB\xBF"))
        linea = linea.sliced(3);
    return linea;
}

QByteArrayView ClassFile::Leida() {
    QFile* archivo = m_archivo.get();
    if (archivo->atEnd())
        throw Errores::FinDeArchivo({}, kOrigen);
    // Into the buffer kept for the file: a line allocates only its text.
    qint64 largo = ArchivoEntrada::LeerLinea(*archivo, m_linea);
    if (largo < 0 || (largo == 0 && archivo->error() != QFileDevice::NoError))
        FallarES(*archivo);
    // The line end is CR LF, or LF alone.
    if (largo > 0 && m_linea.at(largo - 1) == '\n')
        --largo;
    if (largo > 0 && m_linea.at(largo - 1) == '\r')
        --largo;
    return QByteArrayView(m_linea.constData(), largo);
}

QString ClassFile::Decodificar(QByteArrayView bytes) {
    if (!m_decodificador)
        return Texto::DesdeAnsi(bytes);
    return m_decodificador->decode(bytes);
}

qint64 ClassFile::BytesLeidos() const {
    return m_archivo && m_archivo->isOpen() ? m_archivo->pos() : 0;
}

QString ClassFile::LeerTodo() {
    QFile* archivo = Flujo(m_estado, m_archivo, m_modo, Uso::Lectura);
    if (!archivo)
        return QString();
    const QByteArray resto = archivo->readAll();
    if (archivo->error() != QFileDevice::NoError)
        FallarES(*archivo);
    return Decodificar(resto);
}

void ClassFile::EscribirLinea(const QString& Valor) {
    QFile* archivo = Flujo(m_estado, m_archivo, m_modo, Uso::Escritura);
    if (!archivo)
        return;
    const QByteArray bytes = Texto::HaciaAnsi(Valor);
    if (archivo->write(bytes) != bytes.size())
        FallarES(*archivo);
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
