#pragma once

#include "platform/share_sheet.h"
#include "platform/storage_file.h"

#include <QString>

// The share self-test of "--check-share-attachment": whether the desktop's share service can
// take the file at `path`. True when it can.
bool checkShareAttachment(const QString& path);

// Whether a sheet that asks `fillPackage` for its package hands on `file` and nothing else, read
// back as the sheet reads it. A failing handler gives false.
bool sheetHandsOnFile(const ShareSheet::DataRequestedHandler& fillPackage, const StorageFile& file);
