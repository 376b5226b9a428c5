// medir SALIDA PROGRAMA [ARGUMENTOS...]
// Runs the program and appends to SALIDA one line: wall seconds, peak resident
// memory in KiB, exit status (128 + signal when killed) and CPU seconds (user
// and system, all its threads and the children it waited for). Its own exit
// status is the program's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: medir SALIDA PROGRAMA [ARGUMENTOS...]\n");
        return 2;
    }
    const auto inicio = std::chrono::steady_clock::now();
    const pid_t hijo = fork();
    if (hijo < 0) {
        std::perror("medir: fork");
        return 2;
    }
    if (hijo == 0) {
        execvp(argv[2], argv + 2);
        std::perror("medir: exec");
        _exit(127);
    }
    int estado = 0;
    rusage uso{};
    if (wait4(hijo, &estado, 0, &uso) < 0) {
        std::perror("medir: wait4");
        return 2;
    }
    const double segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    const int salida = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    FILE* f = std::fopen(argv[1], "a");
    if (!f) {
        std::perror("medir: salida");
        return 2;
    }
    const auto tiempo = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    std::fprintf(f, "%.4f %ld %d %.4f\n", segundos, uso.ru_maxrss, salida,
                 tiempo(uso.ru_utime) + tiempo(uso.ru_stime));
    std::fclose(f);
    return salida;
}
