#include "media/scene/video_pointer_shapes.h"

#include "capture/engine/recording/events/recording_events.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace pictavo {

namespace {

std::shared_ptr<const VideoPointerGlyph> sharedGlyph(const VideoPointerGlyph* glyph) {
  // Built-in glyphs live for the process: share them without owning.
  return glyph ? std::shared_ptr<const VideoPointerGlyph>(std::shared_ptr<void>(), glyph) : nullptr;
}

std::shared_ptr<const VideoPointerGlyph> shapeGlyph(const RecordingEvents::CursorShape& shape) {
  if (shape.kind)
    if (const auto* builtIn = VideoPointerGlyph::builtIn(rawValue(*shape.kind))) return sharedGlyph(builtIn);
  if (shape.size.width > 0 && shape.size.height > 0) {
    const QByteArray png = QByteArray::fromBase64(shape.image.toLatin1());
    if (auto glyph = VideoPointerGlyph::recorded(png, shape.size.width, {shape.hotspot.x, shape.hotspot.y}))
      return std::make_shared<const VideoPointerGlyph>(std::move(*glyph));
  }
  return sharedGlyph(VideoPointerGlyph::arrow());
}

}  // namespace

VideoPointerShapes::VideoPointerShapes(const RecordingEvents& events) {
  std::map<int, std::shared_ptr<const VideoPointerGlyph>> glyphs;
  for (const auto& shape : events.cursorShapes) glyphs.emplace(shape.id, shapeGlyph(shape));
  std::vector<RecordingEvents::CursorChange> recorded;
  for (const auto& change : events.cursorChanges)
    if (std::isfinite(change.t)) recorded.push_back(change);
  std::stable_sort(recorded.begin(), recorded.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  std::optional<int> lastShape;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    const auto& change = recorded[i];
    const double next = i + 1 < recorded.size() ? recorded[i + 1].t : std::numeric_limits<double>::infinity();
    if (!changes.empty() && next - change.t < shortestShape) continue;
    const bool lastHidden = !changes.empty() && !changes.back().glyph;
    if (!changes.empty()) {
      if (change.shape && !lastHidden && lastShape == change.shape) continue;
      if (!change.shape && lastHidden) continue;
    }
    if (!change.shape) {
      changes.push_back({change.t, nullptr});
    } else {
      const auto found = glyphs.find(*change.shape);
      changes.push_back({change.t, found != glyphs.end() ? found->second : sharedGlyph(VideoPointerGlyph::arrow())});
    }
    lastShape = change.shape;
  }
  if (!changes.empty() && changes.front().time > 0) changes.front().time = 0;
}

std::shared_ptr<const VideoPointerGlyph> VideoPointerShapes::glyph(double t) const {
  if (changes.empty()) return sharedGlyph(VideoPointerGlyph::arrow());
  const auto after = std::upper_bound(changes.begin(), changes.end(), t,
                                      [](double time, const Change& c) { return time < c.time; });
  if (after == changes.begin()) return changes.front().glyph;
  return std::prev(after)->glyph;
}

}  // namespace pictavo
