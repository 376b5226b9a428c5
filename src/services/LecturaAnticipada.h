#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ClassFile;

// The reading loop of a load (up to the end of the file or its first empty
// line), run on a thread of its own: while the load sends one line's row, the
// lines after it are read, decoded and cut. The load takes the rows in order;
// what the reading raises reaches it after the rows before.
class LecturaAnticipada {
public:
    // A row is cut either as UTF-16 (valores) or as UTF-8 (piezas). Its
    // buffers are reused from one line to another: a line allocates nothing.
    struct Fila {
        QString texto;                // the line as cut
        QString extra;                // a value derived from its fields, when the cutting makes one
        QVector<QStringView> valores; // views of texto and extra
        QByteArray textoUtf8;         // the same, in UTF-8
        QByteArray extraUtf8;         //
        QVector<QByteArrayView> piezas; // views of textoUtf8 and extraUtf8
        // The line's bytes hold no NUL, nor then do its pieces (told by the
        // reading from the bytes: piezas only).
        bool sinNulos = false;
        qint64 bytesLeidos = 0; // how far the file was read after this line
    };
    // Fills a row from its line (valores views of fila.texto and fila.extra
    // only). Runs on the reading thread: it must touch nothing else.
    using Cortar = std::function<void(const QString& linea, Fila& fila)>;
    // The same from the line's bytes as the file holds them (piezas views of
    // fila.textoUtf8 and fila.extraUtf8 only).
    using CortarBytes = std::function<void(QByteArrayView linea, Fila& fila)>;

    // The file stays the reading thread's until Siguiente has returned null
    // or this object is gone.
    LecturaAnticipada(ClassFile& archivo, Cortar cortar);
    LecturaAnticipada(ClassFile& archivo, CortarBytes cortar);
    // Stops the reading (however the load ends) and waits for its thread.
    ~LecturaAnticipada();
    LecturaAnticipada(const LecturaAnticipada&) = delete;
    LecturaAnticipada& operator=(const LecturaAnticipada&) = delete;

    // The next row, valid until the next call; null once the reading ended.
    // A failure of the reading is raised in place of the row it stopped at.
    const Fila* Siguiente();

private:
    using Bloque = std::vector<Fila>;
    void Leer();

    ClassFile& m_archivo;
    Cortar m_cortar;
    CortarBytes m_cortarBytes;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    std::deque<Bloque> m_listos;
    std::vector<Bloque> m_libres; // taken, to be filled again
    bool m_terminada = false;     // the reading thread has nothing more to add
    bool m_parar = false;
    std::exception_ptr m_fallo;
    Bloque m_actual;
    std::size_t m_posicion = 0;
    std::thread m_hilo; // last: started once everything above exists
};
