#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Sets the process's local time zone (an IANA name such as "Europe/Zagreb") for as long as it
// lives and then restores the one before, so a test that reads local time does not depend on the
// zone it happens to run in.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : hadZone_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (hadZone_) qputenv("TZ", previous_);
        else qunsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool hadZone_;
    QByteArray previous_;
};
