#include "nomenclature/CargaNomenclatura.h"

#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Pantalla.h"

#include <memory>

// Positions and marks the nomenclature file does not carry, completed from the
// code tables of the main database after every load.

namespace {

// The three inserts of special positions differ, besides their table, only in
// the blanks around "," before CODIGO and before FROM.
QString InsertDesde(const char* tabla, const char* antesDeCodigo, const char* antesDeFrom) {
    return QStringLiteral("INSERT INTO NCM([001],[002],[003],[004],[012],[POSICION_ARANCELARIA]) "
                          "SELECT LEFT(CODIGO,10) AS [001],LEFT(RIGHT(CODIGO,4),3) AS [002],"
                          "RIGHT(CODIGO,1) AS [003],LEFT(TEXTO,250) AS [004],UNIDAD AS [012]") +
           QLatin1String(antesDeCodigo) + QStringLiteral("CODIGO as [POSICION_ARANCELARIA]") +
           QLatin1String(antesDeFrom) + QStringLiteral("FROM ") + QLatin1String(tabla);
}

} // namespace

void CargaNomenclatura::agregaPosicionesRANCHOS() {
    Leyenda(QStringLiteral("Posiciones de Rancho ..."));
    EnviarInformando(QStringLiteral("agregaPosicionesRANCHOS"),
                     {InsertDesde("CODIGOS_RANCHO", " ,", " ")});
}

// Its one statement is also its last, so going on after a failure and ending
// there come to the same.
void CargaNomenclatura::agregaPosicionesCODIGOSPI() {
    Leyenda(QStringLiteral("Posiciones de Solicitud Particular ..."));
    EnviarInformando(QStringLiteral("agregaPosicionesCODIGOSPI"),
                     {InsertDesde("CODIGOS_SOLICITUDPARTICULAR", ", ", " ")});
}

void CargaNomenclatura::agregaPosicionesTRAM() {
    Leyenda(QStringLiteral("Posiciones de TRAM ..."));
    EnviarInformando(QStringLiteral("agregaPosicionesTRAM"),
                     {InsertDesde("CODIGOS_TRAM", ", ", "")});
}

// An empty code table leaves [076] as the file gave it; otherwise only the
// listed positions keep the mark.
void CargaNomenclatura::agregaPosicionesCHAS_CAPE() {
    Leyenda(QStringLiteral("Posiciones de CHAS/CAPE ..."));
    try {
        std::unique_ptr<IConjuntoRegistros> rs;
        Conexion().setSql(QStringLiteral("Select * From CODIGOS_CHAS_CAPE"));
        if (!Conexion().crearrs(rs))
            return;
        Enviar(QStringLiteral("Update NCM set [076] = ''"));
        while (!rs->Fin()) {
            const QVariant posicion = rs->Valor(QStringLiteral("NCM"));
            // A missing value names no position.
            if (posicion.isValid())
                Enviar(QStringLiteral("Update NCM set [076] = '*' where POSICION_ARANCELARIA = ") +
                       EnComillas(posicion.toString()));
            rs->Siguiente();
        }
    } catch (const ErrorSistema& e) {
        InformarError(e, QStringLiteral("agregaPosicionesCHAS_CAPE"));
    }
}

// An empty code table leaves NCM_BienDeCapital as it was. A position that
// matches several prefixes is entered once, by the first.
void CargaNomenclatura::agregaPosicionesBK() {
    Leyenda(QStringLiteral("Posiciones de Bien de Capital ..."));
    try {
        std::unique_ptr<IConjuntoRegistros> rs;
        Conexion().setSql(QStringLiteral("Select NCM From CODIGOS_BK"));
        if (!Conexion().crearrs(rs))
            return;
        RehacerTabla(QStringLiteral("NCM_BienDeCapital"),
                     QStringLiteral("NCM varchar(15) NOT NULL"),
                     QStringLiteral("IX_NCMBIENDECAPITAL"), true);
        while (!rs->Fin()) {
            const QVariant prefijo = rs->Valor(QStringLiteral("NCM"));
            // A missing prefix begins no position. DISTINCT: a position may stand
            // twice in NCM where PA could not be created.
            if (prefijo.isValid())
                Enviar(QStringLiteral("INSERT INTO NCM_BienDeCapital (NCM) SELECT DISTINCT "
                                      "POSICION_ARANCELARIA FROM NCM WHERE POSICION_ARANCELARIA "
                                      "LIKE %1 AND POSICION_ARANCELARIA NOT IN (SELECT NCM FROM "
                                      "NCM_BienDeCapital)")
                           .arg(EnComillas(prefijo.toString() + QLatin1Char('%'))));
            rs->Siguiente();
        }
    } catch (const ErrorSistema& e) {
        InformarError(e, QStringLiteral("agregaPosicionesBK"));
    }
}

// Errors pass on to the load. Distinct: where PA could not be created a
// position may stand twice in NCM, and it is still entered once. The column
// NCM of impuestos_internos allows NULL, and one NULL in a NOT IN list makes
// the test unknown for every position: the NULLs are left out of it.
void CargaNomenclatura::agregaPosicionesImpuestosInternos() {
    Leyenda(QStringLiteral("Posiciones Impuestos Internos ..."));
    Enviar(QStringLiteral("INSERT INTO impuestos_internos(NCM,DECRETO) ") +
           QStringLiteral("SELECT DISTINCT POSICION_ARANCELARIA NCM,'SINDEC' DECRETO FROM ncm "
                          "WHERE [040] = '*' ") +
           QStringLiteral("AND POSICION_ARANCELARIA NOT IN (SELECT NCM FROM impuestos_internos "
                          "where DECRETO ='SINDEC' AND NCM IS NOT NULL)"));
}
