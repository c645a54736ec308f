#pragma once

#include <QSet>
#include <QString>

// What "Podijeli …" gives: the decks to pack, and whether to save the pack (else share it).
struct PackShareChoice {
    QSet<QString> selected;
    bool save = false;
};
