// Full loads on the embedded main database, one fixture folder a case
// (tests/fixtures/<case>/). The folder holds the input file, ncm.txt or
// sufijos.txt (its bytes as the load reads them), and may hold base.sql (run on
// the main database first), estructura.sql (on the structure database) and
// opciones (one setting a line: "por-sentencia", "max-rechazos N"). What must
// come of it: consulta.sql and filas.txt (its rows, columns joined by "|"), and
// mensajes.txt (every message shown, each followed by a line "--"; a CR LF in a
// message is a line end there, the program folder is "<programa>").
#include "support/CargasPrueba.h"

#include "nomenclature/CargaNomenclatura.h"
#include "suffixes/CargaSufijos.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

QString Carpeta(const std::string& caso) {
    return QDir(QStringLiteral(CARPETA_FIXTURES)).filePath(QString::fromStdString(caso));
}

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Texto(const std::string& caso, const char* nombre) {
    return QString::fromUtf8(Leer(QDir(Carpeta(caso)).filePath(QLatin1String(nombre))));
}

QStringList Lineas(const QString& texto) {
    QStringList lineas = texto.split(QLatin1Char('\n'));
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

std::vector<std::string> Casos() {
    std::vector<std::string> casos;
    for (const QString& nombre :
         QDir(QStringLiteral(CARPETA_FIXTURES)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        casos.push_back(nombre.toStdString());
    return casos;
}

class CasoDeCarga : public testing::TestWithParam<std::string> {};

TEST_P(CasoDeCarga, FilasYMensajes) {
    const std::string& caso = GetParam();
    CargasPrueba c(false);
    const bool ncm = QFile::exists(QDir(Carpeta(caso)).filePath(QStringLiteral("ncm.txt")));
    const Carga carga = ncm ? Carga::Ncm : Carga::Suf;
    c.carpeta.EscribirArchivo(
        ncm ? QStringLiteral("datos/ncm.txt") : QStringLiteral("datos/sufijos.txt"),
        Leer(QDir(Carpeta(caso))
                 .filePath(ncm ? QStringLiteral("ncm.txt") : QStringLiteral("sufijos.txt"))));
    if (const QString sql = Texto(caso, "base.sql"); !sql.isEmpty())
        c.carpeta.EjecutarEnBase(sql);
    if (const QString sql = Texto(caso, "estructura.sql"); !sql.isEmpty())
        c.EnEstructura(sql);
    for (const QString& opcion : Lineas(Texto(caso, "opciones"))) {
        if (opcion == QLatin1String("por-sentencia"))
            c.global.PorSentencia = true;
        else if (opcion.startsWith(QLatin1String("max-rechazos ")))
            c.global.MaxRechazos = opcion.mid(13).toInt();
        else
            FAIL() << "opción desconocida: " << opcion.toStdString();
    }

    c.Cargar(carga);

    EXPECT_EQ(c.carpeta.Consultar(Texto(caso, "consulta.sql").trimmed()),
              Lineas(Texto(caso, "filas.txt")));
    QString mensajes;
    for (QString m : c.pantalla.Mensajes())
        mensajes += m.replace(c.carpeta.Programa(), QStringLiteral("<programa>"))
                        .replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                    QStringLiteral("\n--\n");
    EXPECT_EQ(mensajes.toStdString(), Texto(caso, "mensajes.txt").toStdString());
}

std::string Nombre(const testing::TestParamInfo<std::string>& info) {
    std::string nombre = info.param;
    for (char& ch : nombre)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return nombre;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CasoDeCarga, testing::ValuesIn(Casos()), Nombre);

} // namespace
