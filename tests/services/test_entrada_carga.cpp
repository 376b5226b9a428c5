// What a full load finds in its input file and its catalogue before it touches
// its table: bad input refused with the table as it was, the text encoding
// recognised, the lines left after the empty line that ends the reading.
#include "support/CargasPrueba.h"
#include "support/ImpresionQt.h"

#include "Generador.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

QByteArray Lineas(const QStringList& lineas, bool utf8) {
    QByteArray bytes;
    for (const QString& l : lineas)
        bytes += (utf8 ? l.toUtf8() : Generador::Archivo({l}).chopped(2)) + "\r\n";
    return bytes;
}

QStringList LineasDe(Carga carga, int cuantas, quint32 semilla) {
    Generador::OpcionesNcm ncm;
    ncm.lineas = cuantas;
    ncm.semilla = semilla;
    return carga == Carga::Ncm ? Generador::LineasNcm(ncm)
                               : Generador::LineasSufijos(cuantas, semilla);
}

// The generated file with one byte of line n (from 1) replaced.
QByteArray ConByte(Carga carga, int n, char byte) {
    QStringList lineas = LineasDe(carga, 60, 2);
    QByteArray bytes = Lineas(lineas, false);
    int inicio = 0;
    for (int i = 1; i < n; ++i)
        inicio = bytes.indexOf('\n', inicio) + 1;
    bytes[inicio + 3] = byte;
    return bytes;
}

QByteArray Binario() {
    std::mt19937 azar(7);
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += char(azar() & 0xFF);
    return bytes;
}

// A load over a database that holds a previous complete load of both tables.
struct Previa : CargasPrueba {
    Previa() : CargasPrueba(false) {
        Archivos(40, 1);
        Cargar(Carga::Ncm);
        Cargar(Carga::Suf);
        pantalla.Limpiar();
    }
    void Escribir(Carga carga, const QByteArray& bytes) {
        carpeta.EscribirArchivo(carga == Carga::Ncm ? QStringLiteral("datos/ncm.txt")
                                                    : QStringLiteral("datos/sufijos.txt"),
                                bytes);
    }
};

} // namespace

TEST(EntradaCarga, LoQueNoSePuedeCargarSeRechazaSinTocarLaTabla) {
    const QString catalogo82 = QStringLiteral("DELETE FROM files WHERE id = 1 AND orden = 83");
    const QString catalogo90 = QStringLiteral("INSERT INTO files SELECT 1, orden + 100, 1, 'extra' "
                                              "FROM files WHERE id = 1 AND orden <= 7");
    auto ancho = [](int registro, const char* valor) {
        return QStringLiteral("UPDATE files SET Caracteres = %1 WHERE id = %2 AND orden = 2")
            .arg(QLatin1String(valor))
            .arg(registro);
    };
    const struct {
        const char* nombre;
        Carga carga;
        std::function<void(Previa&, Carga)> preparar;
        QString fragmento; // part of the message
    } casos[] = {
        {"archivo vacío", Carga::Ncm, [](Previa& p, Carga c) { p.Escribir(c, {}); },
         QStringLiteral(": está vacío.")},
        {"archivo vacío", Carga::Suf, [](Previa& p, Carga c) { p.Escribir(c, {}); },
         QStringLiteral(": está vacío.")},
        {"NUL en la línea 1", Carga::Ncm,
         [](Previa& p, Carga c) { p.Escribir(c, ConByte(c, 1, '\0')); },
         QStringLiteral("contiene un carácter nulo (byte 0) en la línea 1.")},
        {"NUL en la línea 50", Carga::Suf,
         [](Previa& p, Carga c) { p.Escribir(c, ConByte(c, 50, '\0')); },
         QStringLiteral("contiene un carácter nulo (byte 0) en la línea 50.")},
        {"NUL en la línea 50", Carga::Ncm,
         [](Previa& p, Carga c) { p.Escribir(c, ConByte(c, 50, '\0')); },
         QStringLiteral("en la línea 50.")},
        {"binario", Carga::Ncm, [](Previa& p, Carga c) { p.Escribir(c, Binario()); },
         QStringLiteral("contiene un carácter nulo")},
        {"binario", Carga::Suf, [](Previa& p, Carga c) { p.Escribir(c, Binario()); },
         QStringLiteral("contiene un carácter nulo")},
        {"marca de UTF-8 y una línea que no lo es", Carga::Suf,
         [](Previa& p, Carga c) {
             p.Escribir(c, "\xEF\xBB\xBF" + Lineas(LineasDe(c, 3, 1), true) +
                               "ca\xF1"
                               "a\r\n");
         },
         QStringLiteral("empieza con la marca de UTF-8, pero la línea 4 no es texto UTF-8 válido")},
        {"registro 1 de 82 campos", Carga::Ncm,
         [&](Previa& p, Carga) { p.EnEstructura(catalogo82); },
         QStringLiteral("el registro 1 tiene 82 campos y la carga necesita exactamente 83.")},
        {"registro 1 de 90 campos", Carga::Ncm,
         [&](Previa& p, Carga) { p.EnEstructura(catalogo90); },
         QStringLiteral("el registro 1 tiene 90 campos y la carga necesita exactamente 83.")},
        {"ancho -5", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "-5")); },
         QStringLiteral("el campo 2 del registro 1 (orden 2, SUFIJO) tiene Caracteres = -5; debe "
                        "ser un número entero de 1 a 10000.")},
        {"ancho 0", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "0")); },
         QStringLiteral("tiene Caracteres = 0;")},
        {"ancho 2e9", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "2e9")); },
         QStringLiteral("tiene Caracteres = 2000000000;")},
        {"ancho abc", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "'abc'")); },
         QStringLiteral("tiene Caracteres = abc;")},
        {"ancho abc", Carga::Suf, [&](Previa& p, Carga) { p.EnEstructura(ancho(2, "'abc'")); },
         QStringLiteral("el campo 2 del registro 2 (orden 2, SUFIJO) tiene Caracteres = abc;")},
        {"ancho 1e10", Carga::Suf, [&](Previa& p, Carga) { p.EnEstructura(ancho(2, "1e10")); },
         QStringLiteral("tiene Caracteres = 10000000000;")},
        {"ancho -5", Carga::Suf, [&](Previa& p, Carga) { p.EnEstructura(ancho(2, "-5")); },
         QStringLiteral("tiene Caracteres = -5;")},
        {"registro 2 de 5 campos", Carga::Suf,
         [](Previa& p, Carga) {
             p.EnEstructura(QStringLiteral("INSERT INTO files VALUES (2, 5, 10, 'OTRO')"));
         },
         QStringLiteral("el registro 2 tiene 5 campos y la carga necesita exactamente 4.")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.nombre) + " / " + Nombre(caso.carga));
        Previa p;
        const QStringList antes = p.Tabla(caso.carga);
        const QStringList fecha =
            p.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA"));
        caso.preparar(p, caso.carga);
        p.Cargar(caso.carga);
        EXPECT_EQ(p.Tabla(caso.carga), antes);
        EXPECT_EQ(p.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA")), fecha);
        ASSERT_EQ(p.pantalla.Mensajes().size(), 1)
            << p.pantalla.Mensajes().join('\n').toStdString();
        const QString mensaje = p.pantalla.Mensajes().first();
        EXPECT_TRUE(mensaje.contains(caso.fragmento)) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.endsWith(QStringLiteral("\r\n\r\nLa tabla %1 no se modificó.")
                                         .arg(QLatin1String(Nombre(caso.carga)))))
            << mensaje.toStdString();
        // An error message: the console ends with status 2.
        EXPECT_NE(p.pantalla.Llamadas().last().icono, Pantalla::Icono::Informacion);
        EXPECT_EQ(p.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
    }
}

// A record without rows keeps the message the load always gave.
TEST(EntradaCarga, RegistroSinFilasConservaSuMensaje) {
    Previa p;
    const QStringList antes = p.Tabla(Carga::Ncm);
    p.EnEstructura(QStringLiteral("DELETE FROM files WHERE id = 1"));
    p.Cargar(Carga::Ncm);
    EXPECT_EQ(p.Tabla(Carga::Ncm), antes);
    ASSERT_EQ(p.pantalla.Mensajes().size(), 1);
    EXPECT_TRUE(p.pantalla.Mensajes().first().endsWith(QStringLiteral(
        ") in procedure GenerarNCMCompleto of Formulario FrmPrincipal. Linea: 230")));
}

// The same lines in Windows-1252, in UTF-8 and in UTF-8 with its mark load the
// same rows; widths count characters either way.
TEST(EntradaCarga, Utf8YWindows1252CarganLasMismasFilas) {
    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        SCOPED_TRACE(Nombre(carga));
        QStringList lineas = LineasDe(carga, 5, 3);
        // Non-ASCII text inside a field, widths unchanged.
        for (QString& l : lineas)
            l.replace(20, 6, QStringLiteral("ñandú°"));
        QStringList filas;
        for (const QByteArray& bytes :
             {Lineas(lineas, false), Lineas(lineas, true), "\xEF\xBB\xBF" + Lineas(lineas, true)}) {
            Previa p;
            p.Escribir(carga, bytes);
            p.Cargar(carga);
            EXPECT_TRUE(p.pantalla.Mensajes().isEmpty())
                << p.pantalla.Mensajes().join('\n').toStdString();
            const QStringList tabla = p.Tabla(carga);
            EXPECT_TRUE(tabla.join('\n').contains(QStringLiteral("ñandú°")));
            if (filas.isEmpty())
                filas = tabla;
            else
                EXPECT_EQ(tabla, filas);
        }
    }
}

// The reading stops at the empty line, as it always did, and says so.
TEST(EntradaCarga, LineasDespuesDeLaLineaVaciaSeAvisan) {
    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        SCOPED_TRACE(Nombre(carga));
        QStringList lineas = LineasDe(carga, 6, 4);
        lineas.insert(3, QString());
        lineas << QString() << QStringLiteral("   ");
        Previa p;
        p.Escribir(carga, Lineas(lineas, false));
        p.Cargar(carga);
        EXPECT_TRUE(p.pantalla.Mensajes().isEmpty())
            << p.pantalla.Mensajes().join('\n').toStdString();
        EXPECT_EQ(p.pantalla.Notas(),
                  QStringList(QStringLiteral("Nota: la lectura de %1 terminó en la línea vacía 4; "
                                             "3 líneas no vacías que la siguen no se cargaron.")
                                  .arg(p.Origen(carga))));
        EXPECT_EQ(p.carpeta.Consultar(carga == Carga::Ncm
                                          ? QStringLiteral("select count(*) from NCM where "
                                                           "[001] <> '' and [004] <> ''")
                                          : QStringLiteral("select count(*) from SUFIDOS")),
                  QStringList(QStringLiteral("3")));
    }
}
