// Yardsticks the loads are compared with (scripts/bench; the main one is ancla.c):
//
//   anclas c BASE NCM.TXT SUFIJOS.TXT     both files read, cut and trimmed as the loads do,
//                                          one prepared insert per table, one commit per row
//   anclas csv NCM.TXT SUFIJOS.TXT NCM.CSV SUFIJOS.CSV
//                                          the same values as CSV in the tables' column
//                                          order, for the sqlite3 shell's .import
//
// The database is opened with the journal settings of the embedded engine (WAL,
// synchronous NORMAL). Widths are those of the sample generator's catalogue.
#include "Generador.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QVector>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

[[noreturn]] void Fallar(const char* que, const char* detalle) {
    std::fprintf(stderr, "anclas: %s: %s\n", que, detalle);
    std::exit(1);
}

// Reads a Windows-1252 file line by line (CR LF or LF) up to its end or its
// first empty line, as the loads do.
void Leer(const char* ruta, const std::function<void(const QString&)>& porLinea) {
    QFile archivo(QString::fromLocal8Bit(ruta));
    if (!archivo.open(QIODevice::ReadOnly))
        Fallar("no se puede abrir", ruta);
    QStringDecoder decodificador("windows-1252");
    while (!archivo.atEnd()) {
        QByteArray linea = archivo.readLine();
        if (linea.endsWith('\n'))
            linea.chop(1);
        if (linea.endsWith('\r'))
            linea.chop(1);
        if (linea.isEmpty())
            break;
        QString texto = decodificador.decode(linea);
        texto.replace(QLatin1Char('\''), QChar(0x00B4));
        porLinea(texto);
    }
}

QStringView SinBlancos(QStringView v) {
    int i = 0;
    int f = v.size();
    while (i < f && v.at(i) == QLatin1Char(' '))
        ++i;
    while (f > i && v.at(f - 1) == QLatin1Char(' '))
        --f;
    return v.mid(i, f - i);
}

// The fields of a line by a width list; the first one kept as cut when asked.
void Cortar(const QString& linea, const QVector<int>& anchos, bool primeroEntero,
            QVector<QStringView>& campos) {
    campos.resize(anchos.size());
    const QStringView v(linea);
    int inicio = 0;
    for (int k = 0; k < anchos.size(); ++k) {
        QStringView pieza = inicio < v.size()
                                ? v.mid(inicio, std::min<int>(anchos[k], v.size() - inicio))
                                : QStringView();
        campos[k] = (k == 0 && primeroEntero) ? pieza : SinBlancos(pieza);
        inicio += anchos[k];
    }
}

// Code "." suffix, and the check character joined without a dot when code and
// suffix make 14 characters.
QString Posicion(const QVector<QStringView>& campos) {
    QString p = campos[0].toString();
    for (int k = 1; k <= 2; ++k) {
        if (p.size() == 14) {
            p += campos[k];
            break;
        }
        p += QLatin1Char('.');
        p += campos[k];
    }
    return p;
}

// Table column of each value of a nomenclature line as the load sends it: field
// 40 goes to [077], fields 41 to 77 to [040]..[076]; 84 = the tariff position.
QVector<int> ColumnaDeCampo() {
    QVector<int> columna(84);
    for (int k = 1; k <= 83; ++k)
        columna[k - 1] = k <= 39 ? k : k == 40 ? 77 : k <= 77 ? k - 1 : k;
    columna[83] = 84;
    return columna;
}

QString InsertNcm() {
    const QVector<int> columna = ColumnaDeCampo();
    QString s = QStringLiteral("insert into NCM (");
    for (int i = 0; i < 84; ++i) {
        if (i)
            s += QLatin1Char(',');
        s += columna[i] == 84 ? QStringLiteral("POSICION_ARANCELARIA")
                              : QStringLiteral("[%1]").arg(columna[i], 3, 10, QLatin1Char('0'));
    }
    s += QStringLiteral(") values (?");
    for (int i = 1; i < 84; ++i)
        s += QStringLiteral(",?");
    return s + QLatin1Char(')');
}

class Base {
public:
    explicit Base(const char* ruta) {
        if (sqlite3_open_v2(ruta, &m_base, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            Fallar("no se puede abrir la base", ruta);
        Ejecutar("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    }
    ~Base() { sqlite3_close(m_base); }
    void Ejecutar(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_base, sql, nullptr, nullptr, &error) != SQLITE_OK)
            Fallar(sql, error);
    }
    sqlite3_stmt* Preparar(const QString& sql) {
        sqlite3_stmt* s = nullptr;
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(m_base, u.constData(), u.size(), &s, nullptr) != SQLITE_OK)
            Fallar("prepare", sqlite3_errmsg(m_base));
        return s;
    }
    void Paso(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            Fallar("step", sqlite3_errmsg(m_base));
        sqlite3_reset(s);
    }

private:
    sqlite3* m_base = nullptr;
};

void Ligar(sqlite3_stmt* s, int i, QStringView v) {
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(s, i, u.constData(), u.size(), SQLITE_TRANSIENT);
}

int Cargar(const char* ruta, const char* ncm, const char* sufijos) {
    Base base(ruta);
    const QVector<int> anchosNcm = Generador::AnchosNomenclatura();
    const QVector<int> anchosSuf = Generador::AnchosSufijos();
    QVector<QStringView> campos;

    sqlite3_stmt* insNcm = base.Preparar(InsertNcm());
    Leer(ncm, [&](const QString& linea) {
        Cortar(linea, anchosNcm, false, campos);
        for (int k = 0; k < 83; ++k)
            Ligar(insNcm, k + 1, campos[k]);
        Ligar(insNcm, 84, Posicion(campos));
        base.Paso(insNcm);
    });
    sqlite3_finalize(insNcm);

    sqlite3_stmt* insSuf = base.Preparar(
        QStringLiteral("insert into SUFIDOS (SIM,SUFIJO,NORMA,DETALLE) values (?,?,?,?)"));
    Leer(sufijos, [&](const QString& linea) {
        Cortar(linea, anchosSuf, true, campos);
        for (int k = 0; k < 4; ++k)
            Ligar(insSuf, k + 1, campos[k]);
        base.Paso(insSuf);
    });
    sqlite3_finalize(insSuf);
    return 0;
}

void Csv(QByteArray& salida, QStringView v) {
    salida += '"';
    for (QChar c : v) {
        if (c == QLatin1Char('"'))
            salida += '"';
        salida += QString(c).toUtf8();
    }
    salida += '"';
}

void EscribirCsv(const char* ruta, const QByteArray& datos) {
    QFile f(QString::fromLocal8Bit(ruta));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        Fallar("no se puede escribir", ruta);
}

int ACsv(const char* ncm, const char* sufijos, const char* csvNcm, const char* csvSuf) {
    const QVector<int> anchosNcm = Generador::AnchosNomenclatura();
    const QVector<int> anchosSuf = Generador::AnchosSufijos();
    const QVector<int> columna = ColumnaDeCampo();
    QVector<QStringView> campos;
    QByteArray salida;
    Leer(ncm, [&](const QString& linea) {
        Cortar(linea, anchosNcm, false, campos);
        const QString posicion = Posicion(campos);
        QVector<QStringView> fila(84);
        for (int k = 0; k < 83; ++k)
            fila[columna[k] - 1] = campos[k];
        fila[83] = posicion;
        for (int i = 0; i < 84; ++i) {
            if (i)
                salida += ',';
            Csv(salida, fila[i]);
        }
        salida += '\n';
    });
    EscribirCsv(csvNcm, salida);
    salida.clear();
    Leer(sufijos, [&](const QString& linea) {
        Cortar(linea, anchosSuf, true, campos);
        for (int k = 0; k < 4; ++k) {
            Csv(salida, campos[k]);
            salida += ',';
        }
        salida += "\"\"\n"; // SUFI2, which the load fills afterwards
    });
    EscribirCsv(csvSuf, salida);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const QByteArray modo = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (modo == "c" && argc == 5)
        return Cargar(argv[2], argv[3], argv[4]);
    if (modo == "csv" && argc == 6)
        return ACsv(argv[2], argv[3], argv[4], argv[5]);
    std::fprintf(stderr, "uso: anclas c BASE NCM.TXT SUFIJOS.TXT\n"
                         "     anclas csv NCM.TXT SUFIJOS.TXT NCM.CSV SUFIJOS.CSV\n");
    return 2;
}
