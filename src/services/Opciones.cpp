/*
 * Turns the command line into a Lectura and gives the answers that end a program before it starts.
 * Leer checks the words against a table of Opcion entries, and Uso lays out such a table as help
 * text. Atender takes the Lectura and writes the error, the help or the version. Atender and
 * AtenderSinPantalla return an exit status, or -1 when the program is to go on.
 */
#include "services/Opciones.h"

#include <QtGlobal>

#include <cstdio>

namespace Opciones {

namespace {

void Escribir(std::FILE* f, const QString& texto) {
    const QByteArray b = texto.toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
    std::fflush(f);
}

QString Firma(const Opcion& opcion) {
    return (QStringList(opcion.nombre) + opcion.valores).join(QLatin1Char(' '));
}

// Width of the usage text: an 80-column terminal without wrapping.
constexpr qsizetype kColumnas = 79;

// The words of a help text as lines of at most ancho characters (a longer word
// stands alone).
QStringList Cortar(const QString& texto, qsizetype ancho) {
    QStringList lineas;
    QString linea;
    for (const QString& palabra : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the joining blank: with ancho 20, a line of 12 and a word of 8 make 21, so the
        // word starts a new line.
        if (!linea.isEmpty() && linea.size() + 1 + palabra.size() > ancho) {
            lineas << linea;
            linea.clear();
        }
        linea += (linea.isEmpty() ? QString() : QStringLiteral(" ")) + palabra;
    }
    // An empty text still yields one empty line, because Uso takes the first line unconditionally.
    if (!linea.isEmpty() || lineas.isEmpty())
        lineas << linea;
    return lineas;
}

} // namespace

QVector<Opcion> Comunes() {
    return {{QStringLiteral("--help"), {}, QStringLiteral("muestra este texto y termina")},
            {QStringLiteral("--version"), {}, QStringLiteral("muestra la versión y termina")}};
}

Lectura Leer(const QVector<Opcion>& tabla, const QStringList& argumentos) {
    Lectura lectura;
    // Stored before the checks, so a refused Lectura still holds the whole text.
    lectura.m_texto = argumentos.join(QLatin1Char(' '));
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& palabra = argumentos.at(i);
        if (!palabra.startsWith(QLatin1String("--")))
            continue;
        const Opcion* opcion = nullptr;
        for (const Opcion& o : tabla)
            if (o.nombre == palabra)
                opcion = &o;
        if (!opcion) {
            lectura.m_error = QStringLiteral("opción desconocida: ") + palabra;
            return lectura;
        }
        // Counts the words left after this one: with 3 arguments and i = 1 there is one, too few
        // for an option that takes two.
        if (argumentos.size() - 1 - i < opcion->valores.size()) {
            lectura.m_error = QStringLiteral("%1 necesita %2")
                                  .arg(palabra, opcion->valores.join(QLatin1Char(' ')));
            return lectura;
        }
        lectura.m_elegidas.insert(palabra, argumentos.mid(i + 1, opcion->valores.size()));
        // Steps over the values, so one that begins with "--" is not looked up as an option.
        i += opcion->valores.size();
    }
    return lectura;
}

QString Uso(const QString& programa, const QString& descripcion, const QVector<Opcion>& tabla,
            const QString& pie) {
    qsizetype ancho = 0;
    for (const Opcion& o : tabla)
        ancho = qMax(ancho, Firma(o).size());
    QString texto =
        QStringLiteral("Uso: %1 [opciones]\n\n%2\n\nOpciones:\n").arg(programa, descripcion);
    // Matches the two blanks on each side of the signature column. A longest signature of 20 gives
    // an indent of 24 and leaves 55 for the help; past 55 the minimum of 20 applies and lines may
    // exceed kColumnas.
    const QString sangria(2 + ancho + 2, QLatin1Char(' '));
    for (const Opcion& o : tabla) {
        const QStringList lineas = Cortar(o.ayuda, qMax<qsizetype>(20, kColumnas - sangria.size()));
        texto += QStringLiteral("  %1  %2\n").arg(Firma(o).leftJustified(ancho), lineas.first());
        for (qsizetype i = 1; i < lineas.size(); ++i)
            texto += sangria + lineas.at(i) + QLatin1Char('\n');
    }
    if (!pie.isEmpty())
        texto += QLatin1Char('\n') + pie + QLatin1Char('\n');
    return texto;
}

int Atender(const Lectura& lectura, const QString& programa, const QString& uso,
            const QString& version) {
    return Atender(
        lectura, programa, [&uso] { return uso; }, version);
}

int Atender(const Lectura& lectura, const QString& programa, const std::function<QString()>& uso,
            const QString& version) {
    // Comes first: a refused line returns 2 even if --help was read before the bad word.
    if (!lectura.Valida()) {
        Escribir(stderr, QStringLiteral("%1: %2\n\n%3").arg(programa, lectura.Error(), uso()));
        return 2;
    }
    if (lectura.Tiene(QStringLiteral("--help"))) {
        Escribir(stdout, uso());
        return 0;
    }
    if (lectura.Tiene(QStringLiteral("--version"))) {
        Escribir(stdout, version + QLatin1Char('\n'));
        return 0;
    }
    return -1;
}

bool HayPantalla() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A variable that is set but empty counts as missing.
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    return false;
#else
    return true;
#endif
}

int AtenderSinPantalla(const QString& programa) {
    if (HayPantalla())
        return -1;
    Escribir(stderr, QStringLiteral("%1: no hay pantalla para la ventana (DISPLAY y "
                                    "WAYLAND_DISPLAY vacías); sin ventana: %1 --consola\n")
                         .arg(programa));
    return 1;
}

QStringList Argumentos(int argc, char** argv) {
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    return argumentos;
}

} // namespace Opciones
