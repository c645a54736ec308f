#include "platform/async_operation.h"

namespace async_wait {

QString cancelledText() { return QStringLiteral("Obrada je prekinuta."); }

QString timedOutText(const QString& stepName) { return stepName + QStringLiteral(" traje predugo i prekinut je."); }

}  // namespace async_wait
