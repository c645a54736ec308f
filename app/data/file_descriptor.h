#pragma once

#include <unistd.h>

#include <utility>

// Owns a POSIX file descriptor and closes it when the scope ends, whatever way it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;

    int get() const { return fd_; }
    // Closes now; a close that fails reports a write the disk did not take.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};
