#pragma once

#include <QString>

#include <optional>
#include <string>
#include <sys/types.h>

namespace pictavo::testing {

// A private X server (Xvfb) for one test process, optionally with a small EWMH window manager (openbox),
// stopped when the object is destroyed.
class TestDisplay {
 public:
  struct Options {
    int width = 1920;
    int height = 1080;
    int depth = 24;
    bool windowManager = false;
  };

  // Starts the server and waits until it takes connections (and the window manager frames new windows).
  static std::optional<TestDisplay> start(const Options& options, std::string* error = nullptr);

  TestDisplay(TestDisplay&& other) noexcept;
  TestDisplay& operator=(TestDisplay&&) = delete;
  TestDisplay(const TestDisplay&) = delete;
  ~TestDisplay();

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  TestDisplay() = default;
  std::string name_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
};

// Points HOME, TMPDIR and the XDG folders at new private folders for the life of the object, then removes them. A
// test on a shared desktop keeps its runtime folder, where the desktop's sockets are.
class TemporaryHome {
 public:
  enum class Runtime { own, shared };
  explicit TemporaryHome(Runtime runtime = Runtime::own);
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;
  ~TemporaryHome();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string runtime_;
};

}  // namespace pictavo::testing
