#pragma once

#include "domain/shared_bytes.h"

#include <QString>

// A finished recording as the host returned it: the bytes and the type the host declared.
struct RecordedAudio {
    SharedBytes bytes;
    QString mime;
};
