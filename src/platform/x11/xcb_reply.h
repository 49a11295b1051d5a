#pragma once

// xcb's replies are malloc'd for the caller, who frees them with free(). Include only where xcb is used.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace pictavo::x11 {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

template <typename T>
Reply<T> takeReply(T* reply) {
  return Reply<T>(reply);
}

// The atom named `name`, XCB_ATOM_NONE when there is no answer (or, asked only if it exists, no such atom).
inline xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name, bool onlyIfExists = false) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, onlyIfExists, std::uint16_t(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace pictavo::x11
