/*
 * Keeps a session with one SQLite database: it opens and closes the connection in m_base, runs
 * statements and transactions on it, copies query results into memory and turns values into text.
 * Work that can fail runs inside Intentar, which catches the error as an ErrorSistema; the method
 * then shows it through m_pantalla and returns a plain result instead of raising. CancelarLlenado
 * is the exception: while m_tablaLlenada names a table, a failure with a known cause rolls the
 * transaction back and raises CargaInterrumpida. AbrirBase needs the path given earlier to
 * PathBaseD, and every statement needs an open connection.
 */
#include "services/ClassBase.h"

#include "services/BaseSqlite.h"
#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"
#include "services/TransaccionCarga.h"

#include <QLocale>

#include <cmath>
#include <exception>
#include <limits>
#include <new>

namespace {

const QString kOrigen = QStringLiteral("ClassBase");
const QString kSaltoLinea = QStringLiteral("\r\n");
// Only the Data Source key is read back, by OrigenDeDatos; the Provider part has no effect on the
// opening and appears just in the failure message of AbrirBase.
const QString kPrefijoCadena = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

// Error numbers of the data-access layer the session reproduces.

[[noreturn]] void FallarCerrado() {
    throw Errores::ObjetoCerrado({}, kOrigen);
}

[[noreturn]] void FallarSinRegistro() {
    throw Errores::SinRegistroActual({}, kOrigen);
}

// Runs a step of the session and turns whatever it raises into the one error
// type, so every operation can report it in its own message. FinPrograma is not
// an error and unwinds untouched.
template <typename F> bool Intentar(F&& paso, ErrorSistema& error) {
    try {
        paso();
        return true;
    } catch (const ErrorSistema& e) {
        error = e;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must stay ahead of the
        // general one or the out-of-memory error would be reported as an application error.
        error = Errores::SinMemoria({}, kOrigen);
    } catch (const std::exception& e) {
        error = ErrorSistema(NumeroError::ErrorDeAplicacion, QString::fromUtf8(e.what()), kOrigen);
    }
    // Reached only after one of the handlers above has filled error; an exception of another type
    // leaves the function without returning.
    return false;
}

// The value of the Data Source key of a connection string (keys without regard
// to letter case, values optionally in quotes); empty text when absent.
QString OrigenDeDatos(const QString& cadena) {
    const auto partes = cadena.split(QLatin1Char(';'));
    for (const QString& parte : partes) {
        // Only the first equals sign separates key from value, so a path that contains one is kept
        // whole.
        const int igual = parte.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString clave = parte.left(igual).trimmed();
        if (clave.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) != 0)
            continue;
        QString valor = parte.mid(igual + 1).trimmed();
        // The size test comes first because front() and back() need a non-empty text, and because
        // a lone quote would otherwise match itself as both ends. Data Source="C:\x.db" gives
        // C:\x.db.
        if (valor.size() >= 2 &&
            (valor.front() == QLatin1Char('"') || valor.front() == QLatin1Char('\'')) &&
            valor.back() == valor.front())
            valor = valor.mid(1, valor.size() - 2);
        return valor;
    }
    return QString();
}

std::unique_ptr<BaseSqlite> AbrirArchivoBase(const QString& ruta) {
    if (ruta.isEmpty())
        throw ErrorSistema(NumeroError::BaseDeDatos,
                           QStringLiteral("La cadena de conexión no indica el archivo de la base "
                                          "de datos (Data Source)."),
                           kOrigen);
    // A missing file must fail: never create an empty structure database.
    BaseSqlite::Opciones opciones;
    opciones.crear = false;
    opciones.diarioWal = false;
    return BaseSqlite::Abrir(ruta, opciones);
}

// Left(texto, n) or the text padded with spaces to n characters; empty text for
// a width that is negative, not a number or beyond any text.
QString Ajustar(const QString& texto, const QVariant& cantidad, bool espaciosDelante) {
    bool ok = false;
    const double d = cantidad.toDouble(&ok);
    // The range check below cannot stop a NaN, for which both comparisons are false, and
    // converting it to int would be undefined.
    if (!cantidad.isValid() || !ok || !std::isfinite(d))
        return QString();
    // A width of 2.5 becomes 2 and one of 3.5 becomes 4.
    const double redondeado = std::nearbyint(d); // to the even neighbour, as CLng does
    if (redondeado < 0 || redondeado > std::numeric_limits<int>::max())
        return QString();
    const int n = int(redondeado);
    // A text that is too long loses its right end whichever side the spaces would go on.
    if (texto.size() > n)
        return texto.left(n);
    // A width inside the int range can still ask for more memory than there is; that also ends as
    // empty text.
    try {
        const QString relleno(n - texto.size(), QLatin1Char(' '));
        return espaciosDelante ? relleno + texto : texto + relleno;
    } catch (const std::bad_alloc&) {
        return QString();
    }
}

// The head of the critical messages: number / description and an empty line.
QString Detalle(const ErrorSistema& e) {
    return QString::number(e.Numero()) + QStringLiteral(" / ") + e.Descripcion() + kSaltoLinea +
           kSaltoLinea;
}

// The critical message of a query that failed.
QString FalloDeConsulta(const ErrorSistema& e) {
    return Detalle(e) + QStringLiteral("Seccion CLASSDB.AbrirRs, ORIGEN: ") + e.Origen();
}

// Covers both the invalid QVariant that ConsultaSqlite::Valor gives for a database null and a
// valid one of a type that holds null.
bool EsNulo(const QVariant& valor) {
    return !valor.isValid() || valor.isNull();
}

} // namespace

// --- ConjuntoLocal ---------------------------------------------------------

bool ConjuntoLocal::Fin() const {
    if (!m_abierto)
        FallarCerrado();
    // The position one past the last row is m_actual == m_filas.size(), so an empty set is at its
    // end from the start.
    return m_actual >= m_filas.size();
}

bool ConjuntoLocal::Principio() const {
    if (!m_abierto)
        FallarCerrado();
    // True for an empty set too, which makes Fin() and Principio() both true exactly when there
    // are no rows; IsRecord relies on that. Standing on the first row does not count.
    return m_filas.isEmpty() || m_antesDelPrincipio;
}

void ConjuntoLocal::MoverPrimero() {
    if (!m_abierto)
        FallarCerrado();
    if (m_filas.isEmpty())
        FallarSinRegistro();
    m_actual = 0;
    m_antesDelPrincipio = false;
}

void ConjuntoLocal::MoverSiguiente() {
    if (!m_abierto)
        FallarCerrado();
    // Stepping off the last row is allowed, stepping again is not: with two rows m_actual goes
    // from 0 to 1 to 2, and the third call raises.
    if (m_actual >= m_filas.size())
        FallarSinRegistro();
    ++m_actual;
    m_antesDelPrincipio = false;
}

int ConjuntoLocal::Posicion() const {
    if (!m_abierto)
        FallarCerrado();
    // The data-access layer's markers: -2 before the first row, -3 past the last.
    if (m_antesDelPrincipio)
        return -2;
    if (m_actual >= m_filas.size())
        return -3;
    // Positions count from 1, while m_actual counts from 0.
    return m_actual + 1;
}

QVariant ConjuntoLocal::Valor(const QString& columna) const {
    if (!m_abierto)
        FallarCerrado();
    // This check must precede the lookup, since at() requires an index inside the list.
    if (m_antesDelPrincipio || m_actual >= m_filas.size())
        FallarSinRegistro();
    // Names are compared without regard to letter case and the first match wins, so of two columns
    // with the same name only the left one can be read. The index serves for the row as well
    // because both lists keep the query's column order.
    for (int i = 0; i < m_columnas.size(); ++i)
        if (m_columnas.at(i).compare(columna, Qt::CaseInsensitive) == 0)
            return m_filas.at(m_actual).at(i);
    throw Errores::ElementoNoEncontrado(QStringLiteral(": ") + columna, kOrigen);
}

// Frees the rows and may be called more than once; afterwards the moves and reads raise the
// closed-object error until AbrirRS supplies a new set.
void ConjuntoLocal::Cerrar() {
    m_abierto = false;
    m_columnas.clear();
    m_filas.clear();
    m_actual = 0;
    m_antesDelPrincipio = false;
}

// --- ClassBase -------------------------------------------------------------

ClassBase::ClassBase(Pantalla& pantalla) : m_pantalla(pantalla) {}

// Defined here, where BaseSqlite is a complete type, so that releasing m_base can destroy it.
ClassBase::~ClassBase() = default;

void ClassBase::PathBaseD(const QString& sPath) {
    // Only stores the path: a connection already open stays on its file until AbrirBase is called
    // again.
    m_ruta = sPath;
}

bool ClassBase::IsAbierto() const {
    return m_abierto;
}

bool ClassBase::AbrirBase(short Access) {
    if (m_ruta.isEmpty()) {
        m_pantalla.Mensaje(QStringLiteral("Debe especificar la ubicación de la Base de Datos."));
        return false;
    }
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Ocupado);
    m_cadena = kPrefijoCadena + m_ruta;
    ErrorSistema error(0, QString());
    const bool ok = Intentar(
        [&] {
            // The previous connection is closed before the new one is tried, so a failed opening
            // leaves the session with none.
            m_base.reset();
            m_base = AbrirArchivoBase(OrigenDeDatos(m_cadena));
            // Connect mode read-only: the engine refuses every change.
            if (Access == 1)
                m_base->EjecutarTexto(QStringLiteral("PRAGMA query_only = ON"));
        },
        error);
    m_abierto = ok;
    if (!ok) {
        m_base.reset();
        m_pantalla.Mensaje(QString::number(error.Numero()) +
                           QStringLiteral("[Abrir Base de Datos] & ") + error.Descripcion() +
                           kSaltoLinea + kSaltoLinea + m_cadena);
    }
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
    return ok;
}

// Takes a whole connection string instead of the stored path, and leaves m_ruta and m_cadena as
// they were. There is no read-only choice here.
bool ClassBase::AbrirBaseExt(const QString& Str) {
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Ocupado);
    ErrorSistema error(0, QString());
    const bool ok = Intentar(
        [&] {
            // The existing connection is opened, as the data-access layer does:
            // an open one refuses to be opened again.
            if (m_base)
                throw Errores::ObjetoAbierto({}, kOrigen);
            m_base = AbrirArchivoBase(OrigenDeDatos(Str));
        },
        error);
    m_abierto = ok;
    if (!ok)
        m_pantalla.Mensaje(error.Descripcion());
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
    return ok;
}

void ClassBase::CerrarBase() {
    if (!m_abierto)
        return;
    // Result sets opened earlier stay usable, as they hold copies of their rows.
    m_base.reset();
    m_abierto = false;
}

void ClassBase::AbrirRS(std::unique_ptr<ConjuntoLocal>& rs, const QString& Sql, short Modo,
                        short Desconect) {
    // Every mode reads the rows when it opens, so every result set can go back
    // to its first row and stays usable without the connection.
    Q_UNUSED(Modo);
    Q_UNUSED(Desconect);
    AbrirRS(rs, Sql, QStringList());
}

void ClassBase::AbrirRS(std::unique_ptr<ConjuntoLocal>& rs, const QString& Sql,
                        const QStringList& Parametros) {
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Ocupado);
    ErrorSistema error(0, QString());
    const bool ok = Intentar(
        [&] {
            // The caller's old set is dropped first, so after a failure rs does not still show the
            // rows of an earlier query.
            rs.reset();
            rs = std::make_unique<ConjuntoLocal>();
            // A blank text is announced but does not end the step; the query is still attempted.
            if (Texto::Recortar(Sql).isEmpty())
                m_pantalla.Mensaje(
                    QStringLiteral("Debe ingresar una instruccion SQL o el nombre de una Tabla"));
            if (!m_base)
                FallarCerrado();
            QStringList columnas;
            QVector<QVector<QVariant>> filas;
            // The rows go into local lists first: an error halfway leaves no partial rows in rs.
            // The statement is released at the end of this line, before the set is filled.
            m_base->Consultar(Sql, Parametros)->LeerFilas(columnas, filas);
            // A statement that returns no rows (an action query) leaves the
            // result set closed, as the data-access layer does.
            rs->m_abierto = !columnas.isEmpty();
            rs->m_columnas = columnas;
            rs->m_filas = std::move(filas);
            rs->m_actual = 0;
        },
        error);
    if (!ok)
        m_pantalla.Mensaje(FalloDeConsulta(error), Pantalla::Icono::Critico);
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
}

long ClassBase::Ejecutar(const QString& Sql, short INVISIBLE) {
    const QString recortado = Texto::Recortar(Sql);
    if (recortado.isEmpty())
        m_pantalla.Mensaje(QStringLiteral("Falta Parametro SQL"));
    QString sentencia = recortado;
    sentencia.replace(QChar(0x8D), QLatin1Char(' '));
    return Correr(
        [&](BaseSqlite& base) {
            // Raised inside the step, so an empty statement takes the same path as an engine
            // error, including the silence asked for by INVISIBLE.
            if (sentencia.isEmpty())
                throw Errores::SinTextoDeComando({}, kOrigen);
            return base.EjecutarTexto(sentencia);
        },
        [&] { return sentencia; }, INVISIBLE);
}

// Shared path of the operations that change data. It returns the affected rows, or 0 after a
// failure, so 0 alone does not tell an error from a statement that changed nothing. The text for
// the message comes from a function because building it can be costly, as for InsertarFila, and is
// needed only on failure.
long ClassBase::Correr(const std::function<long(BaseSqlite&)>& paso,
                       const std::function<QString()>& sentencia, short INVISIBLE) {
    long afectados = 0;
    ErrorSistema error(0, QString());
    const bool ok = Intentar(
        [&] {
            if (!m_base)
                FallarCerrado();
            afectados = paso(*m_base);
        },
        error);
    if (ok)
        return afectados;
    // Must come before the message: when it raises, the cancellation replaces the message, and it
    // does so even if INVISIBLE is 1.
    CancelarLlenado(error);
    if (INVISIBLE != 1)
        m_pantalla.Mensaje(Detalle(error) + QStringLiteral("Seccion: clBASE.Ejecutar") +
                               kSaltoLinea + sentencia(),
                           Pantalla::Icono::Critico);
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
    return 0;
}

long ClassBase::InsertarFila(const QString& insercion, const QVector<QStringView>& valores,
                             short INVISIBLE) {
    // Ejecutar turns every U+008D of its text into a blank: so do the values
    // (a copy only for a value that holds one).
    const QVector<QStringView>* enviados = &valores;
    QVector<QStringView> cambiados;
    QStringList copias;
    for (int i = 0; i < valores.size(); ++i) {
        if (!valores.at(i).contains(QChar(0x8D)))
            continue;
        // The list is duplicated once, at the first value that needs changing; the other entries
        // go on viewing the caller's texts.
        if (cambiados.isEmpty())
            cambiados = valores;
        copias << valores.at(i).toString().replace(QChar(0x8D), QLatin1Char(' '));
        // The view points into the text held by copias, which must therefore outlive the
        // insertion. Growing copias moves the QString objects but not their characters, so earlier
        // views stay valid.
        cambiados[i] = copias.constLast();
        enviados = &cambiados;
    }
    return Correr([&](BaseSqlite& base) { return base.InsertarFila(insercion, *enviados); },
                  [&] { return Texto::Recortar(IConexion::TextoDeFila(insercion, *enviados)); },
                  INVISIBLE);
}

bool ClassBase::Recorrer(const QString& Sql,
                         const std::function<void(const ConsultaSqlite&)>& fila) {
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Ocupado);
    // What fila raises is not a failure of the query: it passes on.
    std::exception_ptr delLector;
    ErrorSistema error(0, QString());
    const bool ok = Intentar(
        [&] {
            if (!m_base)
                FallarCerrado();
            const std::unique_ptr<ConsultaSqlite> consulta = m_base->Consultar(Sql);
            while (consulta->Paso()) {
                try {
                    fila(*consulta);
                } catch (...) {
                    // Catches every type, so an exception from fila reaches the caller as it was
                    // instead of being translated by Intentar. The return ends the step normally
                    // and releases the statement before the exception is raised again.
                    delLector = std::current_exception();
                    return;
                }
            }
        },
        error);
    if (delLector)
        std::rethrow_exception(delLector);
    if (!ok) {
        CancelarLlenado(error);
        m_pantalla.Mensaje(FalloDeConsulta(error), Pantalla::Icono::Critico);
    }
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
    return ok;
}

void ClassBase::CancelarLlenado(const ErrorSistema& error) {
    if (m_tablaLlenada.isEmpty())
        return;
    // An empty cause marks an ordinary failure, which goes back to the caller to be reported in
    // the usual way.
    const QString causa = TransaccionCarga::Causa(error);
    if (causa.isEmpty())
        return;
    // Going on would write the output from a table half filled.
    const QString tabla = m_tablaLlenada;
    // Cleared so that later failures are no longer taken as part of this filling; the name was
    // copied above for the message.
    m_tablaLlenada.clear();
    // The rollback has to come before the exception, whose text states that the table was not
    // modified.
    RevertirTransaccion();
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
    throw CargaInterrumpida(
        QStringLiteral("El llenado de la tabla local %1 se canceló: %2.").arg(tabla, causa) +
            kSaltoLinea + kSaltoLinea + TransaccionCarga::Detalle(error) + kSaltoLinea +
            kSaltoLinea + QStringLiteral("La tabla local %1 no se modificó.").arg(tabla),
        error);
}

bool ClassBase::IniciarTransaccion() {
    // A session that did not open has already said so.
    if (!m_base)
        return false;
    Ejecutar(QStringLiteral("BEGIN"), 0);
    // The engine's own state decides, because Ejecutar returns 0 for a successful BEGIN as well as
    // for a failed one.
    return m_base->EnTransaccion();
}

bool ClassBase::ConfirmarTransaccion() {
    if (!m_base || !m_base->EnTransaccion())
        return true;
    Ejecutar(QStringLiteral("COMMIT"), 0);
    // A COMMIT can fail and leave the transaction open, for instance while another connection
    // holds the database. It is then rolled back, so no transaction stays pending for the next
    // operation.
    if (!m_base->EnTransaccion())
        return true;
    RevertirTransaccion();
    return false;
}

void ClassBase::EscribirTransaccion() {
    if (!m_base || !m_base->EnTransaccion())
        return;
    // A failure here is shown with COMMIT as its statement. Writing pages affects no rows, hence
    // the 0.
    Correr(
        [](BaseSqlite& base) {
            base.EscribirPaginas();
            return 0L;
        },
        [] { return QStringLiteral("COMMIT"); }, 0);
}

void ClassBase::RevertirTransaccion() noexcept {
    // The engine may already have ended the transaction by itself after an error, and a ROLLBACK
    // would then fail.
    if (!m_base || !m_base->EnTransaccion())
        return;
    try {
        // Goes straight to the connection and not through Ejecutar, which could show a second
        // message or enter CancelarLlenado again while it is handling a failure.
        m_base->EjecutarTexto(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // Closing the connection undoes whatever is still open.
    }
}

bool ClassBase::IsRecord(ConjuntoLocal* rs) {
    bool hay = false;
    ErrorSistema error(0, QString());
    const bool ok = Intentar(
        [&] {
            if (!rs)
                throw Errores::SinObjeto({}, kOrigen);
            // Asks whether the set has rows, not whether it stands on one: past the last row of a
            // filled set Principio() is false, so the answer is still true.
            hay = !(rs->Fin() && rs->Principio());
        },
        error);
    if (!ok)
        m_pantalla.Mensaje(QString::number(error.Numero()) +
                           QStringLiteral(" [clsBase.IsRecord] ") + error.Descripcion());
    return ok && hay;
}

// Blank text counts as empty just like null; the number 0 does not, since its text is "0".
bool ClassBase::IsEmpty(const QVariant& Valor) {
    return EsNulo(Valor) || Texto::Recortar(Valor.toString()).isEmpty();
}

QString ClassBase::PonerBarra(const QString& StrInput) {
    return Rutas::ConSeparador(StrInput);
}

QString ClassBase::EsNumero(const QVariant& Valor) {
    if (IsEmpty(Valor))
        return QStringLiteral("0");
    QString resultado;
    ErrorSistema error(0, QString());
    const bool ok = Intentar(
        [&] {
            bool numero = false;
            double d = 0;
            const QLocale regional;
            // Values that are already numeric skip the text parsing, so the locale cannot change
            // how they are read.
            switch (Valor.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                d = Valor.toDouble(&numero);
                break;
            default: {
                const QString texto = Texto::Recortar(Valor.toString());
                // The user's locale goes first and the C locale is only the second try. Where the
                // comma is the decimal sign and the point groups thousands, "1.500" is read as
                // 1500, not as one and a half.
                d = regional.toDouble(texto, &numero);
                if (!numero)
                    d = QLocale::c().toDouble(texto, &numero);
            }
            }
            if (!numero) {
                resultado = QStringLiteral("0");
                return;
            }
            // Text that is no number has already given "0"; an infinite or NaN value instead shows
            // the overflow message and returns empty text.
            if (!std::isfinite(d))
                throw Errores::Desbordamiento({}, kOrigen);
            QLocale salida = regional;
            // Without this, 1234567.5 would come out with thousands separators.
            salida.setNumberOptions(QLocale::OmitGroupSeparator);
            // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 comes out
            // as 0.3 with the locale's decimal sign. Very large or very small values turn to
            // exponent form.
            resultado = salida.toString(d, 'g', 15);
        },
        error);
    if (ok)
        return resultado;
    m_pantalla.Mensaje(QString::number(error.Numero()) + QStringLiteral(" [ClassBase.EsNumero] ") +
                       error.Descripcion());
    return QString();
}

QString ClassBase::IsTrNull(const QVariant& Valor) {
    return EsNulo(Valor) ? QString() : Texto::Recortar(Valor.toString());
}

// Builds the part of an SQL condition that follows a column name. Null needs its own form because
// a comparison with = NULL is never true in SQL; blank text that is not null gives = ''.
QString ClassBase::IsTrNullEx(const QVariant& Valor) {
    if (EsNulo(Valor))
        return QStringLiteral(" is null");
    QString texto = Texto::Recortar(Valor.toString());
    // Doubling the quote keeps it from ending the literal: d'or becomes = 'd''or'.
    texto.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral(" = '") + texto + QLatin1Char('\'');
}

QString ClassBase::AgregarSpc(const QString& Var1, const QVariant& Cantidad) {
    // Spaces in front align to the right: "7" with a width of 3 gives two spaces and the 7.
    return Ajustar(Var1, Cantidad, true);
}

QString ClassBase::AgregarSpc2(const QString& Var1, const QVariant& Cantidad) {
    return Ajustar(Var1, Cantidad, false);
}

QString ClassBase::CambiarXPunto(const QString& Valor) {
    QString r = Valor;
    // Replaces every comma, not just a decimal one: "3,5" becomes "3.5", but "1,234,5" would
    // become "1.234.5", so the text should carry no thousands separators. EsNumero already leaves
    // them out.
    r.replace(QLatin1Char(','), QLatin1Char('.'));
    return r;
}
