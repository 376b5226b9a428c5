#include "structures/Clfile.h"

#include "services/ArchivoSalida.h"
#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "structures/Estructuras.h"

#include <QFile>
#include <QFileInfo>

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
    // The text-file object would create a missing file: look first.
    const QFileInfo info(m_pathFile);
    QFile prueba(m_pathFile);
    QString fallo;
    if (m_pathFile.isEmpty() || !info.exists())
        fallo = QStringLiteral("No se encontró el archivo: %1").arg(m_pathFile);
    else if (!info.isFile() || !prueba.open(QIODevice::ReadOnly))
        fallo = QStringLiteral("Permiso denegado: %1").arg(m_pathFile);
    if (!fallo.isEmpty()) {
        m_pantalla.Mensaje(fallo);
        return false;
    }
    prueba.close();
    auto entrada = std::make_unique<ClassFile>(m_pantalla);
    entrada->Ubicacion_Archivo(m_pathFile);
    entrada->Abrir_Archivo(1);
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

void Clfile::InsertStruc() {
    // Without an input stream the run would only empty the table.
    if (!m_entrada || !m_entrada->Archivo_Estado())
        FallarSinObjeto();
    ClassBase& sesion = Sesion();
    sesion.PathBaseD(Rutas::Unir(m_carpetaPrograma, QStringLiteral("db/estruc_files.mdb")));
    sesion.AbrirBase(0);
    std::unique_ptr<ConjuntoLocal> filas;
    sesion.AbrirRS(filas, Estructuras::ConsultaRegistro(m_estructura), 1, 0);
    const bool ncm = m_estructura == 1;
    // One transaction, confirmed by Escrib once the output file is in place:
    // an interrupted run or an output that cannot be written leaves the table
    // as it was, and the rows are not written to the file one by one.
    m_llenado.reset();
    auto llenado = std::make_unique<TransaccionLocal>(sesion);
    sesion.Ejecutar(ncm ? QStringLiteral("delete from ncm")
                        : QStringLiteral("delete from sufidos"));
    const QString insert = ncm ? kInsertNcm : kInsertSufidos;
    const int limite = ncm ? Estructuras::CamposLocalesNcm : 0;
    if (!filas)
        filas = std::make_unique<ConjuntoLocal>();
    // Yields after every field, as the loads do: the window stays drawn and
    // Escape or Ctrl-C end the run with the table as it was.
    Estructuras::CargarArchivo(*m_entrada, sesion, *filas,
                               Estructuras::Recorte::PrimerCampoConservado, limite, insert,
                               m_pantalla);
    m_llenado = std::move(llenado);
    filas->Cerrar();
    m_entrada->Cerrar_Archivo();
    m_entrada.reset();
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
    if (!salida.Confirmar())
        fallarES();
    if (llenado)
        llenado->Confirmar();
}

namespace OrdenarSufijos {

QString RutaSalida(const QString& carpeta, const QDate& fecha) {
    return carpeta + fecha.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".txt");
}

bool Ejecutar(Clfile& herramienta, Pantalla& pantalla, const QString& entrada,
              const QString& carpeta, const QDate& fecha) {
    herramienta.Path_File(entrada);
    herramienta.Path_Salida(RutaSalida(carpeta, fecha));
    herramienta.vEstructura(2);
    // Going on after a failed opening would only empty sufidos and then fail.
    if (!herramienta.Abrir())
        return false;
    if (herramienta.SinRegistros()) {
        herramienta.Cerrar();
        pantalla.Mensaje(QStringLiteral("El archivo de sufijos no tiene registros: %1\r\n\r\n"
                                        "La tabla local sufidos no se modificó.")
                             .arg(entrada),
                         Pantalla::Icono::Exclamacion);
        return false;
    }
    herramienta.InsertStruc();
    herramienta.Escrib();
    return true;
}

} // namespace OrdenarSufijos
