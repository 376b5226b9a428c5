/*
 * Moves the lines of a file, already cut into rows, to a destination. Alimentar picks the text or
 * the byte cutting to suit the destination, pulls rows from the read-ahead in file order and
 * passes each to Entregar until the rows run out or it returns false, then calls Terminar. Lotes
 * holds statements back and sends them joined, while PorFila and EnSesion insert each row at once.
 * An exception leaves Alimentar without Terminar, so rows still held by a batch are not sent.
 */
#include "structures/FilasDeArchivo.h"

#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Pantalla.h"

#include <memory>

namespace FilasDeArchivo {

Corte PorAnchos(const QVector<int>& anchos, Estructuras::Recorte recorte) {
    Corte corte;
    // The widths are captured by value because the functions outlive this call and run on the
    // reading thread.
    corte.texto = [anchos, recorte](const QString& linea, Fila& fila) {
        Estructuras::CortarLinea(linea, anchos, recorte, fila.texto, fila.valores);
    };
    corte.bytes = [anchos, recorte](QByteArrayView linea, bool utf8, Fila& fila) {
        Estructuras::CortarLineaUtf8(linea, utf8, anchos, recorte, fila.textoUtf8, fila.piezas);
    };
    return corte;
}

qint64 Alimentar(ClassFile& archivo, const Corte& corte, Destino& destino, Pantalla& pantalla,
                 int cesiones, const std::function<void(const Fila& fila, bool enUtf8)>& primera) {
    // Into UTF-8 for a destination that takes it, never through UTF-16.
    const bool enUtf8 = destino.EnUtf8();
    const bool utf8 = archivo.LeeUtf8();
    // The byte cutting refers to the caller's corte, which is sound because the reader is
    // destroyed before this function returns.
    std::unique_ptr<LecturaAnticipada> lectura =
        enUtf8 ? std::make_unique<LecturaAnticipada>(
                     archivo, [&corte, utf8](QByteArrayView linea,
                                             Fila& fila) { corte.bytes(linea, utf8, fila); })
               : std::make_unique<LecturaAnticipada>(archivo, corte.texto);
    qint64 lineas = 0;
    while (const Fila* fila = lectura->Siguiente()) {
        ++lineas;
        pantalla.Avance(lineas, fila->bytesLeidos, archivo.Tamano());
        if (lineas == 1 && primera)
            primera(*fila, enUtf8);
        pantalla.CederVarias(cesiones);
        if (!destino.Entregar(*fila, lineas))
            break;
    }
    // Also reached after the break, with the line that ended the feeding already counted in
    // lineas.
    destino.Terminar(lineas);
    return lineas;
}

Lotes::Lotes(IConexion& conexion, QString insercion, int porLote, Pantalla& pantalla)
    : m_conexion(conexion), m_insercion(std::move(insercion)), m_porLote(porLote),
      m_pantalla(pantalla) {}

void Lotes::Enviar() {
    m_conexion.setSql(m_lote);
    m_conexion.Ejecutar();
    // Cleared only after success: if Ejecutar raises, the text of the batch remains.
    m_lote.clear();
}

bool Lotes::Entregar(const Fila& fila, qint64 linea) {
    m_lote += IConexion::TextoDeFila(m_insercion, fila.valores);
    // Line numbers are consecutive from 1, so a multiple of m_porLote means a full batch. With 100
    // a batch and 250 lines, two go out here and 50 rows wait for Terminar. A batch size of 0
    // would divide by zero.
    if (linea % m_porLote == 0) {
        Enviar();
        m_pantalla.Contador(linea);
    }
    return true;
}

void Lotes::Terminar(qint64 lineas) {
    if (m_lote.isEmpty())
        return;
    Enviar();
    m_pantalla.Mensaje2(QStringLiteral("Agregando %1 registros...").arg(lineas));
    m_pantalla.Ceder();
}

PorFila::PorFila(IConexion& conexion, QString insercion, Pantalla& pantalla, AlRechazar alRechazar)
    : m_conexion(conexion), m_insercion(std::move(insercion)), m_pantalla(pantalla),
      m_alRechazar(std::move(alRechazar)), m_enUtf8(conexion.FilasEnUtf8()) {}

bool PorFila::Entregar(const Fila& fila, qint64 linea) {
    const auto insertar = [&] {
        // Must agree with EnUtf8(), since Alimentar fills only the row form that it announced;
        // both use the value read once in the constructor.
        if (m_enUtf8)
            m_conexion.InsertarFilaUtf8(m_insercion, fila.piezas, fila.sinNulos);
        else
            m_conexion.InsertarFila(m_insercion, fila.valores);
    };
    if (!m_alRechazar) {
        insertar();
    } else {
        // Only ErrorSistema counts as a refused row; any other exception ends the feeding.
        try {
            insertar();
        } catch (const ErrorSistema& e) {
            if (m_alRechazar(Rechazo{linea, e}))
                return false;
        }
    }
    m_pantalla.Contador(linea);
    m_pantalla.Ceder();
    return true;
}

EnSesion::EnSesion(ClassBase& sesion, QString insercion, std::function<void(qint64)> trasLinea)
    : m_sesion(sesion), m_insercion(std::move(insercion)), m_trasLinea(std::move(trasLinea)) {}

bool EnSesion::Entregar(const Fila& fila, qint64 linea) {
    m_sesion.InsertarFila(m_insercion, fila.valores);
    if (m_trasLinea)
        m_trasLinea(linea);
    return true;
}

} // namespace FilasDeArchivo
