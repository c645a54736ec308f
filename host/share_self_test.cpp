#include "share_self_test.h"

#include <cstdio>

bool checkShareAttachment(const QString& path) {
    Q_UNUSED(path);
    // No share service is connected on this system yet, so the test cannot pass.
    std::fputs("Dijeljenje datoteka još nije dostupno na ovom sustavu.\n", stderr);
    return false;
}
