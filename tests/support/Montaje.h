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
