#pragma once
// A file size limit stands in for a full disk: while one is held, a write past
// it fails with EFBIG instead of raising SIGXFSZ.
#include <sys/resource.h>

#include <csignal>

namespace harness {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        held_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        held_ = held_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Held() const { return held_; }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool held_ = false;
};

}  // namespace harness
