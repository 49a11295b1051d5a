#include "media/scene/video_edit_ranges.h"

#include "foundation/l10n/l10n.h"
#include "media/scene/video_json_fields.h"

#include <algorithm>

namespace pictavo {

using namespace video_json;

QString title(VideoZoomMotion motion) {
  switch (motion) {
    case VideoZoomMotion::focused: return L10n::localized(QStringLiteral("Focused"));
    case VideoZoomMotion::smooth: return L10n::localized(QStringLiteral("Smooth"));
    case VideoZoomMotion::instant: return L10n::localized(QStringLiteral("Instant"));
  }
  return {};
}

double rampDuration(VideoZoomMotion motion) {
  switch (motion) {
    case VideoZoomMotion::focused: return 0.6;
    case VideoZoomMotion::smooth: return 1.0;
    case VideoZoomMotion::instant: return 0.0;
  }
  return 0.0;
}

double smootherstep(double x) {
  if (!(x > 0)) return 0;  // NaN eases to the start
  x = std::min(x, 1.0);
  return x * x * x * (x * (6 * x - 15) + 10);
}

namespace {

Json rangeJson(const QUuid& id, double start, double end) {
  return {{"id", json::uuidString(id).toStdString()}, {"start", start}, {"end", end}};
}

// id, start and end of a time-range member; nothing without a readable start and end.
template <typename Member>
std::optional<Member> readRange(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto start = number(object, "start"), end = number(object, "end");
  if (!start || !end) return std::nullopt;
  Member member;
  member.id = identifier(object);
  member.start = *start;
  member.end = *end;
  return member;
}

}  // namespace

Json VideoCut::toJson() const { return rangeJson(id, start, end); }
std::optional<VideoCut> VideoCut::fromJson(const Json& object) { return readRange<VideoCut>(object); }

Json VideoPointerHide::toJson() const { return rangeJson(id, start, end); }
std::optional<VideoPointerHide> VideoPointerHide::fromJson(const Json& object) {
  return readRange<VideoPointerHide>(object);
}

Json VideoSpeed::toJson() const {
  Json out = rangeJson(id, start, end);
  out["rate"] = rate;
  return out;
}

std::optional<VideoSpeed> VideoSpeed::fromJson(const Json& object) {
  auto speed = readRange<VideoSpeed>(object);
  if (speed) speed->rate = number(object, "rate").value_or(defaultRate);
  return speed;
}

double VideoZoom::ramp(VideoZoomMotion defaultMotion) const {
  if (!(end >= start)) return 0;
  return std::min((end - start) / 2.5, rampDuration(motion.value_or(defaultMotion)));
}

VideoZoom VideoZoom::withMotion(std::optional<VideoZoomMotion> newMotion, VideoZoomMotion editMotion,
                                std::optional<double> clickTime, double lowerBound) const {
  VideoZoom out = *this;
  out.motion = newMotion;
  if (!isAutomatic) return out;
  const double newRamp = rampDuration(newMotion.value_or(editMotion));
  double begin = clickTime ? *clickTime - newRamp - 0.25 : start + ramp(editMotion) - newRamp;
  begin = std::max(begin, lowerBound > 0 ? lowerBound : 0.0);
  out.start = std::min(begin, end - minimumLength);
  return out;
}

Json VideoZoom::toJson() const {
  Json out = rangeJson(id, start, end);
  out["scale"] = scale;
  if (focus) out["focus"] = *focus;
  out["isAutomatic"] = isAutomatic;
  if (motion) out["motion"] = rawValue(*motion).toStdString();
  return out;
}

std::optional<VideoZoom> VideoZoom::fromJson(const Json& object) {
  auto zoom = readRange<VideoZoom>(object);
  if (!zoom) return zoom;
  zoom->scale = number(object, "scale").value_or(defaultScale);
  zoom->focus = point(object, "focus");
  zoom->isAutomatic = boolean(object, "isAutomatic").value_or(false);
  zoom->motion = choice<VideoZoomMotion>(object, "motion");
  return zoom;
}

}  // namespace pictavo
