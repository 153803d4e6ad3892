#pragma once

// A FIFO with a writer waiting at the other end: the writer opens it (which blocks until some
// reader opens it too), writes the bytes and closes it. So code under test that opens the FIFO
// never hangs the test, and the test can tell whether anything opened the FIFO at all.

#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace testsupport {

class FifoWriter {
public:
    FifoWriter(std::string path, std::string bytes) : path_(std::move(path)) {
        ::mkfifo(path_.c_str(), 0644);
        thread_ = std::thread([this, bytes = std::move(bytes)] {
            int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            if (finishing_) {
                ::close(fd);
                return;
            }
            wasOpened_ = true;
            // A reader that stops early must not end the test process with SIGPIPE.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            for (std::size_t at = 0; at < bytes.size();) {
                ssize_t count = ::write(fd, bytes.data() + at, bytes.size() - at);
                if (count <= 0)
                    break;
                at += std::size_t(count);
            }
            ::close(fd);
        });
    }
    // Releases a writer still waiting by opening the FIFO for reading itself.
    ~FifoWriter() {
        finishing_ = true;
        int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_.join();
        if (fd >= 0)
            ::close(fd);
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    const std::string& path() const { return path_; }
    // Whether a reader other than the destructor opened the FIFO.
    bool wasOpened() const { return wasOpened_; }

private:
    std::string path_;
    std::atomic<bool> finishing_{false};
    std::atomic<bool> wasOpened_{false};
    std::thread thread_;
};

} // namespace testsupport
