#pragma once

#include <QHash>
#include <QString>

// The broker's file, LinkBrokerSetup.ini: one section per entity with the keys
// Tipo, Motor, Base, Conexion, ClaveEntorno (and optionally Dialecto).
class ConfiguracionBroker {
public:
    // Reads the file; raises ErrorSistema naming the file when it cannot be read.
    void Cargar(const QString& ruta);
    bool TieneSeccion(const QString& seccion) const;
    // The value after "=", read as private-profile files are: blanks around it
    // and an inline comment removed, then one pair of surrounding double or
    // single quotes (which keep the blanks inside); empty text when absent.
    QString Valor(const QString& seccion, const QString& clave) const;
    QString Ruta() const { return m_ruta; }
    QString Carpeta() const;

private:
    QString m_ruta;
    QHash<QString, QHash<QString, QString>> m_secciones; // upper-case names
};
