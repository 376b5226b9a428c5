#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The command line of both programs. Each program lists the options it knows in
// a table; a word that begins with "--" and is not in it is refused before
// anything starts. Other words are left alone: tariffload looks for
// "-NcmMode=1" in the whole command line text (Texto).
namespace Opciones {

struct Opcion {
    QString nombre;      // "--consola"; an entry without "--" is only listed in the usage
    QStringList valores; // the values that follow it, in order: {"FILE", "OUTDIR"}
    QString ayuda;       // its line in the usage text
};

// --help and --version, which every program has.
QVector<Opcion> Comunes();

// What the command line asked for.
class Lectura {
public:
    bool Valida() const { return m_error.isEmpty(); }
    // Why it was refused: an unknown option or missing values.
    QString Error() const { return m_error; }
    bool Tiene(const QString& nombre) const { return m_elegidas.contains(nombre); }
    // The values given to an option (the last time it appears).
    QStringList Valores(const QString& nombre) const { return m_elegidas.value(nombre); }
    // The whole command line: the arguments joined by single spaces.
    const QString& Texto() const { return m_texto; }

private:
    friend Lectura Leer(const QVector<Opcion>&, const QStringList&);
    QString m_error;
    QString m_texto;
    QHash<QString, QStringList> m_elegidas;
};

// Reads the arguments after the program's name.
Lectura Leer(const QVector<Opcion>& tabla, const QStringList& argumentos);

// The usage text: the program's line, what it does, its options, and a closing
// part (exit statuses, files). Each option's help is cut at blanks to fit 80
// columns, its further lines under its first.
QString Uso(const QString& programa, const QString& descripcion, const QVector<Opcion>& tabla,
            const QString& pie);

// The answer every program gives before it starts: the usage on standard output
// for --help (0), the version line for --version (0), the reason and the usage on
// standard error for a refused command line (2). -1 when the program goes on.
int Atender(const Lectura& lectura, const QString& programa, const QString& uso,
            const QString& version);
// The same with the usage built only when it is shown.
int Atender(const Lectura& lectura, const QString& programa, const std::function<QString()>& uso,
            const QString& version);

// On X11 or Wayland a window needs a display; without one Qt aborts with the
// advice to reinstall. A platform named explicitly is left to Qt.
bool HayPantalla();

// The answer of a program whose window has no display: on standard error why,
// and the console in its place (1). -1 when there is a display.
int AtenderSinPantalla(const QString& programa);

// argv after the program's name, in the local 8-bit encoding, before any
// QCoreApplication exists.
QStringList Argumentos(int argc, char** argv);

} // namespace Opciones
