// The reading loop of the loads on its own thread: the same rows in the same
// order as the plain loop, a failure after the rows before it, and a load that
// stops early does not wait for the rest of the file.
#include "support/PantallaGrabadora.h"

#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/LecturaAnticipada.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Lectura : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the file and opens it for reading.
    void Abrir(const QByteArray& bytes) {
        const QString ruta = dir.filePath(QStringLiteral("entrada.txt"));
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        archivo.Ubicacion_Archivo(ruta);
        archivo.Abrir_Archivo(1);
        ASSERT_TRUE(archivo.Archivo_Estado());
    }

    // Each line as its row: the line itself and its length as the derived value.
    static void Copiar(const QString& linea, LecturaAnticipada::Fila& fila) {
        fila.texto = linea;
        fila.extra = QString::number(linea.size());
        fila.valores = {QStringView(fila.texto), QStringView(fila.extra)};
    }

    static QByteArray Lineas(int n, const char* fin = "\r\n") {
        QByteArray bytes;
        for (int i = 1; i <= n; ++i)
            bytes += "linea " + QByteArray::number(i) + fin;
        return bytes;
    }

    QTemporaryDir dir;
    PantallaGrabadora pantalla;
    ClassFile archivo{pantalla};
};

} // namespace

TEST_F(Lectura, LasMismasFilasQueElBucleDeLectura) {
    const struct {
        const char* nombre;
        QByteArray bytes;
    } casos[] = {
        {"vacío", ""},
        {"una línea sin fin de línea", "sola"},
        {"bloques enteros", Lineas(512)},
        {"bloques y resto, LF solo", Lineas(1000, "\n")},
        {"termina en la primera línea vacía", Lineas(300) + "\r\n" + Lineas(5)},
        {"empieza con una línea vacía", "\r\n" + Lineas(3)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The plain loop first, on the same file.
        Abrir(caso.bytes);
        QStringList esperadas;
        QList<qint64> posiciones;
        while (!archivo.FindeArchivo()) {
            esperadas << archivo.LeerLinea();
            posiciones << archivo.BytesLeidos();
        }
        archivo.Cerrar_Archivo();

        Abrir(caso.bytes);
        QStringList leidas;
        QList<qint64> vistas;
        {
            LecturaAnticipada lectura(archivo, Copiar);
            while (const LecturaAnticipada::Fila* fila = lectura.Siguiente()) {
                ASSERT_EQ(fila->valores.size(), 2);
                EXPECT_EQ(fila->valores.at(1).toInt(), fila->valores.at(0).size());
                leidas << fila->valores.at(0).toString();
                vistas << fila->bytesLeidos;
            }
            EXPECT_EQ(lectura.Siguiente(), nullptr); // and stays at the end
        }
        EXPECT_EQ(leidas, esperadas);
        EXPECT_EQ(vistas, posiciones);
        archivo.Cerrar_Archivo();
    }
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
}

TEST_F(Lectura, UnaFallaLlegaDespuesDeLasFilasAnteriores) {
    Abrir(Lineas(2000));
    LecturaAnticipada lectura(archivo, [](const QString& linea, LecturaAnticipada::Fila& fila) {
        if (linea == QLatin1String("linea 700"))
            throw ErrorSistema(57, QStringLiteral("Error de E/S de dispositivo"));
        Copiar(linea, fila);
    });
    int filas = 0;
    try {
        while (const LecturaAnticipada::Fila* fila = lectura.Siguiente()) {
            ++filas;
            EXPECT_EQ(fila->valores.at(0), QStringLiteral("linea %1").arg(filas));
        }
        ADD_FAILURE() << "la falla no llegó";
    } catch (const ErrorSistema& e) {
        EXPECT_EQ(e.Numero(), 57);
    }
    EXPECT_EQ(filas, 699);
}

TEST_F(Lectura, UnaCargaQueTerminaAntesNoEsperaAlRestoDelArchivo) {
    Abrir(Lineas(200000));
    {
        LecturaAnticipada lectura(archivo, Copiar);
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(lectura.Siguiente(), nullptr);
    } // the reading thread is stopped here, ahead of the rows taken
    // The file is the caller's again, read only as far as the reading went.
    EXPECT_LT(archivo.BytesLeidos(), archivo.Tamano());
    EXPECT_FALSE(archivo.FindeArchivo());
    archivo.Cerrar_Archivo();
}

// From the bytes, each row tells whether its line holds a NUL: a row that
// says none is bound without its values being looked at again, so the word
// must be exact for every line, read as Windows-1252 or as UTF-8.
TEST_F(Lectura, CadaFilaDiceSiSuLineaTieneUnNulo) {
    const QByteArray nulo("con\0nulo", 8);
    const QByteArray bytes = "\xEF\xBB\xBFprimera\r\n" + nulo + "\r\n" + QByteArray(1, '\0') +
                             "\r\nsin\r\n" + QByteArray(300, 'x') + nulo + "\nfin";
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8);
        archivo.LeerComoUtf8(utf8);
        Abrir(bytes);
        QList<bool> sinNulos;
        {
            LecturaAnticipada lectura(archivo,
                                      [](QByteArrayView linea, LecturaAnticipada::Fila& fila) {
                                          fila.textoUtf8 = linea.toByteArray();
                                          fila.piezas = {QByteArrayView(fila.textoUtf8)};
                                      });
            while (const LecturaAnticipada::Fila* fila = lectura.Siguiente())
                sinNulos << fila->sinNulos;
        }
        EXPECT_EQ(sinNulos, QList<bool>({true, false, false, true, false, true}));
        archivo.Cerrar_Archivo();
    }
    archivo.LeerComoUtf8(false);
}
