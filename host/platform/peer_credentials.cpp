/*
 * Compares the user behind a connected local socket, and the owner of a socket file, with this
 * process's effective user; a failed query counts as no match.
 */
#include "platform/peer_credentials.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

bool peerIsCurrentUser(qintptr socketDescriptor) {
    if (socketDescriptor < 0) return false;
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
        length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

bool socketFileIsOurs(const QString& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link is refused whatever it points to.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}
