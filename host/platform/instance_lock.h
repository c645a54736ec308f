#pragma once

#include <QString>

// Stands in for the session-wide named mutex that marks a running first instance: an
// exclusive flock on a file in the private runtime folder. The kernel drops the lock when
// the holder ends in any way, so a crash leaves nothing stale behind.
class InstanceLock {
public:
    enum class State { Failed, Acquired, HeldElsewhere };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens (creating) `lockPath` and tries the lock without waiting.
    State acquire(const QString& lockPath);
    bool held() const { return held_; }
    void release();

private:
    int fd_ = -1;
    bool held_ = false;
};
