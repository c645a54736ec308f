#pragma once

#include <QString>

// The share self-test of "--check-share-attachment": whether the desktop's share service can
// take the file at `path`. True when it can.
bool checkShareAttachment(const QString& path);
