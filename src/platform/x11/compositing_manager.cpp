#include "platform/x11/compositing_manager.h"

#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>

#include <memory>
#include <string_view>
#include <vector>

namespace pictavo::x11 {
namespace {

constexpr std::string_view blurRegionName = "_KDE_NET_WM_BLUR_BEHIND_REGION";

}  // namespace

std::optional<bool> compositingManagerRuns() {
  xcb_connection_t* c = qtConnection();
  if (!c) return std::nullopt;
  // One screen per display here: the first.
  const xcb_atom_t selection = internAtom(c, "_NET_WM_CM_S0", true);
  if (selection == XCB_ATOM_NONE) return false;
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
  return owner && owner->owner != XCB_NONE;
}

bool seeThroughShowsBlack() { return !compositingManagerRuns().value_or(true); }

void setBlurBehind(std::uint32_t window, const QRegion& region) {
  xcb_connection_t* c = qtConnection();
  if (!c || window == 0) return;
  const xcb_atom_t property = internAtom(c, blurRegionName);
  if (property == XCB_ATOM_NONE) return;
  if (region.isEmpty()) {
    xcb_delete_property(c, window, property);
  } else {
    // x, y, width, height of each rectangle.
    std::vector<std::uint32_t> values;
    for (const QRect& rect : region) {
      values.insert(values.end(), {std::uint32_t(rect.x()), std::uint32_t(rect.y()), std::uint32_t(rect.width()),
                                   std::uint32_t(rect.height())});
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32,
                        std::uint32_t(values.size()), values.data());
  }
  xcb_flush(c);
}

std::optional<QRegion> blurBehind(std::uint32_t window) {
  xcb_connection_t* c = qtConnection();
  if (!c) return std::nullopt;
  const xcb_atom_t property = internAtom(c, blurRegionName, true);
  if (property == XCB_ATOM_NONE) return std::nullopt;
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 4096), nullptr));
  if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL) return std::nullopt;
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  QRegion region;
  for (int i = 0; i + 3 < count; i += 4)
    region += QRect(int(values[i]), int(values[i + 1]), int(values[i + 2]), int(values[i + 3]));
  return region;
}

}  // namespace pictavo::x11
