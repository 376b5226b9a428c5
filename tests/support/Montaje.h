#pragma once

#include <QString>

// A small tmpfs mounted on a folder of a test, unmounted when destroyed. It
// needs root and the right to mount; without them Montado() is false and the
// test says why it cannot run.
class MontajeTmpfs {
public:
    MontajeTmpfs(QString carpeta, qint64 kib);
    ~MontajeTmpfs();
    MontajeTmpfs(const MontajeTmpfs&) = delete;
    MontajeTmpfs& operator=(const MontajeTmpfs&) = delete;

    bool Montado() const { return m_montado; }
    // Remounts it read-only: every write into it fails with EROFS, root's too.
    bool SoloLectura();

private:
    QString m_carpeta;
    bool m_montado = false;
};

// The system-wide folder of the broker's file (/etc/tariffload, where the
// package installs one) seen empty by this thread and every program it starts
// from now on: in a mount namespace of their own, an empty tmpfs over it. For a
// test of what the programs do when nothing before the per-user setting holds
// the file. True when there is nothing to hide or it is hidden; false, with
// why in porQue, when the folder is there and cannot be hidden (not root).
bool OcultarCarpetaDelSistema(QString& porQue);
