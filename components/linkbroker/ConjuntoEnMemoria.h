#pragma once

#include "services/Componentes.h"
#include "services/ErrorSistema.h"

#include <QStringList>
#include <QVector>

// The result set crearrs hands out. Rows are read at once, so the caller may
// change tables while it walks them (the CHAS/CAPE marks update NCM row by row).
class ConjuntoEnMemoria : public IConjuntoRegistros {
public:
    ConjuntoEnMemoria(QStringList columnas, QVector<QVector<QVariant>> filas)
        : m_columnas(std::move(columnas)), m_filas(std::move(filas)) {}
    bool Fin() const override { return m_actual >= m_filas.size(); }
    QVariant Valor(const QString& columna) const override {
        if (Fin())
            throw ErrorSistema(3021, QStringLiteral("No hay un registro actual"), Origen());
        for (int i = 0; i < m_columnas.size(); ++i)
            if (m_columnas.at(i).compare(columna, Qt::CaseInsensitive) == 0)
                return m_filas.at(m_actual).at(i);
        throw ErrorSistema(
            3265, QStringLiteral("No se encuentra el campo %1 en la colección").arg(columna),
            Origen());
    }
    void Siguiente() override {
        if (Fin())
            throw ErrorSistema(3021, QStringLiteral("No hay un registro actual"), Origen());
        ++m_actual;
    }

private:
    static QString Origen() { return QStringLiteral("LinkBroker.BrokerCore"); }
    QStringList m_columnas;
    QVector<QVector<QVariant>> m_filas;
    int m_actual = 0;
};
