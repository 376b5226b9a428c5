#include "ConfiguracionBroker.h"

#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool EsBlanco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString SinBlancos(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && EsBlanco(texto.at(inicio)))
        ++inicio;
    while (fin > inicio && EsBlanco(texto.at(fin - 1)))
        --fin;
    return texto.mid(inicio, fin - inicio);
}

bool EsComilla(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// A value as private-profile files are read: the blanks around it removed, an
// inline comment (a ';' after a blank) dropped, then one pair of surrounding
// double or single quotes removed, so only quotes keep blanks. A ';' inside the
// quotes is part of the value.
QString ValorDeLinea(const QString& crudo) {
    QString valor = crudo;
    qsizetype desde = 1;
    const QString sinBlancos = SinBlancos(crudo);
    if (!sinBlancos.isEmpty() && EsComilla(sinBlancos.front())) {
        const QChar comilla = sinBlancos.front();
        const qsizetype apertura = crudo.indexOf(comilla);
        const qsizetype cierre = crudo.indexOf(comilla, apertura + 1);
        if (cierre > 0)
            desde = cierre + 1;
    }
    for (qsizetype i = desde; i < valor.size(); ++i) {
        if (valor.at(i) == QLatin1Char(';') && EsBlanco(valor.at(i - 1))) {
            valor.truncate(i);
            break;
        }
    }
    valor = SinBlancos(valor);
    if (valor.size() >= 2 && EsComilla(valor.front()) && valor.back() == valor.front())
        valor = valor.mid(1, valor.size() - 2);
    return valor;
}

// The file as Windows writes it (ANSI), or as editors on Linux do (UTF-8, with
// or without a byte-order mark: a mark left in place would hide the first
// section).
QString Decodificar(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    return utf8.hasError() ? Texto::DesdeAnsi(bytes) : texto;
}

} // namespace

void ConfiguracionBroker::Cargar(const QString& ruta) {
    m_ruta = ruta;
    m_secciones.clear();
    const QString real = Rutas::BuscarArchivo(ruta);
    QFile archivo(real);
    if (real.isEmpty() || !archivo.open(QIODevice::ReadOnly))
        throw ErrorSistema(NumeroError::ArchivoNoEncontrado,
                           QStringLiteral("No se puede leer la configuración del broker: %1")
                               .arg(ruta.isEmpty() ? QStringLiteral("(ruta vacía)") : ruta),
                           QStringLiteral("LinkBroker.BrokerCore"));
    m_ruta = real;
    const QString texto = Decodificar(archivo.readAll());
    QString seccion;
    const auto lineas = texto.split(QLatin1Char('\n'));
    for (QString linea : lineas) {
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        const QString limpia = linea.trimmed();
        if (limpia.isEmpty() || limpia.startsWith(QLatin1Char(';')) ||
            limpia.startsWith(QLatin1Char('#')))
            continue;
        if (limpia.startsWith(QLatin1Char('[')) && limpia.contains(QLatin1Char(']'))) {
            seccion = limpia.mid(1, limpia.indexOf(QLatin1Char(']')) - 1).trimmed().toUpper();
            m_secciones[seccion];
            continue;
        }
        const int igual = linea.indexOf(QLatin1Char('='));
        if (igual < 0 || seccion.isEmpty())
            continue;
        m_secciones[seccion][SinBlancos(linea.left(igual)).toUpper()] =
            ValorDeLinea(linea.mid(igual + 1));
    }
}

bool ConfiguracionBroker::TieneSeccion(const QString& seccion) const {
    return m_secciones.contains(seccion.trimmed().toUpper());
}

QString ConfiguracionBroker::Valor(const QString& seccion, const QString& clave) const {
    return m_secciones.value(seccion.trimmed().toUpper()).value(clave.trimmed().toUpper());
}

QString ConfiguracionBroker::Carpeta() const {
    return QFileInfo(m_ruta).absolutePath();
}
