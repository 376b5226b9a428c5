#pragma once

#include "services/BaseSqlite.h"
#include "services/Componentes.h"

#include <memory>

// The connection object of an entity on the embedded engine. It is also the
// open connection that GetAssemblyConnection hands out.
class ConexionSqlite : public IConexion, public IConexionAbierta {
public:
    explicit ConexionSqlite(std::unique_ptr<BaseSqlite> base);

    void setSql(const QString& sql) override { m_sql = sql; }
    QString Sql() const override { return m_sql; }
    void Ejecutar() override;
    bool crearrs(std::unique_ptr<IConjuntoRegistros>& rs) override;
    IConexionAbierta& GetAssemblyConnection() override { return *this; }
    // The values bound to one kept prepared statement (BaseSqlite::InsertarFila).
    void InsertarFila(const QString& insercion, const QVector<QStringView>& valores) override;
    bool FilasEnUtf8() const override { return true; }
    void InsertarFilaUtf8(const QString& insercion, const QVector<QByteArrayView>& valores,
                          bool sinNulos) override;
    void AlEsperarBloqueo(std::function<bool()> seguir) override {
        m_base->AlEsperarBloqueo(std::move(seguir));
    }
    void AlPedirInterrupcion(std::function<bool()> pedida) override {
        m_base->AlPedirInterrupcion(std::move(pedida));
    }

    void IniciarTransaccion() override;
    void ConfirmarTransaccion() override;
    void RevertirTransaccion() override;
    bool EnTransaccion() const override { return m_base->EnTransaccion(); }
    void EjecutarTexto(const QString& texto) override;

private:
    std::unique_ptr<BaseSqlite> m_base;
    QString m_sql;
};
