#include "ConexionSqlite.h"

#include "services/ErrorSistema.h"

#include <QStringList>
#include <QVector>

namespace {

// Rows are read at once, so the caller may change tables while it walks them.
class ConjuntoEnMemoria : public IConjuntoRegistros {
public:
    ConjuntoEnMemoria(QStringList columnas, QVector<QVector<QVariant>> filas)
        : m_columnas(std::move(columnas)), m_filas(std::move(filas)) {}
    bool Fin() const override { return m_actual >= m_filas.size(); }
    QVariant Valor(const QString& columna) const override {
        if (Fin())
            throw ErrorSistema(3021, QStringLiteral("No hay un registro actual"),
                               QStringLiteral("LinkBroker.BrokerCore"));
        for (int i = 0; i < m_columnas.size(); ++i)
            if (m_columnas.at(i).compare(columna, Qt::CaseInsensitive) == 0)
                return m_filas.at(m_actual).at(i);
        throw ErrorSistema(3265,
                           QStringLiteral("No se encuentra el campo %1 en la colección").arg(columna),
                           QStringLiteral("LinkBroker.BrokerCore"));
    }
    void Siguiente() override {
        if (Fin())
            throw ErrorSistema(3021, QStringLiteral("No hay un registro actual"),
                               QStringLiteral("LinkBroker.BrokerCore"));
        ++m_actual;
    }

private:
    QStringList m_columnas;
    QVector<QVector<QVariant>> m_filas;
    int m_actual = 0;
};

} // namespace

ConexionSqlite::ConexionSqlite(std::unique_ptr<BaseSqlite> base) : m_base(std::move(base)) {}

void ConexionSqlite::Ejecutar() { m_base->EjecutarTexto(m_sql); }

bool ConexionSqlite::crearrs(std::unique_ptr<IConjuntoRegistros>& rs) {
    auto consulta = m_base->Consultar(m_sql);
    QStringList columnas;
    for (int i = 0; i < consulta->Columnas(); ++i)
        columnas << consulta->NombreColumna(i);
    QVector<QVector<QVariant>> filas;
    while (consulta->Paso()) {
        QVector<QVariant> fila;
        fila.reserve(columnas.size());
        for (int i = 0; i < columnas.size(); ++i)
            fila << consulta->Valor(i);
        filas << fila;
    }
    if (filas.isEmpty())
        return false;
    rs = std::make_unique<ConjuntoEnMemoria>(columnas, filas);
    return true;
}

void ConexionSqlite::IniciarTransaccion() { m_base->EjecutarTexto(QStringLiteral("BEGIN")); }
void ConexionSqlite::ConfirmarTransaccion() { m_base->EjecutarTexto(QStringLiteral("COMMIT")); }
void ConexionSqlite::RevertirTransaccion() { m_base->EjecutarTexto(QStringLiteral("ROLLBACK")); }
void ConexionSqlite::EjecutarTexto(const QString& texto) { m_base->EjecutarTexto(texto); }
