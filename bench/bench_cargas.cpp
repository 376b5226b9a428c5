// Throughput of the line cutting, of the yield the loads call after every field,
// and of the whole nomenclature and suffix loads on the embedded main database.
#include "support/CarpetaPrueba.h"

#include "Generador.h"
#include "nomenclature/CargaNomenclatura.h"
#include "services/Global.h"
#include "services/PantallaEventos.h"
#include "structures/Estructuras.h"
#include "suffixes/CargaSufijos.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// A screen that shows nothing: what is left is the loads' own cost and the
// cheap yield of every screen that lives in an event loop.
class PantallaMuda : public PantallaEventos {
public:
    void Mensaje1(const QString&) override {}
    void Mensaje2(const QString&) override {}
    void Progreso(int) override {}
    void FechaNcm(const QString&) override {}
    void Registros(const QString&) override {}
    void CambiarPuntero(Puntero) override {}
    // Counts the messages instead of showing them; BM_CargaNomenclatura reports the total as a
    // counter, which shows whether a timed load had something to say.
    void Mensaje(const QString&, Icono, const QString&) override { ++mensajes; }
    QString NombrePrograma() const override { return QStringLiteral("bench"); }
    int mensajes = 0;
};

// The lines are generated before the timed loop, and the text and piece buffers live outside it,
// so an iteration measures the cutting of the same 1000 lines and not their making.
void BM_CortarLinea(benchmark::State& estado) {
    Generador::OpcionesNcm opciones;
    opciones.lineas = 1000;
    const QStringList lineas = Generador::LineasNcm(opciones);
    // The list begins with a zero, so the width of field k stands at index k, counted from 1.
    QVector<int> anchos{0};
    anchos += Generador::AnchosNomenclatura();
    QString texto;
    QVector<QStringView> piezas;
    for (auto _ : estado)
        for (const QString& l : lineas) {
            Estructuras::CortarLinea(l, anchos, Estructuras::Recorte::TodosRecortados, texto,
                                     piezas);
            // Keeps the compiler from dropping the cut as work whose result nobody reads.
            benchmark::DoNotOptimize(piezas.data());
        }
    estado.SetItemsProcessed(estado.iterations() * lineas.size());
}
BENCHMARK(BM_CortarLinea)->Unit(benchmark::kMillisecond);

// Ceder is not overridden in PantallaMuda, so this times the inherited one, a single call per
// iteration.
void BM_Ceder(benchmark::State& estado) {
    PantallaMuda pantalla;
    for (auto _ : estado)
        pantalla.Ceder();
    estado.SetItemsProcessed(estado.iterations());
}
BENCHMARK(BM_Ceder);

// Members are destroyed in reverse order, so the screen and the global state go before the folder
// they were set up with.
struct Instalacion {
    CarpetaPrueba carpeta;
    Global global;
    PantallaMuda pantalla;

    explicit Instalacion(int lineas) {
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker(QStringLiteral("SQLITE"));
        Generador::OpcionesNcm opciones;
        opciones.lineas = lineas;
        carpeta.EscribirArchivo(QStringLiteral("datos/ncm.txt"),
                                Generador::Archivo(Generador::LineasNcm(opciones)));
        carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"),
                                Generador::Archivo(Generador::LineasSufijos(lineas, 1)));
        // Connects last, once the database, the broker settings and both input files have been
        // written.
        carpeta.Conectar(global);
    }
};

// The installation is built once per run, outside the timing. Every iteration loads the same file
// into the same database, so a later one starts from what the one before left there.
void BM_CargaNomenclatura(benchmark::State& estado) {
    const int lineas = int(estado.range(0));
    Instalacion instalacion(lineas);
    for (auto _ : estado)
        CargaNomenclatura(instalacion.global, instalacion.pantalla)
            .GenerarNCMCompleto(instalacion.carpeta.Ruta(QStringLiteral("datos/ncm.txt")),
                                QStringLiteral("C:\\"));
    estado.SetItemsProcessed(estado.iterations() * lineas);
    // A sum over all iterations of the run, not a figure per load.
    estado.counters["mensajes"] = instalacion.pantalla.mensajes;
}
BENCHMARK(BM_CargaNomenclatura)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CargaSufijos(benchmark::State& estado) {
    const int lineas = int(estado.range(0));
    Instalacion instalacion(lineas);
    for (auto _ : estado)
        CargaSufijos(instalacion.global, instalacion.pantalla)
            .GenerarSUFCompleto(instalacion.carpeta.Ruta(QStringLiteral("datos/sufijos.txt")),
                                QStringLiteral("C:\\"));
    // Items are lines: 3 iterations of 5000 lines count as 15000.
    estado.SetItemsProcessed(estado.iterations() * lineas);
}
BENCHMARK(BM_CargaSufijos)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Created before the benchmarks run, so the Qt code they call finds an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
