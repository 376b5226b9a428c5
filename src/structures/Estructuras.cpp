#include "structures/Estructuras.h"

#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/LecturaAnticipada.h"
#include "services/Pantalla.h"
#include "services/Texto.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Estructuras {

namespace {

// A width as a 32-bit integer. A whole number is accepted however the catalogue
// stores it (integer, real such as 14.0, or text); anything else fails.
int Ancho(const QVariant& valor) {
    if (!valor.isValid())
        throw Errores::UsoNoValidoDeNull();
    bool ok = false;
    const double ancho = valor.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(ancho) || std::floor(ancho) != ancho)
        throw Errores::TipoIncompatible(QStringLiteral(": Caracteres = ") + valor.toString());
    if (ancho < std::numeric_limits<int>::min() || ancho > std::numeric_limits<int>::max())
        throw Errores::Desbordamiento();
    return int(ancho);
}

QString Recortado(const QString& trozo, qint64 inicio, Recorte recorte) {
    if (recorte == Recorte::PrimerCampoConservado && inicio == 1)
        return trozo;
    return Texto::Recortar(trozo);
}

} // namespace

QString ConsultaRegistro(int registro) {
    return QStringLiteral("select * from files where id = %1 order by orden").arg(registro);
}

QString SustituirApostrofes(const QString& linea) {
    if (!linea.contains(QLatin1Char('\'')))
        return linea; // shared, not copied
    QString r = linea;
    r.replace(QLatin1Char('\''), QChar(0x00B4));
    return r;
}

QString Trozo(const QString& linea, qint64 inicio, int ancho) {
    if (inicio < 1 || ancho <= 0 || inicio > linea.size())
        return QString();
    return linea.mid(inicio - 1, ancho);
}

void AgregarValor(QString& lista, const QString& valor) {
    lista += lista.isEmpty() ? QStringLiteral("'") : QStringLiteral(",'");
    lista += valor;
    lista += QLatin1Char('\'');
}

void CortarLinea(const QString& linea, const QVector<int>& anchos, Recorte recorte, QString& texto,
                 QVector<QStringView>& piezas) {
    texto = SustituirApostrofes(linea);
    // One pass over the line: each piece is a view of it.
    const QStringView v(texto);
    piezas.resize(anchos.isEmpty() ? 0 : anchos.size() - 1);
    qint64 inicio = 1;
    for (int k = 1; k < anchos.size(); ++k) {
        const int ancho = anchos.at(k);
        QStringView pieza;
        if (inicio >= 1 && ancho > 0 && inicio <= v.size())
            pieza = v.mid(inicio - 1, std::min<qsizetype>(ancho, v.size() - (inicio - 1)));
        if (recorte != Recorte::PrimerCampoConservado || inicio != 1)
            pieza = Texto::RecortarVista(pieza);
        piezas[k - 1] = pieza;
        inicio += ancho;
    }
}

QString CortarPorFilas(const QString& linea, ConjuntoLocal& filas, Recorte recorte,
                       Pantalla* pantalla, int limite) {
    const QString texto = SustituirApostrofes(linea);
    QString lista;
    qint64 inicio = 1;
    int campos = 0;
    filas.MoverPrimero();
    while (!filas.Fin() && (limite <= 0 || campos++ < limite)) {
        const QVariant caracteres = filas.Valor(QStringLiteral("Caracteres"));
        AgregarValor(lista, Recortado(Trozo(texto, inicio, Ancho(caracteres)), inicio, recorte));
        inicio += Ancho(filas.Valor(QStringLiteral("Caracteres")));
        filas.MoverSiguiente();
        if (pantalla)
            pantalla->Ceder();
    }
    return lista;
}

QVector<int> AnchosDeFilas(ConjuntoLocal& filas, int limite) {
    QVector<int> anchos(1, 0);
    int campos = 0;
    filas.MoverPrimero();
    while (!filas.Fin() && (limite <= 0 || campos++ < limite)) {
        anchos << Ancho(filas.Valor(QStringLiteral("Caracteres")));
        filas.MoverSiguiente();
    }
    return anchos;
}

long CargarArchivo(ClassFile& archivo, ClassBase& sesion, ConjuntoLocal& filas, Recorte recorte,
                   int limite, const QString& insercion, Pantalla& pantalla,
                   const std::function<void(long)>& trasLinea) {
    // A file without lines cuts nothing, and so reads no width.
    if (archivo.FindeArchivo())
        return 0;
    const QVector<int> anchos = AnchosDeFilas(filas, limite);
    LecturaAnticipada lectura(archivo,
                              [&anchos, recorte](const QString& linea, LecturaAnticipada::Fila& f) {
                                  CortarLinea(linea, anchos, recorte, f.texto, f.valores);
                              });
    long lineas = 0;
    while (const LecturaAnticipada::Fila* fila = lectura.Siguiente()) {
        ++lineas;
        pantalla.Avance(lineas, fila->bytesLeidos, archivo.Tamano());
        for (int k = 1; k < anchos.size(); ++k)
            pantalla.Ceder();
        sesion.InsertarFila(insercion, fila->valores);
        if (trasLinea)
            trasLinea(lineas);
    }
    return lineas;
}

QVector<int> AnchosDeRegistro(ConjuntoLocal& filas, int registro, Pantalla* pantalla) {
    QVector<int> anchos(1, 0);
    filas.MoverPrimero();
    while (!filas.Fin()) {
        const QVariant valor = filas.Valor(QStringLiteral("Caracteres"));
        bool ok = false;
        const double ancho = valor.toString().trimmed().toDouble(&ok);
        if (!valor.isValid() || !ok || !std::isfinite(ancho) || std::floor(ancho) != ancho ||
            ancho < 1 || ancho > AnchoMaximo) {
            const auto columna = [&](const char* nombre) {
                return filas.Columnas().contains(QLatin1String(nombre), Qt::CaseInsensitive)
                           ? filas.Valor(QLatin1String(nombre)).toString()
                           : QString();
            };
            throw CatalogoInvalido(
                QStringLiteral("el campo %1 del registro %2 (orden %3, %4) tiene Caracteres = "
                               "%5; debe ser un número entero de 1 a %6")
                    .arg(anchos.size())
                    .arg(registro)
                    .arg(columna("orden"), columna("nombrecolumna"),
                         valor.isValid() ? valor.toString() : QStringLiteral("Null"))
                    .arg(AnchoMaximo));
        }
        anchos << int(ancho);
        filas.MoverSiguiente();
        if (pantalla)
            pantalla->Ceder();
    }
    return anchos;
}

qint64 AnchoTotal(ConjuntoLocal& filas) {
    if (!filas.Abierto() || filas.Filas() == 0)
        return 0;
    qint64 total = 0;
    filas.MoverPrimero();
    while (!filas.Fin()) {
        bool ok = false;
        const double ancho =
            filas.Valor(QStringLiteral("Caracteres")).toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(ancho) && std::floor(ancho) == ancho && ancho >= 1)
            total += qint64(std::min(ancho, double(std::numeric_limits<int>::max())));
        filas.MoverSiguiente();
    }
    return total;
}

void leeAnchosNcm(ClassBase& sesion, Pantalla& pantalla, QVector<int>& AnchosNcm) {
    AnchosNcm = QVector<int>(2, 0);
    std::unique_ptr<ConjuntoLocal> filas;
    sesion.AbrirRS(filas, ConsultaRegistro(1), 1, 0);
    // A failed opening leaves the result set closed: moving in it fails, and
    // that failure goes to the caller.
    if (!filas)
        filas = std::make_unique<ConjuntoLocal>();
    AnchosNcm = AnchosDeRegistro(*filas, 1, &pantalla);
    if (AnchosNcm.size() < 2)
        AnchosNcm.resize(2);
}

} // namespace Estructuras
