#include "structures/Clfile.h"

#include "services/ArchivoSalida.h"
#include "services/BaseLocal.h"
#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "services/TransaccionCarga.h"
#include "structures/Estructuras.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iterator>

namespace {

const QString kInsertNcm = QStringLiteral(
    "insert into ncm ([001],[002],[003],[004],[005],[006],[007],[008],[009],[010],[011],[012],"
    "[013],[014],[015],[016],[017],[018],[019],[020],[021],[022],[023],[024],[025],[026],[027],"
    "[028],[029],[030],[031],[032],[033],[034],[035],[036],[037],[038],[039],[040],[041],[042],"
    "[043],[044],[045],[046],[047],[048],[049],[050],[051],[052],[053],[054],[055],[056],[057],"
    "[058],[059],[060],[061],[062],[063],[064],[065],[066],[067],[068],[069],[070],[071],[072],"
    "[073],[074],[075]) values(");
const QString kInsertSufidos =
    QStringLiteral("insert into sufidos (SIM,SUFIJO,NORMA,DETALLE) values (");

// The output record: column and width of each field.
const struct {
    const char* columna;
    int ancho;
} kCamposSalida[] = {{"sim", 14}, {"SUFIJO", 4}, {"norma", 13}, {"detalle", 135}};

QString TextoRechazo(const QString& ruta, const QString& problema) {
    return QStringLiteral("No se puede usar el archivo %1: %2.").arg(ruta, problema);
}

[[noreturn]] void FallarSinObjeto() {
    throw Errores::SinObjeto({}, QStringLiteral("Clfile"));
}

// The value followed by spaces up to its width.
QString Alineado(const QVariant& valor, const char* columna, int ancho) {
    if (!valor.isValid() || valor.isNull())
        throw Errores::UsoNoValidoDeNull(QStringLiteral(" (%1)").arg(QLatin1String(columna)),
                                         QStringLiteral("Clfile"));
    const QString texto = valor.toString();
    if (texto.size() > ancho)
        throw Errores::ArgumentoNoValido(QStringLiteral(": %1 de %2 caracteres no cabe en %3")
                                             .arg(QLatin1String(columna))
                                             .arg(texto.size())
                                             .arg(ancho),
                                         QStringLiteral("Clfile"));
    return texto + QString(ancho - texto.size(), QLatin1Char(' '));
}

} // namespace

Clfile::Clfile(Pantalla& pantalla, QString carpetaPrograma)
    : m_pantalla(pantalla), m_carpetaPrograma(std::move(carpetaPrograma)) {}

Clfile::~Clfile() = default;

ClassBase& Clfile::Sesion() {
    if (!m_sesion)
        m_sesion = std::make_unique<ClassBase>(m_pantalla);
    return *m_sesion;
}

void Clfile::Cerrar() {
    if (m_entrada)
        m_entrada->Cerrar_Archivo();
}

bool Clfile::Abrir() {
    m_entrada.reset();
    // The text-file object would create a missing file: look first. The file
    // is checked as the loads check theirs; one without records is left to
    // SinRegistros.
    QString fallo;
    if (m_pathFile.isEmpty() || !QFileInfo::exists(m_pathFile)) {
        fallo = QStringLiteral("No se encontró el archivo: %1").arg(m_pathFile);
    } else {
        m_revision = ArchivoEntrada::Revisar(m_pathFile);
        if (!m_revision.problema.isEmpty() && !m_revision.sinRegistros)
            fallo = TextoRechazo(m_pathFile, m_revision.problema);
    }
    if (!fallo.isEmpty()) {
        m_pantalla.Mensaje(fallo);
        return false;
    }
    auto entrada = std::make_unique<ClassFile>(m_pantalla);
    ArchivoEntrada::Abrir(*entrada, m_pathFile, m_revision);
    if (!entrada->Archivo_Estado())
        return false;
    m_entrada = std::move(entrada);
    return true;
}

bool Clfile::SinRegistros() {
    if (!m_entrada || !m_entrada->Archivo_Estado())
        FallarSinObjeto();
    return m_entrada->FindeArchivo();
}

bool Clfile::InsertStruc(Llenado llenado) {
    // Without an input stream the run would only empty the table.
    if (!m_entrada || !m_entrada->Archivo_Estado())
        FallarSinObjeto();
    ClassBase& sesion = Sesion();
    sesion.PathBaseD(BaseLocal::Ruta(m_carpetaPrograma));
    sesion.AbrirBase(0);
    std::unique_ptr<ConjuntoLocal> filas;
    sesion.AbrirRS(filas, Estructuras::ConsultaRegistro(m_estructura), 1, 0);
    const bool ncm = m_estructura == 1;
    if (!filas)
        filas = std::make_unique<ConjuntoLocal>();
    const QString tabla = ncm ? QStringLiteral("ncm") : QStringLiteral("sufidos");
    // The table stays as it was when the file is not what it must be.
    auto rechazar = [&](const QString& problema) {
        m_entrada->Cerrar_Archivo();
        m_entrada.reset();
        m_pantalla.Mensaje(
            TextoRechazo(m_pathFile, problema) +
                QStringLiteral("\r\n\r\nLa tabla local %1 no se modificó.").arg(tabla),
            Pantalla::Icono::Exclamacion);
        return false;
    };
    const Estructuras::Medidas medidas = Estructuras::MedidasRegistro(*filas);
    const QString largo =
        ArchivoEntrada::LargoDeLineas(m_revision, medidas.total, medidas.primerCampo);
    if (!largo.isEmpty())
        return rechazar(largo);
    // One transaction: an interrupted run leaves the table as it was, and the
    // rows are not written to the file one by one. With HastaEscrib it is
    // confirmed by Escrib once the output file is in place, so an output that
    // cannot be written leaves the table as it was too.
    m_llenado.reset();
    auto transaccion = std::make_unique<TransaccionLocal>(sesion, tabla);
    sesion.Ejecutar(QStringLiteral("delete from ") + tabla);
    const QString insert = ncm ? kInsertNcm : kInsertSufidos;
    const int limite = ncm ? Estructuras::CamposLocalesNcm : 0;
    // Yields after every field, as the loads do: the window stays drawn and
    // Escape or Ctrl-C end the run with the table as it was.
    Estructuras::CargarArchivo(*m_entrada, sesion, *filas,
                               Estructuras::Recorte::PrimerCampoConservado, limite, insert,
                               m_pantalla);
    // The rows must be those of the file that was checked.
    const QString cambio = ArchivoEntrada::Cambiado(m_pathFile, m_revision);
    if (!cambio.isEmpty())
        return rechazar(cambio);
    // As the loads: the reading stopped at an empty line, not without a word.
    if (m_revision.sinLeer > 0)
        m_pantalla.Nota(ArchivoEntrada::NotaSinLeer(m_pathFile, m_revision));
    if (llenado == Llenado::HastaEscrib)
        m_llenado = std::move(transaccion);
    else
        transaccion->Confirmar();
    filas->Cerrar();
    m_entrada->Cerrar_Archivo();
    m_entrada.reset();
    return true;
}

void Clfile::Escrib() {
    if (!m_sesion)
        FallarSinObjeto();
    // The filling of InsertStruc goes with the output: confirmed once the file
    // is in place, undone on any other end.
    const std::unique_ptr<TransaccionLocal> llenado = std::move(m_llenado);
    const QString sinCambios =
        llenado ? QStringLiteral(". La tabla local %1 no se modificó.")
                      .arg(m_estructura == 1 ? QStringLiteral("ncm") : QStringLiteral("sufidos"))
                : QString();
    ArchivoSalida salida(m_pathSalida);
    if (!salida.Abrir())
        throw Errores::ErrorDeAcceso(QStringLiteral(": %1 (%2)").arg(m_pathSalida, salida.Error()) +
                                         sinCambios,
                                     QStringLiteral("Clfile"));
    const auto fallarES = [&] {
        throw Errores::ErrorES(QStringLiteral(": %1 (%2)").arg(m_pathSalida, salida.Error()) +
                                   sinCambios,
                               QStringLiteral("Clfile"));
    };
    // The rows are written as they are read, none of them kept.
    int columnas[std::size(kCamposSalida)] = {};
    bool primera = true;
    QString linea;
    const bool leida = m_sesion->Recorrer(
        QStringLiteral("select * from sufidos order by sim,sufijo"),
        [&](const ConsultaSqlite& fila) {
            if (primera) {
                primera = false;
                for (std::size_t i = 0; i < std::size(kCamposSalida); ++i) {
                    columnas[i] = fila.IndiceColumna(QLatin1String(kCamposSalida[i].columna));
                    if (columnas[i] < 0)
                        throw Errores::ElementoNoEncontrado(
                            QStringLiteral(": ") + QLatin1String(kCamposSalida[i].columna),
                            QStringLiteral("ClassBase"));
                }
            }
            linea.clear();
            for (std::size_t i = 0; i < std::size(kCamposSalida); ++i)
                linea += Alineado(fila.Valor(columnas[i]), kCamposSalida[i].columna,
                                  kCamposSalida[i].ancho);
            linea += QStringLiteral("\r\n");
            if (!salida.Escribir(Texto::HaciaAnsi(linea)))
                fallarES();
            // Escape or Ctrl-C end the run with the earlier file and table.
            m_pantalla.Ceder();
        });
    // A query that failed has been reported: reading on fails as reading its
    // closed result set would.
    if (!leida)
        throw Errores::ObjetoCerrado({}, QStringLiteral("ClassBase"));
    m_pantalla.Ceder();
    // The table's pages reach the file before the output takes its place: a
    // full local database leaves the earlier output, and the commit after it
    // has only to sync.
    if (llenado)
        m_sesion->EscribirTransaccion();
    if (!salida.Confirmar())
        fallarES();
    if (llenado)
        llenado->Confirmar();
}

namespace {

// Path_File := entrada, the record, Abrir and InsertStruc. Going on after a
// failed opening, or with a file of no record, would only empty the table:
// the run ends there with the table as it was.
bool CargarTablaLocal(Clfile& herramienta, Pantalla& pantalla, const QString& entrada, int registro,
                      const QString& archivo, const QString& tabla,
                      Clfile::Llenado llenado = Clfile::Llenado::Confirmado) {
    herramienta.Path_File(entrada);
    herramienta.vEstructura(registro);
    if (!herramienta.Abrir())
        return false;
    if (herramienta.SinRegistros()) {
        herramienta.Cerrar();
        pantalla.Mensaje(QStringLiteral("El archivo de %1 no tiene registros: %2\r\n\r\n"
                                        "La tabla local %3 no se modificó.")
                             .arg(archivo, entrada, tabla),
                         Pantalla::Icono::Exclamacion);
        return false;
    }
    return herramienta.InsertStruc(llenado);
}

// Runs a filling and what follows it: a failure of the local database itself
// has rolled the table back; its one message ends the run.
bool SinFalloDeBase(Pantalla& pantalla, const std::function<bool()>& pasos) {
    try {
        return pasos();
    } catch (const CargaInterrumpida& c) {
        pantalla.Mensaje(c.Texto(), Pantalla::Icono::Critico);
        return false;
    }
}

} // namespace

namespace OrdenarSufijos {

QString RutaSalida(const QString& carpeta, const QDate& fecha) {
    return carpeta + fecha.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".txt");
}

bool Ejecutar(Clfile& herramienta, Pantalla& pantalla, const QString& entrada,
              const QString& carpeta, const QDate& fecha) {
    herramienta.Path_Salida(RutaSalida(carpeta, fecha));
    // sufidos goes with the sorted file: confirmed once the file is in place.
    return SinFalloDeBase(pantalla, [&] {
        if (!CargarTablaLocal(herramienta, pantalla, entrada, 2, QStringLiteral("sufijos"),
                              QStringLiteral("sufidos"), Clfile::Llenado::HastaEscrib))
            return false;
        herramienta.Escrib();
        return true;
    });
}

} // namespace OrdenarSufijos

namespace NcmLocal {

bool Cargar(Clfile& herramienta, Pantalla& pantalla, const QString& entrada) {
    return SinFalloDeBase(pantalla, [&] {
        return CargarTablaLocal(herramienta, pantalla, entrada, 1, QStringLiteral("nomenclatura"),
                                QStringLiteral("ncm"));
    });
}

} // namespace NcmLocal
