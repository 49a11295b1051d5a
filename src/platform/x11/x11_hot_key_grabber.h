#pragma once

#include "platform/x11/hot_key_grabber.h"

#include <map>
#include <memory>

namespace pictavo {

// XGrabKey on the root window through the application's XCB connection: each combination also with
// CapsLock and NumLock on, grabbed again after a keyboard mapping change. Presses arrive through a native
// event filter.
class X11HotKeyGrabber final : public HotKeyGrabber {
 public:
  // None when the application does not run on X11.
  static std::unique_ptr<X11HotKeyGrabber> make();
  ~X11HotKeyGrabber() override;

  bool grab(int id, std::uint32_t keyCode, std::uint32_t modifiers) override;
  void ungrab(int id) override;

 private:
  struct Connection;
  explicit X11HotKeyGrabber(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> x_;
};

}  // namespace pictavo
