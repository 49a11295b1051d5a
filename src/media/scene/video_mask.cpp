#include "media/scene/video_mask.h"

#include "foundation/l10n/l10n.h"
#include "media/scene/video_json_fields.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

using namespace video_json;

QString title(VideoMask::Kind kind) {
  switch (kind) {
    case VideoMask::Kind::blur: return L10n::localized(QStringLiteral("Blur"));
    case VideoMask::Kind::pixelate: return L10n::localized(QStringLiteral("Pixelate"));
    case VideoMask::Kind::highlight: return L10n::localized(QStringLiteral("Highlight"));
  }
  return {};
}

QString symbolName(VideoMask::Kind kind) {
  switch (kind) {
    case VideoMask::Kind::blur: return QStringLiteral("drop.fill");
    case VideoMask::Kind::pixelate: return QStringLiteral("checkerboard.rectangle");
    case VideoMask::Kind::highlight: return QStringLiteral("rectangle.dashed");
  }
  return {};
}

VideoMask VideoMask::make(double start, double end, QRectF rect, Kind kind, double amount) {
  VideoMask mask;
  mask.start = start;
  mask.end = end;
  mask.rect = normalizedRect(rect);
  mask.kind = kind;
  mask.amount = normalizedAmount(amount);
  return mask;
}

QRectF VideoMask::normalizedRect(QRectF rect) {
  if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) ||
      !std::isfinite(rect.height()))
    return defaultRect;
  const QRectF standard = rect.normalized();
  const double width = std::clamp(standard.width(), minimumSize, 1.0);
  const double height = std::clamp(standard.height(), minimumSize, 1.0);
  return {std::clamp(standard.x(), 0.0, 1.0 - width), std::clamp(standard.y(), 0.0, 1.0 - height), width, height};
}

double VideoMask::normalizedAmount(double amount) { return clampedOr(amount, defaultAmount, 0, 1); }

std::vector<VideoMask> VideoMask::clamped(const std::vector<VideoMask>& masks, double duration) {
  const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
  std::vector<VideoMask> out;
  if (d < minimumDuration) return out;
  for (VideoMask mask : masks) {
    if (out.size() == maxCount) break;
    if (!std::isfinite(mask.start) || !std::isfinite(mask.end)) continue;
    mask.start = std::min(d - minimumDuration, std::max(0.0, mask.start));
    mask.end = std::min(d, std::max(mask.end, mask.start + minimumDuration));
    mask.rect = normalizedRect(mask.rect);
    out.push_back(mask);
  }
  return out;
}

Json VideoMask::toJson() const {
  return {{"id", json::uuidString(id).toStdString()},
          {"start", start},
          {"end", end},
          {"rect", rect},
          {"kind", rawValue(kind).toStdString()},
          {"amount", amount}};
}

std::optional<VideoMask> VideoMask::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto start = number(object, "start"), end = number(object, "end");
  if (!start || !end) return std::nullopt;
  VideoMask mask;
  mask.id = identifier(object);
  mask.start = *start;
  mask.end = *end;
  mask.rect = normalizedRect(video_json::rect(object, "rect").value_or(defaultRect));
  mask.kind = choice<Kind>(object, "kind").value_or(Kind::blur);
  mask.amount = normalizedAmount(number(object, "amount").value_or(defaultAmount));
  return mask;
}

}  // namespace pictavo
