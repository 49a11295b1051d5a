#pragma once

#include "platform/display/display_server.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace pictavo::x11 {

// Takes windows of ours out of a picture of the root: paints over it what lies beneath them where they show
// (their shape, not their rectangle), read from the redirected windows below them (Composite) and the published
// background, or the desktop's flat colour where none is published and `BareDesktop::flat` allows it.
// What it asks goes in the flight of the grab it mends, planned on where the windows stood at the last look;
// only when something moved since does it ask again, so a still desktop costs a grab no round trip of its own.
// One thread at a time.
class LeftOutCover {
 public:
  // `readsShapes`: XFixes 2 or later agreed on the connection; else a window covers its rectangle.
  LeftOutCover(xcb_connection_t* connection, bool readsShapes);
  ~LeftOutCover();
  LeftOutCover(const LeftOutCover&) = delete;
  LeftOutCover& operator=(const LeftOutCover&) = delete;

  // Where `windows` (clients or frames) stand now: what they cover, none when windows kept coming while it
  // looked. The next ask plans on it.
  std::optional<QRegion> standing(const std::vector<std::uint32_t>& windows);
  // What `windows` covered at the last look (of `standing` or of `mend`).
  QRegion covered() const;
  // Sent right after the request for the root's pixels of `area`: where `windows` (clients or frames) stand
  // now, and what lay beneath them.
  void ask(const QRect& area, const std::vector<std::uint32_t>& windows);
  // Paints over `image`, the root's pixels of the area asked, what lies beneath the windows where they show;
  // false when that cannot be done exactly. Once for each ask.
  bool mend(QImage& image, display::BareDesktop bare);
  // The answers of the last ask, when the picture it was for never came.
  void drop();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace pictavo::x11
