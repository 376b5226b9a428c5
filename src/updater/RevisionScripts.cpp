/*
 * Reads the scripts of a run into memory and judges them there, without sending anything to the
 * database. Leer opens each file once, records its size and time of change and keeps either its
 * batches or the error that stopped the reading. Rechazo and Listado then work on those results
 * alone, the first giving the reasons not to run and the second an outline of the batches.
 * Cambiados goes back to the disk and compares each file with what was recorded. Both Rechazo and
 * Cambiados answer with an empty text when they have nothing to report.
 */
#include "RevisionScripts.h"

#include "ScriptsPendientes.h"
#include "TextoMostrado.h"

#include "services/ArchivoEntrada.h"
#include "services/TextoSql.h"

#include <QFile>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RevisionScripts {

namespace {

// Refusal lines shown at most for each kind; the rest are counted.
constexpr int kRechazosMostrados = 20;
// The positions of the run are 16-bit.
constexpr qsizetype kMaximoLotes = std::numeric_limits<qint16>::max();

// The size, and the time of the last change in whole milliseconds: 12 s and 345678901 ns give
// 12345. Leer and Cambiados both come through here, so their values can be compared directly.
ArchivoEntrada::Huella HuellaDe(const struct stat& datos) {
    return {qint64(datos.st_size),
            qint64(datos.st_mtim.tv_sec) * 1000 + datos.st_mtim.tv_nsec / 1000000};
}

// Returns the whole content or throws one of the system errors that Leer catches. The fingerprint
// is filled in only after the descriptor has proved to be a regular file; on an earlier failure it
// keeps the value it came with.
QByteArray LeerScript(const QByteArray& ruta, ArchivoEntrada::Huella& huella) {
    // By the path's bytes: the name may not be valid in the file system's
    // encoding.
    // Without waiting: what was a script when it was listed may have become a
    // FIFO, which would wait for a writer, or a device, which would never end.
    const int descriptor = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        // A script that has vanished since it was listed is told apart from one that is there but
        // cannot be opened.
        if (errno == ENOENT)
            throw Errores::ArchivoNoEncontrado();
        throw Errores::ErrorDeAcceso();
    }
    struct stat datos {};
    // The check is made on the open descriptor and not on the path, so the file examined is the
    // one read below even if the name is given to another file meanwhile.
    if (::fstat(descriptor, &datos) != 0 || !S_ISREG(datos.st_mode)) {
        ::close(descriptor);
        // An empty answer leaves the error without the colon and the detail.
        const QString queEs = ArchivoEntrada::NoEsArchivo(ruta);
        throw Errores::ErrorDeAcceso(queEs.isEmpty() ? QString() : QStringLiteral(": ") + queEs);
    }
    // Taken before the first byte is read: a change from here on is seen.
    huella = HuellaDe(datos);
    QFile archivo;
    // From a successful open on, the QFile owns the descriptor and closes it on each way out, the
    // throw below included. When open fails it has not taken it over, so it is closed by hand.
    if (!archivo.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw Errores::ErrorDeAcceso();
    }
    QByteArray bytes = archivo.readAll();
    // readAll has no failure result of its own: after a read error it may return just part of the
    // file. Without this test a script cut short would be taken as complete.
    if (archivo.error() != QFileDevice::NoError)
        throw Errores::ErrorES();
    return bytes;
}

// One kind of refusal: why, in a sentence, and the scripts or batches it
// names.
struct Clase {
    // Begins in lower case because it normally follows a prefix with a colon; Rechazo raises its
    // first letter when it begins a paragraph.
    QString motivo;
    QString unidad; // what the "… y N más" line counts
    QStringList lineas;
    // Counts the lines dropped as well as those kept, so zero means that this kind found nothing.
    int cuantos = 0;

    // The count goes up before the comparison, so the twentieth line is still kept and the
    // twenty-first is only counted.
    void Agregar(const QString& linea) {
        if (++cuantos <= kRechazosMostrados)
            lineas << linea;
    }
    // With 23 lines of unit "lotes" this gives the first 20 and then "… y 3 lotes más.". There is
    // no line end after the last line; Rechazo adds one before the next kind.
    QString Lineas() const {
        QStringList todas = lineas;
        if (cuantos > kRechazosMostrados)
            todas << QStringLiteral("… y %1 %2 más.")
                         .arg(QString::number(cuantos - kRechazosMostrados), unidad);
        return todas.join(QLatin1Char('\n'));
    }
};

// A line of a script as a refusal names it: one line of a width that fits.
QString LineaCorta(const QString& linea) {
    return TextoMostrado::Recortar(linea, 1).texto;
}

// Where a batch ends when the separator line that ended it lay inside
// something quoted: a literal or a quoted name (the text sent would be
// refused), or a block comment.
enum class Corte { Fuera, Citado, Comentario };

// Walks the batch piece by piece, and the last piece visited decides the answer. A closed literal
// is followed at least by the CR LF that ends each batch, whereas an open one swallows it and
// stays last.
Corte DondeTermina(QStringView lote) {
    Corte corte = Corte::Fuera;
    TextoSql::RecorrerCon(lote, [&](TextoSql::Clase clase, int inicio, int fin) {
        // Cleared for each piece, so that nothing found in an earlier one survives to the end.
        corte = Corte::Fuera;
        if (clase == TextoSql::Clase::Comentario) {
            // A comment -- ends with its line; a /* one only at its */.
            if (lote.mid(inicio).startsWith(QLatin1String("/*")) &&
                !(fin - inicio >= 4 && lote.mid(fin - 2, 2) == QLatin1String("*/")))
                corte = Corte::Comentario;
            return;
        }
        if (clase != TextoSql::Clase::Literal && clase != TextoSql::Clase::Nombre)
            return;
        // Closed when its first closing quote that is not doubled is its end.
        const QChar apertura = lote.at(inicio);
        // A name in square brackets ends with a different character from the one that opens it;
        // the other quotes close with themselves.
        const QChar cierre = apertura == QLatin1Char('[') ? QLatin1Char(']') : apertura;
        for (int j = inicio + 1; j < fin; ++j) {
            if (lote.at(j) != cierre)
                continue;
            // A doubled quote is a quote inside the text, so both characters are skipped. In
            // 'it''s' the pair is passed over and the last quote closes it; in 'it'' the pair uses
            // up the end and the literal stays open.
            if (cierre != QLatin1Char(']') && j + 1 < fin && lote.at(j + 1) == cierre) {
                ++j;
                continue;
            }
            return;
        }
        corte = Corte::Citado;
    });
    return corte;
}

} // namespace

// Gives one entry for each name, in the order received. A script that fails does not stop the
// others, so a check can report all of them at once.
QVector<Leido> Leer(const QString& carpeta, const QStringList& nombres) {
    QVector<Leido> scripts;
    scripts.reserve(nombres.size());
    for (const QString& nombre : nombres) {
        Leido script;
        script.nombre = nombre;
        try {
            // The fingerprint is passed by reference and filled during the reading, before the
            // cut.
            script.cortado =
                Lotes::CortarScript(LeerScript(RutaDeScript(carpeta, nombre), script.huella));
        } catch (const ErrorSistema& e) {
            // The error is stored for whoever goes through the entries; its batches were never
            // assigned. Exceptions that are not an ErrorSistema pass through.
            script.error = e;
        }
        scripts.push_back(std::move(script));
    }
    return scripts;
}

// Looks up each path again, so a file replaced by another under the same name is compared too.
// Contents are not read again: a difference in size or time is what counts.
QString Cambiados(const QString& carpeta, const QVector<Leido>& scripts) {
    QStringList lineas;
    for (const Leido& script : scripts) {
        struct stat datos {};
        // When stat fails, as for a deleted script, a default fingerprint stands in for the
        // present state and is compared like any other.
        const ArchivoEntrada::Huella ahora =
            ::stat(RutaDeScript(carpeta, script.nombre).constData(), &datos) == 0
                ? HuellaDe(datos)
                : ArchivoEntrada::Huella();
        if (ahora != script.huella)
            lineas << QStringLiteral("Script: %1 - al leerlo %2, antes de confirmar %3")
                          .arg(NombreVisible(script.nombre), ArchivoEntrada::ComoEra(script.huella),
                               ArchivoEntrada::ComoEra(ahora));
    }
    return lineas.join(QLatin1Char('\n'));
}

// Gathers the findings by kind and then joins the kinds that have some. The check reports more
// than the run does: unreadable files, batches cut inside quotes, null characters, a GO on the
// first line and too many batches are added only under Comprobacion. The text states that no
// script was run, so this must be called before the first batch is sent.
QString Rechazo(const QVector<Leido>& scripts, SentenciasDeTransaccion::Dialecto dialecto,
                Alcance alcance, const QStringList& noScripts) {
    const bool comprobacion = alcance == Alcance::Comprobacion;
    Clase otros{QStringLiteral("estos nombres terminan en .sql pero no son archivos que se puedan "
                               "leer: lo que se quiso aplicar con ellos no se ejecutaría. "
                               "Renómbrelos o quítelos de la carpeta."),
                QStringLiteral("nombres")};
    for (const QString& linea : noScripts)
        otros.Agregar(linea);
    Clase noDecodificables{QStringLiteral("estos scripts tienen texto que no es válido en la "
                                          "codificación que indica su marca de orden de bytes "
                                          "(UTF-8 o UTF-16)."),
                           QStringLiteral("scripts")};
    Clase mezclados{QStringLiteral("estos scripts mezclan codificaciones: una línea es texto UTF-8 "
                                   "con caracteres no ASCII y otra no es UTF-8 válido. Leídos "
                                   "como Windows-1252, sus textos UTF-8 se guardarían alterados "
                                   "(é como Ã©); guárdelos enteros en una sola codificación."),
                    QStringLiteral("scripts")};
    Clase ilegibles{QStringLiteral("estos scripts no se pueden leer."), QStringLiteral("scripts")};
    Clase sinEjecutar{QStringLiteral("falta una línea GO después de la última sentencia: lo que "
                                     "sigue a la última línea GO de un script, o un script sin "
                                     "ninguna, no se ejecutaría."),
                      QStringLiteral("scripts")};
    Clase transacciones{QStringLiteral("estos lotes terminan o inician una transacción, lo que "
                                       "confirmaría o revertiría por su cuenta parte de la "
                                       "actualización."),
                        QStringLiteral("lotes")};
    Clase sinEfecto{QStringLiteral("estos lotes activan las claves foráneas (PRAGMA foreign_keys), "
                                   "lo que dentro de la transacción de la actualización no tiene "
                                   "efecto: sus claves no se harían cumplir."),
                    QStringLiteral("lotes")};
    Clase primeraGo{QStringLiteral("estos scripts empiezan con una línea GO: en la primera línea "
                                   "GO no separa (no tiene un fin de línea antes), así que su "
                                   "lote 0 empezaría con GO, que no es una sentencia, y la base "
                                   "de datos lo rechazaría. Quite esa línea."),
                    QStringLiteral("scripts")};
    Clase cortados{QStringLiteral("estos lotes terminan dentro de un literal o de un nombre entre "
                                  "comillas: la línea que los cortó empieza con GO (o go, Go, gO) "
                                  "pero está dentro de él, y la base de datos rechazaría el lote "
                                  "cortado."),
                   QStringLiteral("lotes")};
    // SQL Server refuses a batch whose comment is not closed. SQLite takes it,
    // and runs as statements what followed the separator line inside the
    // comment: only the last batch, after which nothing runs, is harmless.
    const bool sqlServer = dialecto == SentenciasDeTransaccion::Dialecto::SqlServer;
    Clase enComentarios{
        QStringLiteral("estos lotes terminan dentro de un comentario /* */: la línea que los "
                       "cortó empieza con GO (o go, Go, gO) y corta el lote aunque esté dentro "
                       "del comentario, ") +
            (sqlServer ? QStringLiteral("y la base de datos rechazaría el lote cortado, al que "
                                        "le falta el cierre */.")
                       : QStringLiteral("así que lo que le sigue se ejecutaría como sentencias "
                                        "aunque el comentario lo ocultaba.")) +
            QStringLiteral(" Saque esa línea del comentario o haga que no empiece con GO."),
        QStringLiteral("lotes")};
    Clase nulos{QStringLiteral("estos lotes tienen un carácter nulo (byte 0), que la base de "
                               "datos no acepta en una sentencia: la ejecución fallaría en ellos "
                               "y se revertiría."),
                QStringLiteral("lotes")};
    Clase desbordados{QStringLiteral("estos scripts tienen más de 32767 lotes, más de los que la "
                                     "ejecución puede contar: se desbordaría en el lote 32767 y "
                                     "se revertiría."),
                      QStringLiteral("scripts")};
    for (const Leido& script : scripts) {
        const QString nombre = NombreVisible(script.nombre);
        // An entry with an error has no batches to examine, so it is skipped in both scopes. The
        // run gets no line for it here; the error remains in the entry.
        if (script.error) {
            if (comprobacion)
                ilegibles.Agregar(
                    QStringLiteral("Script: %1 - %2").arg(nombre, script.error->Descripcion()));
            continue;
        }
        const Lotes::Script& cortado = script.cortado;
        if (cortado.lineaNoDecodificable > 0)
            noDecodificables.Agregar(
                QStringLiteral("Script: %1 - Línea: %2")
                    .arg(nombre, QString::number(cortado.lineaNoDecodificable)));
        if (cortado.lineaUtf8 > 0)
            mezclados.Agregar(QStringLiteral("Script: %1 - Línea UTF-8: %2 - Línea no UTF-8: %3")
                                  .arg(nombre, QString::number(cortado.lineaUtf8),
                                       QString::number(cortado.lineaNoUtf8)));
        // Lines are counted from 1 and batches from 0, here and in the messages below.
        if (cortado.lineaSinEjecutar > 0)
            sinEjecutar.Agregar(QStringLiteral("Script: %1 - Línea: %2 - %3")
                                    .arg(nombre, QString::number(cortado.lineaSinEjecutar),
                                         LineaCorta(cortado.textoSinEjecutar)));
        for (qsizetype i = 0; i < cortado.lotes.size(); ++i) {
            // Each batch adds at most one line, for the finding that Buscar returns; sinEfecto
            // then chooses which of the two kinds receives it.
            const auto hallazgo = SentenciasDeTransaccion::Buscar(cortado.lotes.at(i), dialecto);
            if (hallazgo)
                (hallazgo->sinEfecto ? sinEfecto : transacciones)
                    .Agregar(QStringLiteral("Script: %1 - Lote: %2 - Línea del lote: %3 "
                                            "- %4")
                                 .arg(nombre, QString::number(i), QString::number(hallazgo->linea),
                                      hallazgo->sentencia));
        }
        for (qsizetype i = 0; i < cortado.lotes.size(); ++i) {
            const Corte corte = DondeTermina(cortado.lotes.at(i));
            // In a script of three batches under SQLite, a comment left open at the end of batch 0
            // or 1 is reported and one at the end of batch 2 is not. Under SQL Server all three
            // would be.
            const bool enComentario =
                corte == Corte::Comentario && (sqlServer || i + 1 < cortado.lotes.size());
            // A batch cut inside a literal or a quoted name is let through in a run and named only
            // by the check.
            if (!enComentario && !(comprobacion && corte == Corte::Citado))
                continue;
            (enComentario ? enComentarios : cortados)
                .Agregar(QStringLiteral("Script: %1 - Lote: %2 - %3")
                             .arg(nombre, QString::number(i),
                                  LineaCorta(Lotes::PrimeraLinea(cortado.lotes.at(i)))));
        }
        for (qsizetype i = 0; comprobacion && i < cortado.lotes.size(); ++i) {
            const QString& lote = cortado.lotes.at(i);
            const qsizetype nulo = lote.indexOf(QChar(0));
            if (nulo >= 0)
                nulos.Agregar(
                    QStringLiteral("Script: %1 - Lote: %2 - Línea del lote: %3")
                        .arg(nombre, QString::number(i),
                             QString::number(QStringView(lote).left(nulo).count(QLatin1Char('\n')) +
                                             1)));
        }
        if (comprobacion && cortado.primeraLineaGo)
            primeraGo.Agregar(QStringLiteral("Script: %1").arg(nombre));
        // A script of 32767 batches passes, its last index being 32766; with 32768 it is listed.
        if (comprobacion && cortado.lotes.size() > kMaximoLotes)
            desbordados.Agregar(QStringLiteral("Script: %1 - %2 lotes")
                                    .arg(nombre, QString::number(cortado.lotes.size())));
    }
    QString texto;
    // The order of this list is the order in which the reasons appear, whatever the order in which
    // they were found.
    for (const Clase* clase :
         {&otros, &noDecodificables, &mezclados, &ilegibles, &sinEjecutar, &transacciones,
          &sinEfecto, &enComentarios, &primeraGo, &cortados, &nulos, &desbordados}) {
        if (clase->cuantos == 0)
            continue;
        // Only the first kind that has findings carries the prefix and the sentence that nothing
        // was run, so these appear once.
        if (texto.isEmpty()) {
            texto = (comprobacion ? QStringLiteral("La actualización no se aplicaría: ")
                                  : QStringLiteral("Actualización rehusada: ")) +
                    clase->motivo +
                    QStringLiteral(" No se ejecutó ningún script; la base de datos no se "
                                   "modificó.\n");
        } else {
            // The leading line end closes the last line of the kind before. The reason then stands
            // alone, so "estos lotes" becomes "Estos lotes".
            texto += QLatin1Char('\n') + clase->motivo.left(1).toUpper() + clase->motivo.mid(1) +
                     QLatin1Char('\n');
        }
        texto += clase->Lineas();
    }
    return texto;
}

// One heading for each script and one indented line for each batch, numbered from 0 as in the
// refusals, so that the two can be read side by side. A script without batches shows "0 lotes" and
// nothing below it.
QString Listado(const QVector<Leido>& scripts) {
    QStringList lineas;
    for (const Leido& script : scripts) {
        const QString nombre = NombreVisible(script.nombre);
        if (script.error) {
            lineas << QStringLiteral("%1: no se puede leer (%2)")
                          .arg(nombre, script.error->Descripcion());
            continue;
        }
        const QStringList& lotes = script.cortado.lotes;
        lineas << nombre + QStringLiteral(": ") + Cuenta(int(lotes.size()), "lote", "lotes");
        for (qsizetype i = 0; i < lotes.size(); ++i)
            lineas << QStringLiteral("  lote %1: %2")
                          .arg(QString::number(i), LineaCorta(Lotes::PrimeraLinea(lotes.at(i))));
    }
    return lineas.join(QLatin1Char('\n'));
}

// Only exactly 1 takes the singular: "0 lotes", "1 lote", "2 lotes". Both words are read as
// Latin-1, so UTF-8 accents in them would come out garbled.
QString Cuenta(int n, const char* singular, const char* plural) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? singular : plural);
}

} // namespace RevisionScripts
