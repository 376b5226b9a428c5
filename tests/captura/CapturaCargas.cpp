// Records what the loads and the side tools send to either engine kind, what
// they show and what they write, on a few fixtures, one text file a case:
//
//     captura_cargas CARPETA
//
// Two builds that must behave alike give byte-identical folders (compare them
// with diff -r). SQL Server statements come from the recording connection;
// everything an SQLite database receives (the embedded main database and the
// local structure database) from a statement trace on every connection the
// process opens.
#include "support/CargasPrueba.h"
#include "support/CarpetaPrueba.h"
#include "support/ConexionGrabadora.h"
#include "support/PantallaGrabadora.h"

#include "Generador.h"
#include "Proceso.h"
#include "changes/ArchivoCambios.h"
#include "nomenclature/CargaNomenclatura.h"
#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Global.h"
#include "structures/Clfile.h"
#include "suffixes/CargaSufijos.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <thread>

namespace {

// Global because SQLite calls back through plain functions. Caso empties the list and turns the
// trace on, Terminar() turns it off, and the callbacks add nothing in between cases.
QStringList g_traza;
bool g_trazando = false;
// The checkpoints of the embedded engine run on a thread of their own, in no
// fixed order against the work: only the main thread's statements count.
std::thread::id g_hiloPrincipal;

// Notes one line per statement as it starts, its database file first. For SQLITE_TRACE_STMT the
// third argument is the prepared statement, which is why other kinds of event are turned away
// before the cast.
int AlSentenciar(unsigned tipo, void*, void* p, void*) {
    if (tipo != SQLITE_TRACE_STMT || !g_trazando || std::this_thread::get_id() != g_hiloPrincipal)
        return 0;
    auto* sentencia = static_cast<sqlite3_stmt*>(p);
    // The text with the bound values filled in. It is null when memory runs out or the result
    // would pass the length limit; the text with its placeholders then serves instead.
    char* expandida = sqlite3_expanded_sql(sentencia);
    // Only the file name is kept, as the folder is a temporary one. A database without a file
    // gives an empty name.
    const char* archivo = sqlite3_db_filename(sqlite3_db_handle(sentencia), "main");
    g_traza << QFileInfo(QString::fromUtf8(archivo ? archivo : "")).fileName() +
                   QStringLiteral(": ") +
                   QString::fromUtf8(expandida ? expandida : sqlite3_sql(sentencia));
    // The expanded text belongs to the caller and must be freed with SQLite's own function, which
    // takes null as well.
    sqlite3_free(expandida);
    return 0;
}

// Failures too, those of a statement that never ran among them (its text is
// in the engine's message).
void AlRegistrar(void*, int codigo, const char* mensaje) {
    // The message is appended after arg() has run, so a percent sign inside it is left as it is.
    if (g_trazando && std::this_thread::get_id() == g_hiloPrincipal)
        g_traza << QStringLiteral("log %1: ").arg(codigo) + QString::fromUtf8(mensaje);
}

// Runs for each connection as it is opened. Anything but SQLITE_OK here would make the opening
// itself fail.
int AlAbrir(sqlite3* base, const char**, const void*) {
    sqlite3_trace_v2(base, SQLITE_TRACE_STMT, &AlSentenciar, nullptr);
    return SQLITE_OK;
}

// What a load hands the embedded main database's connection, noted on the way.
class ConexionReenvio : public IConexion, public IConexionAbierta {
public:
    explicit ConexionReenvio(std::shared_ptr<IConexion> real) : m_real(std::move(real)) {}
    QStringList registro;

    void setSql(const QString& sql) override { m_real->setSql(sql); }
    QString Sql() const override { return m_real->Sql(); }
    void Ejecutar() override {
        Anotar(QStringLiteral("Ejecutar: ") + m_real->Sql(), [&] { m_real->Ejecutar(); });
    }
    // The answer gets a line of its own after the statement. If the real connection throws, that
    // line is missing and the error line stands in its place.
    bool crearrs(std::unique_ptr<IConjuntoRegistros>& rs) override {
        bool r = false;
        Anotar(QStringLiteral("crearrs: ") + m_real->Sql(), [&] { r = m_real->crearrs(rs); });
        registro << QStringLiteral("  -> %1").arg(r);
        return r;
    }
    // Returns itself and not the real open connection; otherwise BEGIN, COMMIT, ROLLBACK and the
    // direct texts would go past the record.
    IConexionAbierta& GetAssemblyConnection() override { return *this; }
    void InsertarFila(const QString& insercion, const QVector<QStringView>& valores) override {
        Anotar(QStringLiteral("InsertarFila: ") + TextoDeFila(insercion, valores),
               [&] { m_real->InsertarFila(insercion, valores); });
    }
    // Passes on the real answer, so that the load picks the same way of inserting rows as it would
    // without the recorder.
    bool FilasEnUtf8() const override { return m_real->FilasEnUtf8(); }
    void InsertarFilaUtf8(const QString& insercion, const QVector<QByteArrayView>& valores,
                          bool sinNulos) override {
        // Holds the converted texts that its views point to, so it has to outlive the note. The
        // real connection still gets the original bytes.
        const TextosDeFila textos(valores);
        Anotar(QStringLiteral("InsertarFilaUtf8: ") + TextoDeFila(insercion, textos.vistas),
               [&] { m_real->InsertarFilaUtf8(insercion, valores, sinNulos); });
    }
    void AlEsperarBloqueo(std::function<bool()> seguir) override {
        m_real->AlEsperarBloqueo(std::move(seguir));
    }
    void IniciarTransaccion() override {
        Anotar(QStringLiteral("BEGIN"), [&] { Abierta().IniciarTransaccion(); });
    }
    void ConfirmarTransaccion() override {
        Anotar(QStringLiteral("COMMIT"), [&] { Abierta().ConfirmarTransaccion(); });
    }
    void RevertirTransaccion() override {
        Anotar(QStringLiteral("ROLLBACK"), [&] { Abierta().RevertirTransaccion(); });
    }
    // A question that changes nothing, so it is passed on without a note.
    bool EnTransaccion() const override { return m_real->GetAssemblyConnection().EnTransaccion(); }
    void EjecutarTexto(const QString& texto) override {
        Anotar(QStringLiteral("EjecutarTexto: ") + texto, [&] { Abierta().EjecutarTexto(texto); });
    }

private:
    IConexionAbierta& Abierta() { return m_real->GetAssemblyConnection(); }
    // Notes the call before making it, so a call that fails is in the record too, followed by its
    // error. The error is thrown on, because the load's own handling of it is part of what is
    // captured.
    void Anotar(const QString& que, const std::function<void()>& accion) {
        registro << que;
        try {
            accion();
        } catch (const ErrorSistema& e) {
            registro << QStringLiteral("  -> error %1 (%2) de %3")
                            .arg(e.Numero())
                            .arg(e.Descripcion(), e.Origen());
            throw;
        }
    }
    std::shared_ptr<IConexion> m_real;
};

// Fixed values, so that the output does not depend on the day of the run: the first is the date
// handed to the side tools, the second the modification time given to the input files.
const QDate kFecha(2025, 12, 17);
const QDateTime kModificado(QDate(2025, 11, 3), QTime(10, 20, 30));

// Turns a file's bytes into plain ASCII that diff can show line by line. A line feed is written as
// \n followed by a real break, and a tab becomes \x09. The backslash is doubled, so a literal \x09
// in the file cannot be taken for an escaped byte.
QString Escapado(const QByteArray& bytes) {
    QString r;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n')
            r += QStringLiteral("\\n\n");
        else if (b == '\r')
            r += QStringLiteral("\\r");
        else if (b == '\\')
            r += QStringLiteral("\\\\");
        else if (b < 0x20 || b >= 0x7f)
            r += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        else
            r += QLatin1Char(c);
    }
    return r;
}

// One case: its folder, screen, program state and what it wrote.
struct Caso {
    QString nombre;
    bool sqlServer = false;
    std::unique_ptr<CargasPrueba> cargas;
    std::shared_ptr<ConexionReenvio> reenvio;
    QStringList salida;

    // The trace starts last: building the fixture runs statements of its own, and those must not
    // be in the record, nor may the lines of the case before.
    Caso(QString n, bool sql) : nombre(std::move(n)), sqlServer(sql) {
        cargas = std::make_unique<CargasPrueba>(sql);
        if (!sql) {
            // The load gets the recorder in place of the embedded connection, which the recorder
            // keeps alive. For the SQL Server kind the fixture's own recording connection does
            // this.
            reenvio = std::make_shared<ConexionReenvio>(cargas->global.ConexionNCM);
            cargas->global.ConexionNCM = reenvio;
        }
        FijarFechas();
        g_traza.clear();
        g_trazando = true;
    }
    CarpetaPrueba& carpeta() { return cargas->carpeta; }
    PantallaVigia& pantalla() { return cargas->pantalla; }
    Global& global() { return cargas->global; }
    QString Raiz() const { return QFileInfo(cargas->carpeta.Programa()).path(); }

    // Gives the input files a fixed modification time, since the fixture has only just written
    // them. They are opened for reading and writing because opening for writing alone would empty
    // them.
    void FijarFechas() {
        for (const char* r : {"datos/ncm.txt", "datos/sufijos.txt"}) {
            QFile f(carpeta().Ruta(QLatin1String(r)));
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(kModificado, QFileDevice::FileModificationTime);
        }
    }
    // The lines of a file as its bytes, without their CR LF.
    QList<QByteArray> LineasDe(const QString& relativa) {
        QFile f(carpeta().Ruta(relativa));
        f.open(QIODevice::ReadOnly);
        // The line feed at the end leaves an empty last piece: a CR LF b CR LF splits into a CR, b
        // CR and nothing. That piece is dropped, and chop(1) then takes the CR off the others, so
        // every line has to end in CR LF.
        QList<QByteArray> l = f.readAll().split('\n');
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        for (QByteArray& linea : l)
            linea.chop(1);
        return l;
    }
    // The reverse of LineasDe(): puts CR LF back after each line, so an empty list gives a file of
    // zero bytes. Writing changes the modification time, hence the fixed one is set again.
    void Escribir(const QString& relativa, const QList<QByteArray>& lineas) {
        QByteArray bytes;
        for (const QByteArray& linea : lineas)
            bytes += linea + "\r\n";
        carpeta().EscribirArchivo(relativa, bytes);
        QFile f(carpeta().Ruta(relativa));
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(kModificado, QFileDevice::FileModificationTime);
    }

    // The temporary folder has another name on each run, so it is replaced by a fixed mark
    // wherever it turns up in a text. The argument is a copy, as replace() changes it in place.
    QString Limpio(QString texto) const { return texto.replace(Raiz(), QStringLiteral("<tmp>")); }

    // Runs the action, noting what it raised.
    void Correr(const std::function<void()>& accion) {
        try {
            accion();
        } catch (const ErrorSistema& e) {
            salida << QStringLiteral("excepción ErrorSistema %1 (%2) de %3")
                          .arg(e.Numero())
                          .arg(Limpio(e.Descripcion()), e.Origen());
        } catch (const FinPrograma&) {
            // The program's own request to end, noted without its status.
            salida << QStringLiteral("excepción FinPrograma");
        } catch (const std::exception& e) {
            salida << QStringLiteral("excepción ") + QString::fromUtf8(e.what());
        }
    }

    // The outcome is written as the number of its enumerator, so reordering that enumeration
    // changes the output.
    void Resultado(const ResultadoCarga& r) {
        salida << QStringLiteral("resultado %1 desenlace=%2 filas=%3 rechazadas=%4 sinLeer=%5 "
                                 "rechazos=%6")
                      .arg(r.tabla)
                      .arg(int(r.desenlace))
                      .arg(r.filas)
                      .arg(r.rechazadas)
                      .arg(r.sinLeer)
                      .arg(Limpio(r.archivoRechazos));
    }

    // Gathers the record, the screen calls, the tables and the files under headings in a fixed
    // order, and writes it all as one text file with the case's name.
    void Terminar(const QString& carpetaSalida) {
        // First of all, because the queries further down open databases as well and would
        // otherwise be added to the trace.
        g_trazando = false;
        QStringList t;
        t << QStringLiteral("== caso ") + nombre;
        t << salida;
        t << QStringLiteral("== pantalla");
        int cesiones = 0;
        // Writes a run of yields as one line: three yields before a message give Ceder x3 and then
        // the message. With no yield counted it writes nothing.
        const auto soltar = [&] {
            if (cesiones)
                t << QStringLiteral("Ceder x%1").arg(cesiones);
            cesiones = 0;
        };
        for (const PantallaGrabadora::Llamada& l : pantalla().Llamadas()) {
            if (l.tipo == PantallaGrabadora::Tipo::Ceder) {
                ++cesiones;
                continue;
            }
            // Comes before the call is written, so that the yields keep their place in the
            // sequence.
            soltar();
            t << QStringLiteral("%1 [%2|%3|%4] %5")
                     .arg(int(l.tipo))
                     .arg(int(l.icono))
                     .arg(l.titulo)
                     .arg(int(l.puntero))
                     .arg(Limpio(l.texto));
        }
        // Once more for the yields after the last call, which no later call would bring out.
        soltar();
        t << QStringLiteral("== notas");
        for (const QString& n : pantalla().Notas())
            t << Limpio(n);
        t << QStringLiteral("== abierta al avisar");
        for (bool b : std::as_const(pantalla().abiertaAlAvisar))
            t << (b ? QStringLiteral("1") : QStringLiteral("0"));
        // Only the kind of engine in use has its recorder, so a case has either this section or
        // the one for the embedded connection.
        if (cargas->grabadora) {
            t << QStringLiteral("== sql server");
            for (const QString& s : cargas->grabadora->Registro())
                t << Limpio(s);
        }
        if (reenvio) {
            t << QStringLiteral("== conexion embebida");
            for (const QString& s : std::as_const(reenvio->registro))
                t << Limpio(s);
        }
        t << QStringLiteral("== sqlite");
        for (const QString& s : std::as_const(g_traza))
            t << Limpio(s);
        t << QStringLiteral("== tablas principales");
        // Read from the embedded main database whichever the engine kind. Ordering by rowid makes
        // the output independent of how the engine would choose to walk the table.
        for (const char* tabla : {"NCM", "SUFIDOS", "CONTROL_FECHA", "NCM_BienDeCapital",
                                  "impuestos_internos", "NCM_ImpuestoPais"}) {
            t << QStringLiteral("-- ") + QLatin1String(tabla);
            g_trazando = false;
            t << carpeta().Consultar(
                QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(tabla)));
        }
        t << QStringLiteral("== tablas locales");
        // An absolute path names a database of its own.
        const QString local = carpeta().Ruta(QStringLiteral("db/estruc_files.mdb"));
        for (const char* tabla : {"ncm", "sufidos", "aux", "sufidos_aux"}) {
            t << QStringLiteral("-- ") + QLatin1String(tabla);
            t << carpeta().Consultar(
                QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(tabla)), local);
        }
        t << QStringLiteral("== archivos");
        QDirIterator it(Raiz(), QDir::Files, QDirIterator::Subdirectories);
        QStringList archivos;
        while (it.hasNext())
            archivos << it.next();
        // A directory is listed in no fixed order, so the paths are sorted to keep the output the
        // same from run to run.
        archivos.sort();
        for (const QString& a : std::as_const(archivos)) {
            // Leaves out the components and libraries, which are no output of the case, and the
            // -wal and -shm companions of SQLite, which come and go with its connections.
            if (a.contains(QStringLiteral("/components/")) || a.endsWith(QStringLiteral(".so")) ||
                a.endsWith(QStringLiteral("-wal")) || a.endsWith(QStringLiteral("-shm")))
                continue;
            QFile f(a);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            // A database's size depends on when its checkpoints ran: its
            // rows are compared above.
            if (a.endsWith(QStringLiteral(".db")) || a.endsWith(QStringLiteral(".mdb")) ||
                a.contains(QStringLiteral("-wal")) || a.contains(QStringLiteral("-shm"))) {
                t << QStringLiteral("-- %1").arg(Limpio(a));
                continue;
            }
            // The size counts the file's real bytes, before the escapes make the text longer.
            t << QStringLiteral("-- %1 (%2 bytes)").arg(Limpio(a)).arg(bytes.size());
            t << Escapado(bytes);
        }
        QFile f(QDir(carpetaSalida).filePath(nombre + QStringLiteral(".txt")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(t.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
};

using Accion = std::function<void(Caso&)>;

// The name doubles as the name of the output file, so two cases with one name would overwrite each
// other.
struct Definicion {
    QString nombre;
    bool sqlServer;
    Accion accion;
};

void CargaNcm(Caso& c) {
    c.Correr([&] {
        c.Resultado(CargaNomenclatura(c.global(), c.pantalla())
                        .GenerarNCMCompleto(c.cargas->Origen(Carga::Ncm), QStringLiteral("C:\\")));
    });
}

void CargaSuf(Caso& c) {
    c.Correr([&] {
        c.Resultado(CargaSufijos(c.global(), c.pantalla())
                        .GenerarSUFCompleto(c.cargas->Origen(Carga::Suf), QStringLiteral("C:\\")));
    });
}

// The empty line becomes the 61st, in the midst of the data, so the load has good rows on both
// sides of it. The file needs at least 60 lines.
void ConLineaVacia(Caso& c, const char* relativa) {
    QList<QByteArray> l = c.LineasDe(QLatin1String(relativa));
    l.insert(60, QByteArray());
    c.Escribir(QLatin1String(relativa), l);
}

// Makes the embedded engine refuse rows whose column matches a LIKE pattern: a lone % refuses
// every value that is not null, %1% those with a 1 in them.
void RefusingTriggers(Caso& c, const char* tabla, const char* columna, const char* valor) {
    // All three texts go into one arg() call, which fills the places in a single pass. With
    // chained calls the %1 inside the pattern %1% would itself be taken for a place to fill.
    c.carpeta().EjecutarEnBase(
        QStringLiteral("CREATE TRIGGER rechaza BEFORE INSERT ON %1 WHEN NEW.%2 LIKE '%3' "
                       "BEGIN SELECT RAISE(ABORT, 'rechazada'); END;")
            .arg(QLatin1String(tabla), QLatin1String(columna), QLatin1String(valor)));
}

QVector<Definicion> Casos() {
    QVector<Definicion> casos;
    // Each load case is made twice, once per engine kind, and the kind ends its name, as in
    // ncm-normal-sqlserver.
    for (bool sql : {true, false}) {
        const QString k = sql ? QStringLiteral("sqlserver") : QStringLiteral("embebida");
        // The actions run only after this function has returned, so whatever they need, the engine
        // kind included, is captured by value.
        const auto agregar = [&](const QString& n, Accion a) {
            casos.push_back({n + QLatin1Char('-') + k, sql, std::move(a)});
        };
        agregar(QStringLiteral("ncm-normal"), CargaNcm);
        // The same load with PorSentencia set in the case's own Global, so that the two output
        // files can be read against ncm-normal.
        agregar(QStringLiteral("ncm-por-sentencia"), [](Caso& c) {
            c.global().PorSentencia = true;
            CargaNcm(c);
        });
        agregar(QStringLiteral("ncm-linea-vacia"), [](Caso& c) {
            ConLineaVacia(c, "datos/ncm.txt");
            CargaNcm(c);
        });
        agregar(QStringLiteral("ncm-sin-archivo"), [](Caso& c) {
            QFile::remove(c.cargas->Origen(Carga::Ncm));
            CargaNcm(c);
        });
        agregar(QStringLiteral("ncm-vacio"), [](Caso& c) {
            c.Escribir(QStringLiteral("datos/ncm.txt"), {});
            CargaNcm(c);
        });
        // Takes the last field of record 1 out of the structure catalogue, which then describes
        // one field fewer than the file has.
        agregar(QStringLiteral("ncm-catalogo-corto"), [](Caso& c) {
            c.cargas->EnEstructura(QStringLiteral("delete from files where id = 1 and orden = "
                                                  "(select max(orden) from files where id = 1)"));
            CargaNcm(c);
        });
        // Every inserted row fails on either engine: the recorder fails statements that contain
        // the text, the embedded database has a trigger that lets no value of the column through.
        agregar(QStringLiteral("ncm-fila-rechazada"), [sql](Caso& c) {
            if (sql)
                c.cargas->grabadora->FallarSiContiene(QStringLiteral("insert into ncm"));
            else
                RefusingTriggers(c, "NCM", "[002]", "%");
            CargaNcm(c);
        });
        // The two kinds fail at different points: SQL Server at a change of a column's type, the
        // embedded database at the insert into CONTROL_FECHA.
        agregar(QStringLiteral("ncm-paso-falla"), [sql](Caso& c) {
            if (sql)
                c.cargas->grabadora->FallarSiContiene(
                    QStringLiteral("alter table ncm alter column [068]"));
            else
                c.carpeta().EjecutarEnBase(
                    QStringLiteral("CREATE TRIGGER rechaza BEFORE INSERT ON CONTROL_FECHA "
                                   "BEGIN SELECT RAISE(ABORT, 'fecha rechazada'); END;"));
            CargaNcm(c);
        });
        // A BEFORE DELETE trigger in SQLite fires once per row and so stays silent on an empty
        // table. That is why a row is put into the table along with the trigger.
        agregar(QStringLiteral("ncm-vaciado-falla"), [sql](Caso& c) {
            if (sql)
                c.cargas->grabadora->FallarSiContiene(QStringLiteral("DELETE FROM NCM"));
            else
                c.carpeta().EjecutarEnBase(
                    QStringLiteral("CREATE TRIGGER rechaza BEFORE DELETE ON NCM "
                                   "BEGIN SELECT RAISE(ABORT, 'no se borra'); END;"
                                   "INSERT INTO NCM ([001]) VALUES ('x');"));
            CargaNcm(c);
        });
        agregar(QStringLiteral("suf-normal"), CargaSuf);
        agregar(QStringLiteral("suf-por-sentencia"), [](Caso& c) {
            c.global().PorSentencia = true;
            CargaSuf(c);
        });
        agregar(QStringLiteral("suf-linea-vacia"), [](Caso& c) {
            ConLineaVacia(c, "datos/sufijos.txt");
            CargaSuf(c);
        });
        agregar(QStringLiteral("suf-sin-archivo"), [](Caso& c) {
            QFile::remove(c.cargas->Origen(Carga::Suf));
            CargaSuf(c);
        });
        agregar(QStringLiteral("suf-sin-registro"), [](Caso& c) {
            c.cargas->EnEstructura(QStringLiteral("delete from files where id = 2"));
            CargaSuf(c);
        });
        // Some lines fail and not others: on SQL Server the eighth statement, in the embedded
        // database each row with a 1 in SUFIJO. The two files therefore show different rejected
        // lines.
        agregar(QStringLiteral("suf-lineas-rechazadas"), [sql](Caso& c) {
            if (sql)
                c.cargas->grabadora->FallarEnSentencia(8);
            else
                RefusingTriggers(c, "SUFIDOS", "SUFIJO", "%1%");
            CargaSuf(c);
        });
        agregar(QStringLiteral("suf-max-rechazos"), [sql](Caso& c) {
            // A limit of two rejections, low enough for the refused rows to matter;
            // suf-lineas-rechazadas runs with the limit the fixture has.
            c.global().MaxRechazos = 2;
            if (sql)
                c.cargas->grabadora->FallarEnSentencia(7);
            else
                RefusingTriggers(c, "SUFIDOS", "SUFIJO", "%1%");
            CargaSuf(c);
        });
        agregar(QStringLiteral("suf-todas-rechazadas"), [sql](Caso& c) {
            if (sql)
                c.cargas->grabadora->FallarSiContiene(QStringLiteral("insert into SUFIDOS"));
            else
                RefusingTriggers(c, "SUFIDOS", "SUFIJO", "%");
            CargaSuf(c);
        });
        // The same device as in ncm-vaciado-falla: the row inserted here gives the trigger
        // something to refuse.
        agregar(QStringLiteral("suf-vaciado-falla"), [sql](Caso& c) {
            if (sql)
                c.cargas->grabadora->FallarSiContiene(QStringLiteral("DELETE FROM SUFIDOS"));
            else
                c.carpeta().EjecutarEnBase(
                    QStringLiteral("CREATE TRIGGER rechaza BEFORE DELETE ON SUFIDOS "
                                   "BEGIN SELECT RAISE(ABORT, 'no se borra'); END;"
                                   "INSERT INTO SUFIDOS (SIM) VALUES ('x');"));
            CargaSuf(c);
        });
        // The whole processing, both loads in one go, fed through the callbacks that stand for the
        // window's fields. They refer to the case, which outlives the call.
        agregar(QStringLiteral("proceso"), [](Caso& c) {
            Proceso::Entradas e;
            e.TxtNCM = [&c] { return c.cargas->Origen(Carga::Ncm); };
            e.TxtSuf = [&c] { return c.cargas->Origen(Carga::Suf); };
            e.LbExAct = [] { return QStringLiteral("C:\\"); };
            c.Correr([&] {
                const ResultadoProceso r = Proceso::CmdProcNCM(c.global(), c.pantalla(), e);
                for (const ResultadoCarga& carga : r.cargas)
                    c.Resultado(carga);
            });
        });
        // Both corrections work on the tables the load has just filled. Each has its own Correr(),
        // so a failure in the first does not keep the second from running.
        agregar(QStringLiteral("correcciones-extra"), [](Caso& c) {
            CargaNcm(c);
            CargaNomenclatura carga(c.global(), c.pantalla());
            c.Correr([&] { carga.agrega076DjcpPosteriormente(); });
            c.Correr([&] { carga.agregaPosicionesImpuestoPais(); });
        });
    }

    // The side tools: local only.
    const auto ordenar = [](Caso& c, const QString& entrada) {
        QDir().mkpath(c.carpeta().Ruta(QStringLiteral("salida")));
        Clfile herramienta(c.pantalla(), c.global().CarpetaPrograma);
        c.Correr([&] {
            c.salida << QStringLiteral("ordenar %1")
                            .arg(OrdenarSufijos::Ejecutar(
                                herramienta, c.pantalla(), entrada,
                                c.carpeta().Ruta(QStringLiteral("salida/")), kFecha));
        });
    };
    const auto ncmLocal = [](Caso& c, const QString& entrada) {
        Clfile herramienta(c.pantalla(), c.global().CarpetaPrograma);
        c.Correr([&] {
            c.salida << QStringLiteral("ncm local %1")
                            .arg(NcmLocal::Cargar(herramienta, c.pantalla(), entrada));
        });
    };
    // Compares an input file with what the local database holds, for the nomenclature or the
    // suffixes as ncm says. The clock is a function that returns the fixed date.
    const auto cambios = [](Caso& c, bool ncm, const QString& entrada) {
        QDir().mkpath(c.carpeta().Ruta(QStringLiteral("cambios")));
        ClassFile archivo(c.pantalla());
        ArchivoCambios ac(c.global(), c.pantalla(), archivo, [] { return kFecha; });
        c.Correr([&] {
            if (ncm)
                ac.GenerarActualizacion(entrada, c.carpeta().Ruta(QStringLiteral("cambios")));
            else
                ac.GenerarSufijos(entrada, c.carpeta().Ruta(QStringLiteral("cambios")));
        });
        // Read outside Correr(), so the counts are written after a failure as well.
        const ArchivoCambios::Resumen r = ac.UltimoResumen();
        c.salida << QStringLiteral("resumen %1 %2 %3")
                        .arg(r.nuevos)
                        .arg(r.eliminados)
                        .arg(r.modificados);
    };
    const auto otro = [](Caso& c, const char* relativa, const char* nuevo) {
        // The same file with a few lines dropped, changed and added.
        QList<QByteArray> l = c.LineasDe(QLatin1String(relativa));
        // The indexes below count after this removal: index 7 is the ninth line of the original
        // file and index 10 the twelfth.
        l.removeAt(3);
        l[7].replace(20, 5, "CAMBI");
        // Adds a copy of an existing line and then overwrites its first four bytes with 9999,
        // which makes it a line of its own and not a duplicate.
        l << l.at(10);
        l.last().replace(0, 4, "9999");
        c.Escribir(QLatin1String(nuevo), l);
    };
    // The helper is captured by copy, as it is a local of this function and gone when the case
    // runs.
    casos.push_back({QStringLiteral("ordenar-normal"), false,
                     [ordenar](Caso& c) { ordenar(c, c.cargas->Origen(Carga::Suf)); }});
    casos.push_back({QStringLiteral("ordenar-sin-archivo"), false, [ordenar](Caso& c) {
                         ordenar(c, c.carpeta().Ruta(QStringLiteral("datos/no.txt")));
                     }});
    // The file is not of zero length: it has an empty line and a line of one byte.
    casos.push_back({QStringLiteral("ordenar-vacio"), false, [ordenar](Caso& c) {
                         c.Escribir(QStringLiteral("datos/vacio.txt"), {QByteArray(), "x"});
                         ordenar(c, c.carpeta().Ruta(QStringLiteral("datos/vacio.txt")));
                     }});
    casos.push_back({QStringLiteral("ordenar-linea-vacia"), false, [ordenar](Caso& c) {
                         ConLineaVacia(c, "datos/sufijos.txt");
                         ordenar(c, c.cargas->Origen(Carga::Suf));
                     }});
    // The output folder is never created, so the tool has nowhere to write. There is no result
    // line here, just what Correr() notes if an error is raised.
    casos.push_back({QStringLiteral("ordenar-salida-falla"), false, [](Caso& c) {
                         Clfile herramienta(c.pantalla(), c.global().CarpetaPrograma);
                         c.Correr([&] {
                             OrdenarSufijos::Ejecutar(
                                 herramienta, c.pantalla(), c.cargas->Origen(Carga::Suf),
                                 c.carpeta().Ruta(QStringLiteral("no/existe/")), kFecha);
                         });
                     }});
    casos.push_back({QStringLiteral("ncm-local"), false,
                     [ncmLocal](Caso& c) { ncmLocal(c, c.cargas->Origen(Carga::Ncm)); }});
    // The order matters: the local load fills the tables that the changed copy is then compared
    // with.
    casos.push_back({QStringLiteral("cambios-ncm"), false, [ncmLocal, cambios, otro](Caso& c) {
                         ncmLocal(c, c.cargas->Origen(Carga::Ncm));
                         otro(c, "datos/ncm.txt", "datos/ncm2.txt");
                         cambios(c, true, c.carpeta().Ruta(QStringLiteral("datos/ncm2.txt")));
                     }});
    casos.push_back({QStringLiteral("cambios-suf"), false, [ordenar, cambios, otro](Caso& c) {
                         ordenar(c, c.cargas->Origen(Carga::Suf));
                         otro(c, "datos/sufijos.txt", "datos/suf2.txt");
                         cambios(c, false, c.carpeta().Ruta(QStringLiteral("datos/suf2.txt")));
                     }});
    // Two kinds of missing input in one case, a path to no file and an empty path, each with its
    // own summary.
    casos.push_back({QStringLiteral("cambios-sin-archivo"), false, [cambios](Caso& c) {
                         cambios(c, true, c.carpeta().Ruta(QStringLiteral("datos/no.txt")));
                         cambios(c, false, QString());
                     }});
    // Here the file really has zero bytes, unlike the one in ordenar-vacio.
    casos.push_back({QStringLiteral("cambios-vacio"), false, [cambios](Caso& c) {
                         c.Escribir(QStringLiteral("datos/vacio.txt"), {});
                         cambios(c, false, c.carpeta().Ruta(QStringLiteral("datos/vacio.txt")));
                     }});
    // The suffix record is gone from the structure catalogue, and nothing was sorted first, so the
    // local tables are as the fixture leaves them.
    casos.push_back({QStringLiteral("cambios-sin-registro"), false, [cambios](Caso& c) {
                         c.cargas->EnEstructura(QStringLiteral("delete from files where id = 2"));
                         cambios(c, false, c.cargas->Origen(Carga::Suf));
                     }});
    // Sorts the intact file first and puts the empty line in afterwards, so that line is the one
    // difference between the file and the local table.
    casos.push_back({QStringLiteral("cambios-linea-vacia"), false, [ordenar, cambios](Caso& c) {
                         ordenar(c, c.cargas->Origen(Carga::Suf));
                         ConLineaVacia(c, "datos/sufijos.txt");
                         cambios(c, false, c.cargas->Origen(Carga::Suf));
                     }});
    return casos;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before all else, because the callbacks compare with it from the first database on.
    g_hiloPrincipal = std::this_thread::get_id();
    // Before anything opens a database: the log is set only then.
    sqlite3_config(SQLITE_CONFIG_LOG, &AlRegistrar, nullptr);
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: captura_cargas CARPETA\n");
        return 2;
    }
    const QString destino = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(destino);
    // Registers the hook for every connection opened from now on, by whatever code, so it has to
    // come before the first case. The cast is what the signature of this function asks for.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&AlAbrir));
    for (const Definicion& d : Casos()) {
        // A case lives for one round: its folder and connections are gone before the next one is
        // built.
        Caso caso(d.nombre, d.sqlServer);
        d.accion(caso);
        // Not done by the destructor, so a case whose action throws something that Correr() does
        // not catch leaves no file.
        caso.Terminar(destino);
    }
    return 0;
}
