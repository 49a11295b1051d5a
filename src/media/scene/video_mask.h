#pragma once

#include "foundation/raw_value.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace pictavo {

// A region of the recorded picture blurred, pixelated or kept bright for a stretch of source time. The area is a
// unit rectangle with the origin at the top left.
struct VideoMask {
  enum class Kind { blur, pixelate, highlight };

  static constexpr double minimumDuration = 0.3;
  static constexpr double defaultDuration = 3.0;
  static constexpr double minimumSize = 0.02;
  static constexpr double defaultAmount = 0.6;
  // The most masks an edit holds: each one is drawn into every frame it covers, so their number bounds the work
  // of a frame. An edit read with more keeps the first ones.
  static constexpr std::size_t maxCount = 50;
  static inline const QRectF defaultRect{0.35, 0.4, 0.3, 0.2};

  QUuid id = QUuid::createUuid();
  double start = 0;
  double end = 0;
  QRectF rect = defaultRect;
  Kind kind = Kind::blur;
  double amount = defaultAmount;

  bool operator==(const VideoMask&) const = default;

  // A new mask with a fresh id; area and amount normalised, times stored as given.
  static VideoMask make(double start, double end, QRectF rect = defaultRect, Kind kind = Kind::blur,
                        double amount = defaultAmount);
  // Standardised, sides within 0.02...1, inside the picture; the default area when a coordinate is not finite.
  static QRectF normalizedRect(QRectF rect);
  // Not finite: the default amount; otherwise within 0...1.
  static double normalizedAmount(double amount);
  // The masks fitted to a recording of `duration` seconds: each inside it and at least 0.3 s long; masks with a
  // non-finite time are dropped, and a recording too short for a mask keeps none. At most `maxCount`, the first.
  static std::vector<VideoMask> clamped(const std::vector<VideoMask>& masks, double duration);

  // How strongly the mask acts at source time t: none outside start...end; a highlight eases in and out over
  // 0.2 s and counts as inactive at a weight of 0.001 or less.
  std::optional<double> weight(double t) const;
  // The active masks drawn into a frame (premultiplied, top-left rows): blur and pixelate regions in list order,
  // then the highlights' dimming with their holes. The frame itself when no mask is active.
  static QImage apply(const std::vector<VideoMask>& masks, const QImage& frame, double t);

  nlohmann::json toJson() const;
  // Nothing when "start" or "end" is missing or not a number; every other key falls back to its default.
  static std::optional<VideoMask> fromJson(const nlohmann::json& object);
};

template <>
struct RawValues<VideoMask::Kind> {
  static constexpr auto entries = rawValueTable<VideoMask::Kind, std::string_view>(
      {{VideoMask::Kind::blur, "blur"}, {VideoMask::Kind::pixelate, "pixelate"},
       {VideoMask::Kind::highlight, "highlight"}});
};
QString title(VideoMask::Kind kind);
QString symbolName(VideoMask::Kind kind);

}  // namespace pictavo
