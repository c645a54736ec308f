#pragma once

#include <QString>

// The temporary folder of this user: "skribbets-" and the user id inside the system's temporary
// folder, created with mode 0700 and used only while it is a real folder of this user that nobody
// else can enter (otherwise FileSystemError "Mapa za dijeljenje nije sigurna."). The shared /tmp
// itself is never written into directly, and the runtime folder is kept for sockets: a few large
// shared packs there would fill the memory it lives in.
QString userTemporaryDirectory();
