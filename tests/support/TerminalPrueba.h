#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>

class PantallaConsola;

// A pseudo-terminal of a given width: the screen writes to its slave side and
// the test reads what reached the master side.
class Terminal {
public:
    explicit Terminal(unsigned short columnas);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Everything up to the sentinel written after the screen: the terminal
    // hands the bytes over asynchronously, so wait for them (a generous limit
    // against a hang, not a measure of speed).
    QByteArray LeerHasta(const QByteArray& centinela) const;
    // What a screen on this terminal (standard output and error both) wrote
    // from its creation to its end.
    QByteArray Escrito(const std::function<void(PantallaConsola&)>& uso,
                       const QString& programa = QStringLiteral("tariffload")) const;

private:
    int m_maestro = -1;
    std::FILE* m_esclavo = nullptr;
};
