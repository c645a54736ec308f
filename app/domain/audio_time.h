#pragma once

#include <QString>

// A duration as minutes and two-digit seconds, "0:00" up; minutes are never folded into hours.
QString audioTime(qint64 milliseconds);
