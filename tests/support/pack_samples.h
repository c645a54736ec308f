#pragma once

#include "domain/library_organization.h"
#include "domain/library_pack.h"
#include "domain/skrib_document.h"
#include "support/error_of.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A small library for pack tests, and helpers to compare what a pack carried.
namespace pack_samples {

// Area "Jezici" (with a cover) holding "Engleski" (holding "Glagoli", with a cover) and
// "Njemački", and a second area "Povijest" with one deck of its own.
inline const QString kArea = QStringLiteral("area-jezici");
inline const QString kEnglish = QStringLiteral("cat-engleski");
inline const QString kVerbs = QStringLiteral("cat-glagoli");
inline const QString kGerman = QStringLiteral("cat-njemacki");
inline const QString kHistory = QStringLiteral("area-povijest");

struct Library {
    LibraryOrganization organization;
    QList<SkribDocument> documents;
};

// A deck with a cover, a picture and a clip (media from `seed`), fixed ids and times.
SkribDocument deck(const QString& id, const QString& title, int seed);
// `decks` decks filed in turn in the area, "Engleski", "Glagoli" and "Njemački", then the
// history deck "deck-povijest".
Library library(int decks);

// The deck's content without its own and its cards' ids and times, for comparing copies.
QByteArray content(const SkribDocument& document);


}  // namespace pack_samples
