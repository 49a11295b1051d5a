#pragma once

#include <QProcess>

namespace pictavo::testing {

// A compositing manager on the test display ($DISPLAY as it is when made) while the object lives. Every test
// desktop starts, waits for and ends it this one way: up once it holds the screen's selection (_NET_WM_CM_S0), as
// programs look for one; ended, killed when it will not go, and waited for until it let the selection go, so the
// next test starts on a desktop without one.
class CompositingManager {
 public:
  enum class Kind { xcompmgr, picom };
  explicit CompositingManager(Kind kind = Kind::xcompmgr);
  ~CompositingManager();
  CompositingManager(const CompositingManager&) = delete;
  CompositingManager& operator=(const CompositingManager&) = delete;

  // Whether it started and took the selection within 20 s; the event loop runs meanwhile.
  bool ready();

 private:
  QProcess process_;
};

}  // namespace pictavo::testing
