#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

// While it lives, a file can grow to 16 KiB and no further, as on a full disk (even for root):
// a write past that fails with EFBIG instead of ending the process.
class FullDisk {
public:
    static constexpr rlim_t kRoom = 16 * 1024;

    FullDisk() {
        std::signal(SIGXFSZ, SIG_IGN);
        armed_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        EXPECT_TRUE(armed_) << "cannot read the file size limit";
        rlimit small = previous_;
        small.rlim_cur = kRoom;
        armed_ = armed_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        EXPECT_TRUE(armed_) << "cannot set the file size limit";
    }
    ~FullDisk() {
        if (armed_) ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool armed() const { return armed_; }

private:
    rlimit previous_{};
    bool armed_ = false;
};
