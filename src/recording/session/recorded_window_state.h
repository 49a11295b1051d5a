#pragma once

#include <QRectF>

#include <cstdint>

namespace pictavo {

// Where a recorded window is now.
struct RecordedWindowState {
  enum class Kind { at, hidden, closed };
  Kind kind = Kind::closed;
  QRectF rect;  // for `at`: global points, origin bottom-left of the primary display

  static RecordedWindowState at(const QRectF& rect) { return {Kind::at, rect}; }
  static RecordedWindowState hidden() { return {Kind::hidden, {}}; }
  static RecordedWindowState closed() { return {Kind::closed, {}}; }

  // Asked of the display server for this one window: closed when there is none, hidden when it is minimised
  // (_NET_WM_STATE_HIDDEN) or not viewable.
  static RecordedWindowState locate(std::uint32_t windowID);

  bool operator==(const RecordedWindowState& other) const {
    return kind == other.kind && (kind != Kind::at || rect == other.rect);
  }
};

}  // namespace pictavo
