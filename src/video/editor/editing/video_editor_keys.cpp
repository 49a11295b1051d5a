#include "video/editor/editing/video_editor_keys.h"

#include "video/editor/editing/video_segment_edits.h"

#include <QKeyEvent>

#include <algorithm>

namespace pictavo {

namespace {

// A jump target must lie this far from the playhead, so a repeated press moves on.
constexpr double jumpSlack = 0.001;

constexpr VideoSegmentKind selectableKinds[] = {VideoSegmentKind::zoom, VideoSegmentKind::speed,
                                                VideoSegmentKind::cut, VideoSegmentKind::pointerHide,
                                                VideoSegmentKind::mask};

std::optional<double> firstAfter(const std::vector<double>& points, double t) {
  std::optional<double> found;
  for (const double p : points) {
    if (p > t + jumpSlack && (!found || p < *found)) found = p;
  }
  return found;
}

std::optional<double> lastBefore(const std::vector<double>& points, double t) {
  std::optional<double> found;
  for (const double p : points) {
    if (p < t - jumpSlack && (!found || p > *found)) found = p;
  }
  return found;
}

}  // namespace

bool VideoEditorKeys::hasSelection() const {
  return std::ranges::any_of(selectableKinds, [&](VideoSegmentKind kind) { return host_.selected(kind).has_value(); });
}

void VideoEditorKeys::clearSelection() {
  for (const VideoSegmentKind kind : selectableKinds) host_.select(kind, std::nullopt);
}

bool VideoEditorKeys::handleKey(const QKeyEvent& event) {
  return handleKey(event.key(), event.modifiers(), event.text());
}

bool VideoEditorKeys::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  const auto duration = host_.duration();
  if (!duration || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
  const double now = host_.currentTime();
  const double arrowStep = modifiers & Qt::ShiftModifier ? 1.0 : transport_.frameStep();
  switch (key) {
    case Qt::Key_Space:
      transport_.togglePlayback();
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (!hasSelection()) return false;
      edits_.deleteSelection();
      return true;
    case Qt::Key_Escape:
      if (!hasSelection()) return false;
      clearSelection();
      return true;
    case Qt::Key_Home:
      transport_.goTo(host_.edit().start);
      return true;
    case Qt::Key_End:
      transport_.goTo(host_.edit().end.value_or(*duration));
      return true;
    case Qt::Key_Left:
      transport_.goTo(now - arrowStep);
      return true;
    case Qt::Key_Right:
      transport_.goTo(now + arrowStep);
      return true;
    case Qt::Key_Down:
      if (const auto next = firstAfter(transport_.editPoints(), now)) transport_.goTo(*next);
      return true;
    case Qt::Key_Up:
      if (const auto previous = lastBefore(transport_.editPoints(), now)) transport_.goTo(*previous);
      return true;
    default:
      break;
  }
  const QString characters = text.toLower();
  if (characters == QLatin1String("i")) {
    transport_.setTrimStartAtPlayhead();
  } else if (characters == QLatin1String("o")) {
    transport_.setTrimEndAtPlayhead();
  } else if (characters == QLatin1String("z")) {
    edits_.addZoom(now);
  } else if (characters == QLatin1String("s")) {
    edits_.speedUpAtPlayhead();
  } else if (characters == QLatin1String("m")) {
    edits_.addMaskAtPlayhead();
  } else if (characters == QLatin1String("x")) {
    edits_.addCut(now);
  } else if (characters == QLatin1String("=") || characters == QLatin1String("+")) {
    transport_.zoomTimeline(2);
  } else if (characters == QLatin1String("-")) {
    transport_.zoomTimeline(0.5);
  } else if (characters == QLatin1String("'") || characters == QLatin1String(";")) {
    const auto markers = transport_.markers();
    const auto target = characters == QLatin1String("'") ? firstAfter(markers, now) : lastBefore(markers, now);
    if (!target) return false;
    transport_.goTo(*target);
  } else {
    return false;
  }
  return true;
}

}  // namespace pictavo
