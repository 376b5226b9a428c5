#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class CarpetaPrueba;

// A main database that a run cannot open, and the status a scheduler must see:
// 3 only when a later run may find it mended.
struct BaseQueNoSeAbre {
    const char* caso;
    int estado;
    QString causa; // what the report says of it
    // Points the broker's file of the folder at the case. What it returns holds
    // the case (a lock, a mount) until it is let go; null when the case cannot
    // be set up here.
    std::function<std::shared_ptr<void>(CarpetaPrueba&)> preparar;
};

// Cases for the folder's main database ncm.db, which must exist and be closed.
QVector<BaseQueNoSeAbre> BasesQueNoSeAbren();
