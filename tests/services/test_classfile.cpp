// Text files in Windows-1252 with CR LF, the folder chooser and the INI writer.
#include "support/PantallaGrabadora.h"

#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Icono = Pantalla::Icono;

// Gives each test a temporary folder, a recording screen and a ClassFile on that screen. The
// helpers that prepare and check files use QFile directly, so the expected bytes do not pass
// through the code under test.
class ArchivoTexto : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Native separators, since the failure messages quote the path as it was given.
    QString Ruta(const QString& nombre) const {
        return QDir::toNativeSeparators(dir.filePath(nombre));
    }

    // Opened without text translation, so line ends reach the disk exactly as written in the test.
    // The QFile closes on return, which flushes the bytes before ClassFile opens the same path.
    void Escribir(const QString& ruta, const QByteArray& bytes) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Writes the file and opens it for reading.
    void AbrirCon(const QString& nombre, const QByteArray& bytes) {
        const QString ruta = Ruta(nombre);
        Escribir(ruta, bytes);
        archivo.Ubicacion_Archivo(ruta);
        // Mode 1 reads. The path must have been set before, because Abrir_Archivo receives just
        // the mode.
        archivo.Abrir_Archivo(1);
    }

    // The marker tells a file that cannot be opened from one that is empty; both would otherwise
    // be an empty array.
    static QByteArray Leer(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
    }

    // The reading loop every reader of the program uses.
    QStringList LeerComoLosLectores(const QString& ruta) {
        archivo.Ubicacion_Archivo(ruta);
        archivo.Abrir_Archivo(1);
        QStringList lineas;
        // Returns a marker instead of an empty list, which is a valid result for an empty file.
        if (!archivo.Archivo_Estado())
            return {QStringLiteral("<sin abrir>")};
        // The question comes before each read because LeerLinea throws past the end. FindeArchivo
        // also answers true in front of an empty line, which is why text after a blank line is not
        // reached.
        while (!archivo.FindeArchivo())
            lineas << archivo.LeerLinea();
        archivo.Cerrar_Archivo();
        return lineas;
    }

    // Declared before the ClassFile, so the folder is removed after the file object has gone.
    QTemporaryDir dir;
    PantallaGrabadora pantalla;
    ClassFile archivo{pantalla};
};

} // namespace

// Fixes what the common loop returns for different line ends, blank lines, byte-order marks and
// long lines. For instance, uno, a blank line and tres give uno alone.
TEST_F(ArchivoTexto, ElBucleDeLecturaTerminaAlFinalOEnLaPrimeraLineaVacia) {
    const struct {
        // 256 KiB is 262144 bytes. With 262142 letters, CR LF fills the first block exactly; with
        // 262143, the CR is its last byte and the LF opens the next one. With 262141 and an LF,
        // the three bytes of the mark are split, two in the first block and one in the second. The
        // line of 600000 starts at byte 5 and crosses 262144 and 524288, so it touches three
        // blocks.
        QByteArray bytes;
        // The bytes are decoded as Windows-1252, where D1 is Ñ, FA is ú and 80 is the euro sign. A
        // mark followed by text is therefore not removed: its three bytes appear as three
        // characters.
        QStringList lineas;
    } casos[] = {
        {"uno\r\n\r\ntres\r\n", {"uno"}},
        {"uno\r\ndos\r\n", {"uno", "dos"}},
        {"uno\r\ndos", {"uno", "dos"}},
        {"uno\r\ndos\r\n\r\n\r\n", {"uno", "dos"}},
        {"uno\ndos\n", {"uno", "dos"}}, // LF alone ends a line too
        {"uno\n\ndos", {"uno"}},
        {"  con blancos  \r\n", {"  con blancos  "}},
        {"a\rb\r\n", {"a\rb"}}, // a CR alone inside a line is a character
        {"\r\nuno\r\n", {}},
        {"", {}},
        // A line holding only a UTF-8 byte-order mark is empty; one with text after
        // the mark is not.
        {"uno\r\n\xEF\xBB\xBF\r\ntres\r\n", {"uno"}},
        {"uno\r\n\xEF\xBB\xBF", {"uno"}},
        {"\xEF\xBB\xBF\r\nuno\r\n", {}},
        {"uno\r\n\xEF\xBB\xBF"
         "a\r\n",
         {"uno", QStringLiteral("ï»¿a")}},
        // Lines longer than any buffer of the reading, and line ends at its edges.
        {QByteArray(40000, 'x') + "\r\nfin", {QString(40000, u'x'), "fin"}},
        {QByteArray(4094, 'y') + "\r\n" + QByteArray(4095, 'z') + "\r\n" + QByteArray(20000, 'w'),
         {QString(4094, u'y'), QString(4095, u'z'), QString(20000, u'w')}},
        {"\xD1"
         "and\xFA \x80\r\n",
         {QStringLiteral("Ñandú €")}},
        // The file is read by blocks of 256 KiB: a CR LF, an empty line and a
        // line of only a mark across the end of the first, and a line that
        // spans three.
        {QByteArray(262142, 'a') + "\r\nb", {QString(262142, u'a'), "b"}},
        {QByteArray(262143, 'a') + "\r\nb\r\n", {QString(262143, u'a'), "b"}},
        {QByteArray(262142, 'a') + "\r\n\r\nc", {QString(262142, u'a')}},
        {QByteArray(262143, 'a') + "\n\xEF\xBB\xBF\r\nc", {QString(262143, u'a')}},
        {QByteArray(262141, 'a') + "\n\xEF\xBB\xBF"
                                   "d",
         {QString(262141, u'a'), QStringLiteral("ï»¿d")}},
        {"uno\r\n" + QByteArray(600000, 'x') + "\r\nfin", {"uno", QString(600000, u'x'), "fin"}},
    };
    for (const auto& caso : casos) {
        // Shows just the first 40 bytes, as some cases hold hundreds of thousands.
        SCOPED_TRACE(caso.bytes.left(40).toStdString());
        const QString ruta = Ruta(QStringLiteral("entrada.txt"));
        Escribir(ruta, caso.bytes);
        EXPECT_EQ(LeerComoLosLectores(ruta), caso.lineas);
    }
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
}

// The line as the file holds it: the same line, not decoded; a UTF-8 file
// loses its byte-order mark as its decoder drops it, and only at its start.
TEST_F(ArchivoTexto, LaLineaCrudaEsLaMismaSinDecodificar) {
    // In the second case the file starts with a mark, which is dropped, and its second line starts
    // with another, which stays. In the third the file is not read as UTF-8, so even the leading
    // mark belongs to the line. The last one stops at the blank line, as the decoded reading does.
    const struct {
        QByteArray bytes;
        bool utf8;
        QByteArrayList lineas;
    } casos[] = {
        {"uno\r\n\xD1"
         "and\xFA \x80\ndos",
         false,
         {"uno",
          "\xD1"
          "and\xFA \x80",
          "dos"}},
        {"\xEF\xBB\xBFuno\r\n\xEF\xBB\xBF\xC3\xB1\r\n", true, {"uno", "\xEF\xBB\xBF\xC3\xB1"}},
        {"\xEF\xBB\xBFuno\r\n", false, {"\xEF\xBB\xBFuno"}},
        {"a\rb\r\n\r\nc", true, {"a\rb"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.bytes.toStdString());
        const QString ruta = Ruta(QStringLiteral("entrada.txt"));
        Escribir(ruta, caso.bytes);
        QStringList decodificadas;
        // Set once for both openings below: the choice outlasts Cerrar_Archivo and a new
        // Abrir_Archivo.
        archivo.LeerComoUtf8(caso.utf8);
        // Each read consumes its line, so the same file is opened twice: first for the decoded
        // lines, then for the raw ones.
        for (int vez = 0; vez < 2; ++vez) {
            archivo.Ubicacion_Archivo(ruta);
            archivo.Abrir_Archivo(1);
            ASSERT_TRUE(archivo.Archivo_Estado());
            // Each raw line is copied into an array of its own, so the list can be compared after
            // the file is closed.
            QByteArrayList crudas;
            QStringList lineas;
            while (!archivo.FindeArchivo()) {
                if (vez == 0)
                    lineas << archivo.LeerLinea();
                else
                    crudas << archivo.LeerLineaCruda().toByteArray();
            }
            archivo.Cerrar_Archivo();
            if (vez == 0) {
                decodificadas = lineas;
                // The comparison needs both lists; the first pass just leaves its own for the
                // second.
                continue;
            }
            EXPECT_EQ(crudas, caso.lineas);
            QStringList decodificadasDeCrudas;
            // By default the decoder would swallow a leading mark. With this flag it keeps it as a
            // character, so a mark wrongly left in or taken out of the raw lines shows up as a
            // difference.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            for (const QByteArray& c : std::as_const(crudas))
                decodificadasDeCrudas << (caso.utf8 ? utf8.decode(c) : Texto::DesdeAnsi(c));
            // Decoding the raw lines afterwards must give the text LeerLinea gave, so a reader can
            // switch between the two calls without a change in content.
            EXPECT_EQ(decodificadasDeCrudas, decodificadas);
        }
    }
    archivo.LeerComoUtf8(false);
}

// Opening a missing file is not an error in modes 1, 2 and 8, not even for reading: an empty file
// appears, and nothing is shown.
TEST_F(ArchivoTexto, UnArchivoQueFaltaSeCreaVacioEnCadaModo) {
    for (int modo : {1, 2, 8}) {
        SCOPED_TRACE(modo);
        const QString ruta = Ruta(QStringLiteral("nuevo%1.txt").arg(modo));
        archivo.Ubicacion_Archivo(ruta);
        archivo.Abrir_Archivo(modo);
        EXPECT_TRUE(archivo.Archivo_Estado());
        // The end of file is asked in read mode alone, because in append mode the same question
        // throws 54.
        if (modo == 1) {
            EXPECT_TRUE(archivo.FindeArchivo());
        }
        archivo.Cerrar_Archivo();
        EXPECT_TRUE(archivo.Archivo_Estado()); // closing keeps the flag
        // Leer would return its marker for a missing file, so an empty result proves that the file
        // was created.
        EXPECT_EQ(Leer(ruta), QByteArray());
    }
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
}

// A missing folder cannot be made good by creating the file. The opening shows a critical message
// and leaves Archivo_Estado() false, and after that the reading, writing and closing calls do
// nothing and throw nothing.
TEST_F(ArchivoTexto, AperturasFallidasMuestranSuMensaje) {
    const QString ruta = Ruta(QStringLiteral("no_hay/archivo.txt"));
    archivo.Ubicacion_Archivo(ruta);
    for (int modo : {1, 2, 8}) {
        SCOPED_TRACE(modo);
        archivo.Abrir_Archivo(modo);
        EXPECT_FALSE(archivo.Archivo_Estado());
        // Nothing open: the readers give nothing and the loop never starts.
        EXPECT_FALSE(archivo.FindeArchivo());
        EXPECT_EQ(archivo.LeerLinea(), QString());
        EXPECT_EQ(archivo.LeerTodo(), QString());
        archivo.EscribirCR(QStringLiteral("x"));
        archivo.Cerrar_Archivo();
    }
    const QString critico = QStringLiteral("76 - No se ha encontrado la ruta de acceso: ") + ruta +
                            QStringLiteral("\r\n\r\nSource [VORSIK.CLASSFILE.AbrirArchivo] QFile");
    // One message for each opening, and none from the five calls that followed each of them.
    EXPECT_EQ(pantalla.Mensajes(), QStringList({critico, critico, critico}));
    for (const auto& l : pantalla.Llamadas()) {
        EXPECT_EQ(l.icono, Icono::Critico);
        EXPECT_EQ(l.titulo, QStringLiteral("tariffload"));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no_hay"))));

    pantalla.Limpiar();
    // Mode 3 is not accepted. The folder is missing here as well, yet the message is number 5 and
    // not 76, so the mode is checked before the path.
    archivo.Abrir_Archivo(3);
    EXPECT_FALSE(archivo.Archivo_Estado());
    EXPECT_EQ(pantalla.Mensajes(),
              QStringList{QStringLiteral("5 - Argumento o llamada a procedimiento no "
                                         "válida\r\n\r\n"
                                         "Source [VORSIK.CLASSFILE.AbrirArchivo] QFile")});

    pantalla.Limpiar();
    // The same cause is reported differently by Crear_Archivo: its own prefix, no number and no
    // critical icon.
    archivo.Crear_Archivo();
    EXPECT_FALSE(archivo.Archivo_Estado());
    ASSERT_EQ(pantalla.Llamadas().size(), 1);
    EXPECT_EQ(pantalla.Llamadas().at(0).texto,
              QStringLiteral("[CLASSFILE.CREARARCHIVO] No se ha encontrado la ruta de acceso: ") +
                  ruta);
    EXPECT_EQ(pantalla.Llamadas().at(0).icono, Icono::Ninguno);
}

// Goes through the writing modes on one path, which is set once and kept across closings and
// openings.
TEST_F(ArchivoTexto, EscriturasEnCp1252ConCrLf) {
    const QString ruta = Ruta(QStringLiteral("salida.txt"));
    Escribir(ruta, "contenido anterior que se pierde\r\n");
    archivo.Ubicacion_Archivo(ruta);
    archivo.Crear_Archivo();
    ASSERT_TRUE(archivo.Archivo_Estado());
    archivo.Cerrar_Archivo();
    EXPECT_EQ(Leer(ruta), QByteArray()); // creating empties an existing file

    // EscribirLinea adds no line end and EscribirCR adds CR LF, so the first two calls make a
    // single line. In the file ñ is the byte F1 and the euro sign is 80.
    archivo.Crear_Archivo();
    archivo.EscribirLinea(QStringLiteral("uno"));
    archivo.EscribirCR(QStringLiteral(" dos"));
    archivo.EscribirCR(QStringLiteral("año 2€"));
    archivo.Cerrar_Archivo();
    EXPECT_EQ(Leer(ruta), QByteArray("uno dos\r\na\xF1o 2\x80\r\n"));

    // Mode 8 keeps the content and writes after it.
    archivo.Abrir_Archivo(8);
    archivo.EscribirCR(QStringLiteral("tres"));
    archivo.Cerrar_Archivo();
    EXPECT_EQ(Leer(ruta), QByteArray("uno dos\r\na\xF1o 2\x80\r\ntres\r\n"));

    // Mode 2 starts from nothing: the three earlier lines are gone, and the text has no line end
    // because EscribirLinea wrote it.
    archivo.Abrir_Archivo(2);
    archivo.EscribirLinea(QStringLiteral("solo"));
    archivo.Cerrar_Archivo();
    EXPECT_EQ(Leer(ruta), QByteArray("solo"));
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
}

// A written file takes the place of the earlier one only when it is closed:
// one left open (an error, the end of the run) leaves the earlier file whole,
// and no other file in the folder.
TEST_F(ArchivoTexto, UnArchivoEscritoQueNoSeCierraDejaElAnterior) {
    const QString ruta = Ruta(QStringLiteral("c19122026.snt"));
    const QByteArray anterior = "seccion uno\r\nseccion dos\r\nseccion tres";
    // The three ways to open for writing; append is included because it too must leave the
    // original untouched until the closing.
    const std::function<void(ClassFile&)> aperturas[] = {
        [](ClassFile& f) { f.Crear_Archivo(); },
        [](ClassFile& f) { f.Abrir_Archivo(2); },
        [](ClassFile& f) { f.Abrir_Archivo(8); },
    };
    for (const auto& abrir : aperturas) {
        Escribir(ruta, anterior);
        {
            // The inner block ends without Cerrar_Archivo, so the destructor has to discard what
            // was written instead of putting it in place.
            ClassFile escrito(pantalla);
            escrito.Ubicacion_Archivo(ruta);
            abrir(escrito);
            ASSERT_TRUE(escrito.Archivo_Estado());
            escrito.EscribirCR(QStringLiteral("a medias"));
            EXPECT_EQ(Leer(ruta), anterior);
            // Opening another file drops the one being written.
            escrito.Abrir_Archivo(8);
            escrito.EscribirCR(QStringLiteral("otra vez a medias"));
        }
        EXPECT_EQ(Leer(ruta), anterior);
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList(QStringLiteral("c19122026.snt")));
    }
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
}

// LeerTodo starts where LeerLinea stopped and goes beyond blank lines, with the line ends kept as
// they are in the file. A second call gives an empty text, whereas LeerLinea throws at the end.
TEST_F(ArchivoTexto, LeerTodoDaElRestoDelArchivo) {
    AbrirCon(QStringLiteral("todo.txt"), "uno\r\ndos\r\n\r\ntr\xE9s");
    EXPECT_EQ(archivo.LeerLinea(), QStringLiteral("uno"));
    EXPECT_EQ(archivo.LeerTodo(), QStringLiteral("dos\r\n\r\ntrés"));
    EXPECT_EQ(archivo.LeerTodo(), QString());
    EXPECT_TRUE(archivo.FindeArchivo());
}

// Once a file has been opened, faults in its use are thrown to the caller and not shown: 62 past
// the end, 54 for the wrong mode, 52 when it is closed.
TEST_F(ArchivoTexto, FallasDeLecturaYEscrituraPasanAlLlamador) {
    AbrirCon(QStringLiteral("una.txt"), "una\r\n");
    EXPECT_EQ(archivo.LeerLinea(), QStringLiteral("una"));
    // Runs one step and returns the number of the ErrorSistema it threw, or 0 if it threw none.
    // The literal is 0L because all the returns of a lambda without a declared type must agree.
    auto numero = [](auto&& paso) {
        try {
            paso();
        } catch (const ErrorSistema& e) {
            return e.Numero();
        }
        return 0L;
    };
    EXPECT_EQ(numero([&] { archivo.LeerLinea(); }), 62);                     // past the end
    EXPECT_EQ(numero([&] { archivo.EscribirCR(QStringLiteral("x")); }), 54); // read mode
    archivo.Cerrar_Archivo();
    // After closing, Archivo_Estado() still says true, so the calls do not take the quiet path of
    // a failed opening and throw instead.
    EXPECT_EQ(numero([&] { archivo.LeerLinea(); }), 52); // closed, flag still true
    EXPECT_EQ(numero([&] { archivo.FindeArchivo(); }), 52);

    archivo.Abrir_Archivo(8);
    EXPECT_EQ(numero([&] { archivo.LeerLinea(); }), 54); // append mode
    EXPECT_EQ(numero([&] { archivo.FindeArchivo(); }), 54);
    archivo.Cerrar_Archivo();
    // The write refused in read mode and the append session without writes have left the file as
    // it was.
    EXPECT_EQ(Leer(Ruta(QStringLiteral("una.txt"))), QByteArray("una\r\n"));
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
}

// Reads and writes back 254 byte values in one line, to prove that the Windows-1252 conversion
// loses nothing in either direction. The line starts with a zero byte, so the length check also
// shows that a NUL does not cut the text.
TEST_F(ArchivoTexto, LosDoscientosCincuentaYSeisBytesVanYVuelvenPorElArchivo) {
    // Every byte but the line ends, in one line.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            bytes += char(b);
    AbrirCon(QStringLiteral("bytes.txt"), bytes + "\r\n");
    const QString linea = archivo.LeerLinea();
    archivo.Cerrar_Archivo();
    ASSERT_EQ(linea.size(), bytes.size()); // one byte, one character
    // The two skipped bytes, 10 and 13, come earlier, so a later byte b stands at position b - 2:
    // 0x80 is at 126 and reads as the euro sign.
    EXPECT_EQ(linea.at(0x80 - 2), QChar(0x20AC));
    // Windows-1252 assigns no character to 0x8D. It becomes the control character with the same
    // number, which lets it return to the same byte when written.
    EXPECT_EQ(linea.at(0x8D - 2), QChar(0x008D));

    const QString salida = Ruta(QStringLiteral("copia.txt"));
    archivo.Ubicacion_Archivo(salida);
    archivo.Crear_Archivo();
    archivo.EscribirCR(linea);
    archivo.Cerrar_Archivo();
    EXPECT_EQ(Leer(salida), bytes + "\r\n");
}

// Whatever the dialog answers, the result has native separators and no separator at the end. The
// root is the exception, since without its separator it would no longer name a folder. An answer
// with a NUL is cut there, and a cancelled dialog gives an empty text.
TEST_F(ArchivoTexto, ObtenerDirectorioSinSeparadorFinal) {
    const QString s = Rutas::Separador();
    const QString carpeta = QDir::toNativeSeparators(dir.path());
    const struct {
        QString respuesta;
        QString resultado;
    } casos[] = {
        {QString(), QString()}, // cancelled
        {carpeta, carpeta},
        {carpeta + s, carpeta},
        {dir.path() + QStringLiteral("/"), carpeta},
        {carpeta + QChar(0) + QStringLiteral("resto"), carpeta},
        {QDir::rootPath(), QDir::toNativeSeparators(QDir::rootPath())},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.respuesta.toStdString());
        // The dialog is asked on the window passed as an argument, and RespuestaCarpeta prepares
        // its answer. The ClassFile's own screen must stay unused, as checked after the loop.
        PantallaGrabadora ventana;
        ventana.RespuestaCarpeta(caso.respuesta);
        EXPECT_EQ(archivo.ObtenerDirectorio(ventana, QStringLiteral("Carpeta de salida")),
                  caso.resultado);
    }
    EXPECT_TRUE(pantalla.Llamadas().isEmpty());
}

TEST_F(ArchivoTexto, EscribirIniCambiaSoloSuClave) {
    const QString ruta = Ruta(QStringLiteral("vorsik_actual.ini"));
    // Contains lines that must not be taken for the wanted key: a Suf in another section and one
    // in a comment. It also mixes CR LF with LF alone to show that untouched lines keep their
    // ends.
    Escribir(ruta, "; configuraci\xF3n\r\n"
                   "[General]\r\n"
                   "Suf=viejo general\r\n"
                   "\r\n"
                   "[Fechas]\r\n"
                   "ncm = 20230101\r\n"
                   "  suf=20230102\r\n"
                   ";suf=comentario\r\n"
                   "\r\n"
                   "[Otra]\n"
                   "clave=valor\n");
    // Sections and keys are found without regard to case. The header keeps its spelling, but the
    // key line is rewritten whole in its place: the indented suf becomes SUF=20240315, with the
    // key in capitals.
    ArchivosINI::EscribirINI(QStringLiteral("fechas"), QStringLiteral("Suf"),
                             QStringLiteral("20240315"), ruta);
    // A new key goes after the last line with content in its section, ahead of the blank line that
    // separates it from the next. The value is written in Windows-1252, so ñ becomes F1.
    ArchivosINI::EscribirINI(QStringLiteral("Fechas"), QStringLiteral("nueva"),
                             QStringLiteral("año"), ruta);
    // The lines of this section end in LF alone and stay that way; the added line ends in CR LF.
    ArchivosINI::EscribirINI(QStringLiteral("Otra"), QStringLiteral("mas"), QStringLiteral("1"),
                             ruta);
    // A section that does not exist is added at the end of the file, with its name spelled as
    // given.
    ArchivosINI::EscribirINI(QStringLiteral("Ultima"), QStringLiteral("k"), QStringLiteral("v"),
                             ruta);
    EXPECT_EQ(Leer(ruta), QByteArray("; configuraci\xF3n\r\n"
                                     "[General]\r\n"
                                     "Suf=viejo general\r\n"
                                     "\r\n"
                                     "[Fechas]\r\n"
                                     "ncm = 20230101\r\n"
                                     "SUF=20240315\r\n"
                                     ";suf=comentario\r\n"
                                     "NUEVA=a\xF1o\r\n"
                                     "\r\n"
                                     "[Otra]\n"
                                     "clave=valor\n"
                                     "MAS=1\r\n"
                                     "[Ultima]\r\n"
                                     "K=v\r\n"));
}

TEST_F(ArchivoTexto, EscribirIniCreaArchivoYSeccion) {
    const QString ruta = Ruta(QStringLiteral("nuevo.ini"));
    ArchivosINI::EscribirINI(QStringLiteral("Fechas"), QStringLiteral("Suf"),
                             QStringLiteral("20240315"), ruta);
    EXPECT_EQ(Leer(ruta), QByteArray("[Fechas]\r\nSUF=20240315\r\n"));

    const QString sinFinal = Ruta(QStringLiteral("sin_final.ini"));
    // The last line has no end. It must receive one before the key is added, or both would run
    // together in one line.
    Escribir(sinFinal, "[Fechas]\r\nncm=1");
    ArchivosINI::EscribirINI(QStringLiteral("Fechas"), QStringLiteral("suf"), QStringLiteral("2"),
                             sinFinal);
    EXPECT_EQ(Leer(sinFinal), QByteArray("[Fechas]\r\nncm=1\r\nSUF=2\r\n"));

    // Failures are silent: a missing folder, a value that would add lines.
    const QString sinCarpeta = Ruta(QStringLiteral("no_hay/x.ini"));
    ArchivosINI::EscribirINI(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"),
                             sinCarpeta);
    EXPECT_FALSE(QFileInfo::exists(sinCarpeta));
    // The line break would let the value bring in a section header of its own, so the whole write
    // is refused and the file stays the same.
    ArchivosINI::EscribirINI(QStringLiteral("Fechas"), QStringLiteral("suf"),
                             QStringLiteral("3\r\n[Otra]"), ruta);
    EXPECT_EQ(Leer(ruta), QByteArray("[Fechas]\r\nSUF=20240315\r\n"));
}

// Two writers of one file at once (two change-file runs into one folder):
// each keeps the other's keys.
TEST_F(ArchivoTexto, DosEscritoresALaVezNoPierdenClaves) {
    const QString ruta = Ruta(QStringLiteral("vorsik_actual.ini"));
    constexpr int kClaves = 60;
    // Each call adds one key and must keep what is already in the file. If two calls could read
    // the same earlier content, the later one would wipe out the other's key. An empty text
    // returned means success.
    const auto escribir = [&ruta](const QString& seccion) {
        for (int i = 0; i < kClaves; ++i)
            EXPECT_EQ(ArchivosINI::EscribirClaves(
                          ruta, {{seccion, QStringLiteral("K%1").arg(i), QString::number(i)}}),
                      QString());
    };
    std::thread uno(escribir, QStringLiteral("UNO"));
    std::thread otro(escribir, QStringLiteral("OTRO"));
    uno.join();
    otro.join();
    const QByteArray escrito = Leer(ruta);
    // Each key line follows a line end, be it that of its section header or of the key before, so
    // the count must be 2 * 60 = 120. A smaller number means lost keys.
    EXPECT_EQ(escrito.count("\r\nK"), 2 * kClaves) << escrito.left(2000).toStdString();
}

// A writer that holds the folder and does not let go (a run stopped with
// Ctrl-Z in the middle of its write): the next one waits a bounded time, or
// less when its screen gives the wait up, and says why the keys did not go in;
// the file stays as it was. It used to wait for ever.
TEST_F(ArchivoTexto, UnEscritorQueNoSueltaLaCarpetaSeEsperaConLimite) {
    const QString ruta = Ruta(QStringLiteral("vorsik_actual.ini"));
    const QByteArray antes("[GENERAL]\r\nNCM=c01012025.snt\r\n");
    Escribir(ruta, antes);
    // The lock is taken on the folder and not on the file, as that is where the writers wait for
    // each other.
    const int otro = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(otro, 0);
    // A flock lock belongs to the open descriptor, not to the process. The writer opens the folder
    // by itself, so it is held up even though both sides run in this same test.
    ASSERT_EQ(::flock(otro, LOCK_EX), 0);
    const QVector<ArchivosINI::Entrada> claves = {
        {QStringLiteral("GENERAL"), QStringLiteral("NCM"), QStringLiteral("c02012025.snt")}};

    int preguntas = 0;
    // The function passed in is asked during the wait and goes on while it returns true: yes at 1
    // and 2, no at 3. The wait is thus given up at the third question.
    const QString abandonada =
        ArchivosINI::EscribirClaves(ruta, claves, [&preguntas] { return ++preguntas < 3; });
    EXPECT_EQ(preguntas, 3);
    EXPECT_EQ(abandonada,
              QStringLiteral("se dejó de esperar a otro proceso que escribía en la carpeta %1")
                  .arg(dir.path()));
    EXPECT_EQ(Leer(ruta), antes);

    QElapsedTimer reloj;
    reloj.start();
    // Without that function the writer waits out the whole limit. The check below sets a lower
    // bound for the time, not an upper one.
    const QString vencida = ArchivosINI::EscribirClaves(ruta, claves);
    EXPECT_GE(reloj.elapsed(), ArchivosINI::kEsperaCarpetaMs);
    EXPECT_EQ(vencida, QStringLiteral("otro proceso retiene la carpeta %1 para escribir en ella "
                                      "desde hace más de 5 s")
                           .arg(dir.path()));
    EXPECT_EQ(Leer(ruta), antes);

    // Let go during the wait: the keys go in.
    std::thread suelta([otro] {
        // 300 ms is well inside the 5 s limit, so the writer is meant to be waiting when the
        // descriptor closes and the lock goes with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(otro);
    });
    EXPECT_EQ(ArchivosINI::EscribirClaves(ruta, claves), QString());
    // The thread must be joined before it goes out of scope; destroying it while still joinable
    // would end the program.
    suelta.join();
    EXPECT_EQ(Leer(ruta), QByteArray("[GENERAL]\r\nNCM=c02012025.snt\r\n"));
}

// Several keys, one record: all of them in one replacement of the file, or
// none when any cannot go in, and the failure said.
TEST_F(ArchivoTexto, VariasClavesVanJuntasONinguna) {
    const QString ruta = Ruta(QStringLiteral("vorsik_actual.ini"));
    Escribir(ruta, "[GENERAL]\r\nNCM=c01012025.snt\r\n");
    // One call can both replace a key and add a section: NCM changes in place, and INFO, which is
    // not there, goes to the end.
    const QString bien = ArchivosINI::EscribirClaves(
        ruta, {{QStringLiteral("GENERAL"), QStringLiteral("NCM"), QStringLiteral("c02012025.snt")},
               {QStringLiteral("INFO"), QStringLiteral("FECHA"), QStringLiteral("02-01-2025")}});
    EXPECT_EQ(bien, QString());
    const QByteArray escrito("[GENERAL]\r\nNCM=c02012025.snt\r\n[INFO]\r\nFECHA=02-01-2025\r\n");
    EXPECT_EQ(Leer(ruta), escrito);

    // The first entry would be valid alone. The file staying equal to the previous content proves
    // that it was not written when the second was refused, and the message names the key at fault.
    const QString mal = ArchivosINI::EscribirClaves(
        ruta, {{QStringLiteral("GENERAL"), QStringLiteral("NCM"), QStringLiteral("c03012025.snt")},
               {QStringLiteral("INFO"), QStringLiteral("FECHA"), QStringLiteral("03\r\n[X]")}});
    EXPECT_EQ(mal, QStringLiteral("la clave FECHA lleva un salto de línea"));
    EXPECT_EQ(Leer(ruta), escrito);

    const QString sinCarpeta = ArchivosINI::EscribirClaves(
        Ruta(QStringLiteral("no_hay/x.ini")), {{QStringLiteral("S"), QStringLiteral("k"), {}}});
    // For a missing folder the failure is the system's own text for ENOENT, which comes in the
    // local encoding and has to be converted before comparing.
    EXPECT_EQ(sinCarpeta, QString::fromLocal8Bit(std::strerror(ENOENT)));
}
