// medirventana SALIDA TITULO PROGRAMA [ARGUMENTOS...]
// Runs a windowed program on the display of DISPLAY and appends to SALIDA one
// line, as medir does: the wall seconds from the start until a top-level window
// titled TITULO is mapped, the peak resident memory in KiB then, and a status (0
// when the window came; else the program's exit status, 1 when it ended well
// without it). The program is then ended with SIGTERM.
//
// The X server tells of every mapping (SubstructureNotify on the root window),
// so the time is that of the mapping itself: asking the server over and over
// costs latency and runs programs beside the one being timed.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atomo(xcb_connection_t* x, const char* nombre) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(nombre), nombre), nullptr);
    const xcb_atom_t atomo = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atomo;
}

bool TieneTitulo(xcb_connection_t* x, xcb_window_t ventana, xcb_atom_t propiedad,
                 const std::string& titulo) {
    if (propiedad == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        x, xcb_get_property(x, 0, ventana, propiedad, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!r)
        return false;
    const int n = xcb_get_property_value_length(r);
    const bool igual = n == int(titulo.size()) &&
                       std::memcmp(xcb_get_property_value(r), titulo.data(), titulo.size()) == 0;
    std::free(r);
    return igual;
}

long PicoKib(pid_t pid) {
    const std::string ruta = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(ruta.c_str(), "r");
    if (!f)
        return 0;
    char linea[256];
    long kib = 0;
    while (std::fgets(linea, sizeof linea, f))
        if (std::sscanf(linea, "VmHWM: %ld", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

int EstadoDe(int estado) {
    if (WIFEXITED(estado))
        return WEXITSTATUS(estado) != 0 ? WEXITSTATUS(estado) : 1;
    return WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: medirventana SALIDA TITULO PROGRAMA [ARGUMENTOS...]\n");
        return 2;
    }
    const std::string titulo = argv[2];
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "medirventana: no hay pantalla X (DISPLAY)\n");
        return 2;
    }
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* e = xcb_request_check(
            x, xcb_change_window_attributes_checked(x, raiz, XCB_CW_EVENT_MASK, &mascara))) {
        std::free(e);
        std::fprintf(stderr, "medirventana: la ventana raíz no admite la escucha\n");
        return 2;
    }
    const xcb_atom_t nombreNet = Atomo(x, "_NET_WM_NAME");

    const auto inicio = std::chrono::steady_clock::now();
    const pid_t hijo = fork();
    if (hijo < 0) {
        std::perror("medirventana: fork");
        return 2;
    }
    if (hijo == 0) {
        close(xcb_get_file_descriptor(x));
        execvp(argv[3], argv + 3);
        std::perror("medirventana: exec");
        _exit(127);
    }

    int estado = -1;
    bool vista = false;
    while (!vista) {
        pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
        poll(&p, 1, 100);
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !vista) {
                const xcb_window_t v = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
                vista = TieneTitulo(x, v, nombreNet, titulo) ||
                        TieneTitulo(x, v, XCB_ATOM_WM_NAME, titulo);
            }
            std::free(e);
        }
        if (xcb_connection_has_error(x)) {
            std::fprintf(stderr, "medirventana: se perdió la pantalla X\n");
            break;
        }
        int e = 0;
        if (!vista && waitpid(hijo, &e, WNOHANG) == hijo) {
            estado = EstadoDe(e);
            break;
        }
    }
    const double segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    long kib = 0;
    if (estado < 0) {
        kib = PicoKib(hijo);
        kill(hijo, SIGTERM);
        int e = 0;
        waitpid(hijo, &e, 0);
        estado = vista ? 0 : 1;
    }
    xcb_disconnect(x);

    FILE* f = std::fopen(argv[1], "a");
    if (!f) {
        std::perror("medirventana: salida");
        return 2;
    }
    std::fprintf(f, "%.4f %ld %d\n", segundos, kib, estado);
    std::fclose(f);
    return estado;
}
