#pragma once

#include <QFuture>

// Whether the first-run introduction has been seen.
class IntroductionStore {
public:
    virtual ~IntroductionStore() = default;
    virtual QFuture<bool> hasSeenIntroduction() = 0;
    // Completes when the flag is on disk; failures reach the caller.
    virtual QFuture<void> markIntroductionSeen() = 0;
};
