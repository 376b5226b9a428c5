#include "ConexionSqlite.h"

#include "ConjuntoEnMemoria.h"

ConexionSqlite::ConexionSqlite(std::unique_ptr<BaseSqlite> base) : m_base(std::move(base)) {}

void ConexionSqlite::Ejecutar() {
    m_base->EjecutarTexto(m_sql);
}

void ConexionSqlite::InsertarFila(const QString& insercion, const QVector<QStringView>& valores) {
    m_base->InsertarFila(insercion, valores);
}

void ConexionSqlite::InsertarFilaUtf8(const QString& insercion,
                                      const QVector<QByteArrayView>& valores, bool sinNulos) {
    m_base->InsertarFilaUtf8(insercion, valores, sinNulos);
}

bool ConexionSqlite::crearrs(std::unique_ptr<IConjuntoRegistros>& rs) {
    QStringList columnas;
    QVector<QVector<QVariant>> filas;
    m_base->Consultar(m_sql)->LeerFilas(columnas, filas);
    if (filas.isEmpty())
        return false;
    rs = std::make_unique<ConjuntoEnMemoria>(columnas, filas);
    return true;
}

// The write lock is taken at once: a writer that holds it past the busy
// timeout fails the start, before anything is changed, instead of each later
// statement waiting and failing.
void ConexionSqlite::IniciarTransaccion() {
    m_base->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
}
void ConexionSqlite::ConfirmarTransaccion() {
    m_base->EjecutarTexto(QStringLiteral("COMMIT"));
}
void ConexionSqlite::RevertirTransaccion() {
    // After some errors the engine has already rolled back by itself: then
    // there is nothing left to undo, and that is no failure.
    if (m_base->EnTransaccion())
        m_base->EjecutarTexto(QStringLiteral("ROLLBACK"));
}
void ConexionSqlite::EjecutarTexto(const QString& texto) {
    m_base->EjecutarTexto(texto);
}
