#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace pictavo::testing {

// The process's standard error, as a library or a child program writes it, sent to a private file while the
// capture lives; `text()` gives it back and restores the standard error.
class CapturedStandardError {
 public:
  CapturedStandardError() {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder ? folder : "/tmp") + "/standard-error-XXXXXX";
    const int file = ::mkostemp(path_.data(), O_CLOEXEC);
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(file, 2);
    ::close(file);
  }
  ~CapturedStandardError() {
    restore();
    ::unlink(path_.c_str());
  }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  std::string text() {
    restore();
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }

  std::string path_;
  int saved_ = -1;
};

}  // namespace pictavo::testing
