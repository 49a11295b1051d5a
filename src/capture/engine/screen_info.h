#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pictavo {

// One screen as the capture service sees it: its frame in model points (global, bottom-left origin), its
// pixels per point, and the display number that names it to the display server.
struct ScreenInfo {
  std::optional<std::uint32_t> displayNumber;
  QRectF frame;
  double backingScaleFactor = 1.0;
  QString name;

  // The current screens, primary first as the system orders them (none without a display).
  static std::vector<ScreenInfo> all();
  // The screen whose frame holds most of `rect` (model points), or none.
  static std::optional<ScreenInfo> holding(const QRectF& rect);
};

}  // namespace pictavo
