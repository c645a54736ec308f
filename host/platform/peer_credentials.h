#pragma once

#include <QString>

// The hand-off socket accepts only this user: the kernel's record of who is at the other
// end of a connected local socket, and who owns a socket file.
bool peerIsCurrentUser(qintptr socketDescriptor);
bool socketFileIsOurs(const QString& path);
