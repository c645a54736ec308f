/*
 * Holds the wait's message texts and the joining of step threads, both ended and still running.
 */
#include "platform/async_operation.h"

namespace async_wait {

QString cancelledText() { return QStringLiteral("Obrada je prekinuta."); }

QString timedOutText(const QString& stepName) { return stepName + QStringLiteral(" traje predugo i prekinut je."); }

}  // namespace async_wait

void DeadlineSteps::joinAll() {
    std::vector<StepThread> running;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined after it is released, since a join can last as long
        // as its step.
        running.swap(threads_);
    }
    for (StepThread& step : running) step.thread.join();
}

void DeadlineSteps::joinEndedLocked() {
    std::erase_if(threads_, [](StepThread& step) {
        if (!step.ended->load()) return false;
        step.thread.join();  // its body has returned: this ends at once
        return true;
    });
}
