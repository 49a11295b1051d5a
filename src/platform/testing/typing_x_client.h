#pragma once

#include "platform/testing/other_x_client.h"

#include <cstdint>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace pictavo::testing {

// Another client on the test display that types as a keyboard does, through XTest. Keysyms are looked up in
// the keyboard mapping as it stood when the client connected.
class TypingXClient : public OtherXClient {
 public:
  TypingXClient();
  ~TypingXClient();

  // The first key code that gives `keysym`; 0 when none does.
  xcb_keycode_t keycode(std::uint32_t keysym);
  // One press or release (XCB_KEY_PRESS, XCB_KEY_RELEASE) of `keysym`'s key, sent without waiting.
  void fakeKey(std::uint8_t type, std::uint32_t keysym);
  // Presses and releases `keysym`'s key; returns once the server has handled both.
  void tap(std::uint32_t keysym);

 private:
  xcb_key_symbols_t* symbols_;
};

}  // namespace pictavo::testing
