#include "platform/testing/typing_x_client.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace pictavo::testing {

TypingXClient::TypingXClient() : symbols_(xcb_key_symbols_alloc(c_)) {}

TypingXClient::~TypingXClient() { xcb_key_symbols_free(symbols_); }

xcb_keycode_t TypingXClient::keycode(std::uint32_t keysym) {
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  const xcb_keycode_t code = codes ? codes[0] : 0;
  std::free(codes);
  return code;
}

void TypingXClient::fakeKey(std::uint8_t type, std::uint32_t keysym) {
  xcb_test_fake_input(c_, type, keycode(keysym), XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
}

void TypingXClient::tap(std::uint32_t keysym) {
  fakeKey(XCB_KEY_PRESS, keysym);
  fakeKey(XCB_KEY_RELEASE, keysym);
  sync();
}

}  // namespace pictavo::testing
