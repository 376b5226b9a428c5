/*
 * Plays a database connection without a server: it stores what it is sent and answers from a
 * script the test sets beforehand. Ejecutar and EjecutarTexto both pass through Enviar, which logs
 * the statement before it applies the failure rules; crearrs does the same for queries with rules
 * and answers of its own. Transactions are a single flag that the begin, commit and rollback
 * calls, and some statements, switch. The same object serves as connection and as open connection,
 * so both views share that flag and the logs.
 */
#include "support/ConexionGrabadora.h"

namespace {

// Serves a scripted answer from its own copy of the rows, so it does not depend on the connection
// staying alive. It starts on the first row: with two rows, Fin turns true after the second
// Siguiente.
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
    // Taken after the append, so the first statement is number 1.
    const int n = m_sentencias.size();
    // Runs before the failure rules, so a statement that matches both finds the transaction
    // already closed and logs no "ROLLBACK (motor)".
    for (const QString& t : qAsConst(m_terminaTransaccion))
        if (texto.contains(t))
            m_enTransaccion = false;
    // The first matching rule in the order of registration throws and the rest are not looked at.
    // Each half is guarded: text rules carry number 0, and numbered rules carry an empty text,
    // which contains() would find in every statement.
    for (const Regla& r : m_reglas)
        if ((r.enSentencia > 0 && r.enSentencia == n) ||
            (!r.contiene.isEmpty() && texto.contains(r.contiene))) {
            if (r.revierte && m_enTransaccion) {
                m_enTransaccion = false;
                m_registro << QStringLiteral("ROLLBACK (motor)");
            }
            throw ErrorSistema(r.numero, r.descripcion,
                               QStringLiteral("Microsoft OLE DB Provider"));
        }
}

void ConexionGrabadora::IniciarTransaccion() {
    m_registro << QStringLiteral("BEGIN");
    // Thrown before the flag is set, so a refused begin appears in the log but leaves no
    // transaction open.
    if (m_fallarAlIniciar)
        throw ErrorSistema(m_falloInicio.numero, m_falloInicio.descripcion,
                           QStringLiteral("Microsoft OLE DB Provider"));
    m_enTransaccion = true;
}

void ConexionGrabadora::ConfirmarTransaccion() {
    // The refusal is not used up: each later commit fails too, and a caller gets out through
    // RevertirTransaccion.
    if (m_fallarAlConfirmar) {
        // The server keeps the transaction open after a refused commit.
        m_registro << QStringLiteral("COMMIT (falla)");
        throw ErrorSistema(m_falloConfirmacion.numero, m_falloConfirmacion.descripcion,
                           QStringLiteral("Microsoft OLE DB Provider"));
    }
    m_registro << QStringLiteral("COMMIT");
    m_enTransaccion = false;
}

// Logged even when no transaction is open, so a needless rollback shows up in the registry.
void ConexionGrabadora::RevertirTransaccion() {
    m_registro << QStringLiteral("ROLLBACK");
    m_enTransaccion = false;
}

void ConexionGrabadora::RevertirSiContiene(const QString& texto, long numero, QString descripcion) {
    m_reglas.push_back({0, texto, numero, std::move(descripcion), true});
}

void ConexionGrabadora::FallarAlIniciar(long numero, QString descripcion) {
    m_fallarAlIniciar = true;
    m_falloInicio = {0, QString(), numero, std::move(descripcion)};
}

void ConexionGrabadora::FallarAlConfirmar(long numero, QString descripcion) {
    m_fallarAlConfirmar = true;
    m_falloConfirmacion = {0, QString(), numero, std::move(descripcion)};
}

void ConexionGrabadora::Ejecutar() {
    Enviar(m_sql);
}
void ConexionGrabadora::EjecutarTexto(const QString& texto) {
    Enviar(texto);
}

// Queries do not go through Enviar, so they do not advance the count used by FallarEnSentencia.
// Failures are checked before answers, and the first answer whose text matches wins. With no
// match, or an answer without rows, the result is false and rs stays untouched.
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
    m_reglas.push_back({n, QString(), numero, std::move(descripcion), false});
}

void ConexionGrabadora::FallarSiContiene(const QString& texto, long numero, QString descripcion) {
    m_reglas.push_back({0, texto, numero, std::move(descripcion), false});
}

void ConexionGrabadora::ResponderConsulta(const QString& contiene, Filas filas) {
    m_respuestas.push_back({contiene, std::move(filas)});
}

void ConexionGrabadora::FallarConsulta(const QString& contiene, long numero, QString descripcion) {
    m_fallosConsulta.push_back({0, contiene, numero, std::move(descripcion), false});
}

// Empties the logs but keeps the rules, the answers and the transaction flag. As the statement
// count is the size of a log, it starts again too: after FallarEnSentencia(3), the third statement
// from here fails once more.
void ConexionGrabadora::Limpiar() {
    m_sentencias.clear();
    m_consultas.clear();
    m_registro.clear();
}
