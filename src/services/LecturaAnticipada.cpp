#include "services/LecturaAnticipada.h"

#include "services/ClassFile.h"

#include <cstring>
#include <utility>

namespace {
// Lines handed over at a time, and blocks read ahead at most: some hundred
// kilobytes, whatever the size of the file. A row of the nomenclature takes
// about 2 KB (its text and a view per field): larger blocks add megabytes to
// the peak memory and save no time.
constexpr std::size_t kLineasPorBloque = 64;
constexpr std::size_t kBloquesAdelantados = 4;
} // namespace

LecturaAnticipada::LecturaAnticipada(ClassFile& archivo, Cortar cortar)
    : m_archivo(archivo), m_cortar(std::move(cortar)), m_hilo([this] { Leer(); }) {}

LecturaAnticipada::LecturaAnticipada(ClassFile& archivo, CortarBytes cortar)
    : m_archivo(archivo), m_cortarBytes(std::move(cortar)), m_hilo([this] { Leer(); }) {}

LecturaAnticipada::~LecturaAnticipada() {
    {
        std::lock_guard<std::mutex> cerrojo(m_mutex);
        m_parar = true;
    }
    m_cambio.notify_all();
    m_hilo.join();
}

void LecturaAnticipada::Leer() {
    std::exception_ptr fallo;
    bool fin = false;
    while (!fin) {
        Bloque bloque;
        {
            std::lock_guard<std::mutex> cerrojo(m_mutex);
            if (!m_libres.empty()) {
                bloque = std::move(m_libres.back());
                m_libres.pop_back();
            }
        }
        bloque.resize(kLineasPorBloque);
        std::size_t n = 0;
        // A failure ends the reading; the rows read before it still go.
        try {
            while (n < bloque.size()) {
                if (m_archivo.FindeArchivo()) {
                    fin = true;
                    break;
                }
                Fila& fila = bloque[n];
                if (m_cortarBytes) {
                    const QByteArrayView linea = m_archivo.LeerLineaCruda();
                    fila.sinNulos =
                        linea.isEmpty() || !std::memchr(linea.data(), 0, size_t(linea.size()));
                    m_cortarBytes(linea, fila);
                } else
                    m_cortar(m_archivo.LeerLinea(), fila);
                fila.bytesLeidos = m_archivo.BytesLeidos();
                ++n;
            }
        } catch (...) {
            fallo = std::current_exception();
            fin = true;
        }
        // The rows past n keep their buffers for the next use of the block.
        bloque.erase(bloque.begin() + std::ptrdiff_t(n), bloque.end());
        std::unique_lock<std::mutex> cerrojo(m_mutex);
        m_cambio.wait(cerrojo, [this] { return m_parar || m_listos.size() < kBloquesAdelantados; });
        if (m_parar)
            return;
        if (n > 0)
            m_listos.push_back(std::move(bloque));
        cerrojo.unlock();
        m_cambio.notify_all();
    }
    {
        std::lock_guard<std::mutex> cerrojo(m_mutex);
        m_fallo = fallo;
        m_terminada = true;
    }
    m_cambio.notify_all();
}

const LecturaAnticipada::Fila* LecturaAnticipada::Siguiente() {
    if (m_posicion < m_actual.size())
        return &m_actual[m_posicion++];
    std::unique_lock<std::mutex> cerrojo(m_mutex);
    m_cambio.wait(cerrojo, [this] { return !m_listos.empty() || m_terminada; });
    if (m_listos.empty()) {
        m_actual.clear();
        m_posicion = 0;
        if (m_fallo)
            std::rethrow_exception(std::exchange(m_fallo, nullptr));
        return nullptr;
    }
    // The rows handed over are done with: their block is filled again.
    if (!m_actual.empty())
        m_libres.push_back(std::move(m_actual));
    m_actual = std::move(m_listos.front());
    m_listos.pop_front();
    cerrojo.unlock();
    m_cambio.notify_all();
    m_posicion = 1;
    return &m_actual[0];
}
