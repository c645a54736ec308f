#pragma once

#include "domain/library_organization.h"
#include "domain/library_pack.h"
#include "domain/pack_import_plan.h"
#include "domain/skrib_document.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <tuple>

// Background-worker entries of the pack steps. Each worker gets its own copies of the arguments
// (Qt's implicitly shared values and immutable media buffers, so the caller may go on changing its
// own objects) and hands back a new value; a failure arrives as the FormatError raised.

QFuture<LibraryPack> decodeLibraryPack(const QByteArray& bytes);
QFuture<QByteArray> encodeLibraryPack(const LibraryPack& pack);

using LibraryPackSelection = std::tuple<LibraryOrganization, QList<SkribDocument>, QString, QSet<QString>>;
QFuture<LibraryPack> selectLibraryPack(const LibraryPackSelection& selection);

using PackImportInput = std::tuple<LibraryPack, LibraryOrganization, QList<SkribDocument>, PackImportOptions>;
QFuture<PackImportPlan> planLibraryPackImport(const PackImportInput& input);
