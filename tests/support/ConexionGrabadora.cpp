#include "support/ConexionGrabadora.h"

namespace {

class ConjuntoFijo : public IConjuntoRegistros {
public:
    explicit ConjuntoFijo(ConexionGrabadora::Filas f) : m_f(std::move(f)) {}
    bool Fin() const override { return m_actual >= m_f.filas.size(); }
    QVariant Valor(const QString& columna) const override {
        if (Fin())
            throw ErrorSistema(3021, QStringLiteral("No current record"));
        for (int i = 0; i < m_f.columnas.size(); ++i)
            if (m_f.columnas.at(i).compare(columna, Qt::CaseInsensitive) == 0)
                return m_f.filas.at(m_actual).value(i);
        throw ErrorSistema(3265, QStringLiteral("Item not found: %1").arg(columna));
    }
    void Siguiente() override { ++m_actual; }

private:
    ConexionGrabadora::Filas m_f;
    int m_actual = 0;
};

} // namespace

void ConexionGrabadora::Enviar(const QString& texto) {
    m_sentencias << texto;
    m_registro << texto;
    const int n = m_sentencias.size();
    for (const QString& t : qAsConst(m_terminaTransaccion))
        if (texto.contains(t))
            m_enTransaccion = false;
    for (const Regla& r : m_reglas)
        if ((r.enSentencia > 0 && r.enSentencia == n) ||
            (!r.contiene.isEmpty() && texto.contains(r.contiene)))
            throw ErrorSistema(r.numero, r.descripcion,
                               QStringLiteral("Microsoft OLE DB Provider"));
}

void ConexionGrabadora::Ejecutar() {
    Enviar(m_sql);
}
void ConexionGrabadora::EjecutarTexto(const QString& texto) {
    Enviar(texto);
}

bool ConexionGrabadora::crearrs(std::unique_ptr<IConjuntoRegistros>& rs) {
    m_consultas << m_sql;
    m_registro << QStringLiteral("?") + m_sql;
    for (const Regla& r : m_fallosConsulta)
        if (m_sql.contains(r.contiene))
            throw ErrorSistema(r.numero, r.descripcion,
                               QStringLiteral("Microsoft OLE DB Provider"));
    for (const auto& respuesta : m_respuestas)
        if (m_sql.contains(respuesta.first)) {
            if (respuesta.second.filas.isEmpty())
                return false;
            rs = std::make_unique<ConjuntoFijo>(respuesta.second);
            return true;
        }
    return false;
}

void ConexionGrabadora::FallarEnSentencia(int n, long numero, QString descripcion) {
    m_reglas.push_back({n, QString(), numero, std::move(descripcion)});
}

void ConexionGrabadora::FallarSiContiene(const QString& texto, long numero, QString descripcion) {
    m_reglas.push_back({0, texto, numero, std::move(descripcion)});
}

void ConexionGrabadora::ResponderConsulta(const QString& contiene, Filas filas) {
    m_respuestas.push_back({contiene, std::move(filas)});
}

void ConexionGrabadora::FallarConsulta(const QString& contiene, long numero, QString descripcion) {
    m_fallosConsulta.push_back({0, contiene, numero, std::move(descripcion)});
}

void ConexionGrabadora::Limpiar() {
    m_sentencias.clear();
    m_consultas.clear();
    m_registro.clear();
}
