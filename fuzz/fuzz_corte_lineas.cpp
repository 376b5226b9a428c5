// The line cutting of both loads: random widths (any 32-bit value, the sum past
// the int range included) over random lines. The cut by a width list and the cut
// row by row over catalogue rows of a real local database must give the same
// list, and every value must be the piece of the line at its position.
#include "Comprobar.h"

#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"
#include "structures/Estructuras.h"
#include "support/PantallaGrabadora.h"

#include <QByteArrayList>
#include <QStringDecoder>

#include <limits>
#include <memory>

using Estructuras::Recorte;

namespace {

constexpr int kMaximoAnchos = 64;

QVector<int> Anchos(const QByteArray& linea) {
    QVector<int> anchos(1, 0); // entry 0 unused
    for (const QByteArray& crudo : linea.split(' ')) {
        bool ok = false;
        const qlonglong valor = crudo.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        anchos << int(quint32(valor)); // every 32-bit pattern reachable
        if (anchos.size() > kMaximoAnchos)
            break;
    }
    return anchos;
}

// The start of every field, in 64 bits; true when one leaves the int range.
bool SalenDelRango(const QVector<int>& anchos) {
    qint64 inicio = 1;
    for (int k = 1; k < anchos.size(); ++k) {
        inicio += anchos.at(k);
        if (inicio > std::numeric_limits<int>::max() || inicio < std::numeric_limits<int>::min())
            return true;
    }
    return false;
}

// The values a cut must give: each the piece at its 64-bit start, trimmed by
// the rule; empty outside the line.
QStringList Esperados(const QString& linea, const QVector<int>& anchos, Recorte recorte) {
    const QString texto = Estructuras::SustituirApostrofes(linea);
    QStringList valores;
    qint64 inicio = 1;
    for (int k = 1; k < anchos.size(); ++k) {
        const int ancho = anchos.at(k);
        QString pieza;
        if (inicio >= 1 && ancho > 0 && inicio <= texto.size())
            pieza = texto.mid(qsizetype(inicio - 1), ancho);
        const bool conservado = recorte == Recorte::PrimerCampoConservado && inicio == 1;
        valores << (conservado ? pieza : Texto::Recortar(pieza));
        inicio += ancho;
    }
    return valores;
}

QString Lista(const QStringList& valores) {
    QString lista;
    for (const QString& v : valores)
        Estructuras::AgregarValor(lista, v);
    return lista;
}

// The pieces of a cut as the engine receives them: UTF-8, a half of a pair "?".
QByteArrayList EnUtf8(const QVector<QStringView>& piezas) {
    QByteArrayList bytes;
    for (QStringView p : piezas) {
        QByteArray b(p.size() * 3, Qt::Uninitialized);
        b.truncate(Texto::EscribirUtf8(b.data(), p) - b.data());
        bytes << b;
    }
    return bytes;
}

// The cut of the line's bytes straight into UTF-8, as Windows-1252 and as
// UTF-8, must give the UTF-8 form of the cut of the line decoded on its own.
void ComprobarEnBytes(const QByteArray& bytes, const QVector<int>& anchos, Recorte recorte) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    for (bool esUtf8 : {false, true}) {
        QString texto;
        QVector<QStringView> vistas;
        QByteArray cortado;
        QVector<QByteArrayView> piezas;
        try {
            Estructuras::CortarLinea(esUtf8 ? utf8.decode(bytes) : Texto::DesdeAnsi(bytes), anchos,
                                     recorte, texto, vistas);
        } catch (const ErrorSistema&) {
            continue;
        }
        Estructuras::CortarLineaUtf8(bytes, esUtf8, anchos, recorte, cortado, piezas);
        QByteArrayList obtenidos;
        for (QByteArrayView p : piezas)
            obtenidos << p.toByteArray();
        COMPROBAR(obtenidos == EnUtf8(vistas));
    }
}

// A local database session on an empty file, opened once for the whole run.
ClassBase& Sesion() {
    static PantallaGrabadora pantalla;
    static std::unique_ptr<ClassBase> sesion = [] {
        const QString ruta = Fuzz::Carpeta().filePath(QStringLiteral("estruc.mdb"));
        BaseSqlite::Opciones opciones;
        opciones.crear = true;
        BaseSqlite::Abrir(ruta, opciones);
        auto s = std::make_unique<ClassBase>(pantalla);
        s->PathBaseD(ruta);
        COMPROBAR(s->AbrirBase());
        return s;
    }();
    return *sesion;
}

// The widths as the rows of a record, Caracteres in order.
std::unique_ptr<ConjuntoLocal> Filas(const QVector<int>& anchos) {
    QString sql = QStringLiteral("select column2 as Caracteres from (values ");
    for (int k = 1; k < anchos.size(); ++k)
        sql += QStringLiteral("%1(%2,%3)")
                   .arg(k > 1 ? QStringLiteral(",") : QString())
                   .arg(k)
                   .arg(anchos.at(k));
    sql += QStringLiteral(") order by column1");
    std::unique_ptr<ConjuntoLocal> filas;
    Sesion().AbrirRS(filas, sql);
    COMPROBAR(filas && filas->Abierto() && filas->Filas() == anchos.size() - 1);
    return filas;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    QByteArray resto = Fuzz::Bytes(datos, largo);
    const QVector<int> anchos = Anchos(Fuzz::PrimeraLinea(resto));
    const QString linea = Texto::DesdeAnsi(resto);
    const bool fueraDeRango = SalenDelRango(anchos);

    for (Recorte recorte : {Recorte::PrimerCampoConservado, Recorte::TodosRecortados}) {
        QStringList cortados;
        QString lista;
        try {
            QString texto;
            QVector<QStringView> piezas;
            Estructuras::CortarLinea(linea, anchos, recorte, texto, piezas);
            for (QStringView pieza : piezas)
                cortados << pieza.toString();
            lista = Lista(cortados);
        } catch (const ErrorSistema&) {
            // Refusing widths whose positions leave the int range is fine;
            // refusing any other is not.
            COMPROBAR(fueraDeRango);
            continue;
        }
        const QStringList esperados = Esperados(linea, anchos, recorte);
        COMPROBAR(cortados == esperados);
        ComprobarEnBytes(resto, anchos, recorte);
        for (const QString& pieza : cortados)
            COMPROBAR(!pieza.contains(QLatin1Char('\'')));

        if (anchos.size() > 1 && anchos.size() <= 24) {
            std::unique_ptr<ConjuntoLocal> filas = Filas(anchos);
            try {
                COMPROBAR(Estructuras::CortarPorFilas(linea, *filas, recorte) == lista);
            } catch (const ErrorSistema&) {
                COMPROBAR(fueraDeRango);
            }
        }
    }
    return 0;
}
