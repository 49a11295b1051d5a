#pragma once

#include "annotate/beautify_image_files.h"
#include "annotate/rgba_color.h"
#include "foundation/raw_value.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <vector>

class QPainter;

namespace pictavo {

enum class BeautifyRatio { auto_, wide, standard, square, classic, photo, portrait, story };

template <>
struct RawValues<BeautifyRatio> {
  static constexpr auto entries = rawValueTable<BeautifyRatio, std::string_view>(
      {{BeautifyRatio::auto_, "auto"}, {BeautifyRatio::wide, "wide"}, {BeautifyRatio::standard, "standard"},
       {BeautifyRatio::square, "square"}, {BeautifyRatio::classic, "3:2"}, {BeautifyRatio::photo, "5:4"},
       {BeautifyRatio::portrait, "4:5"}, {BeautifyRatio::story, "9:16"}});
};

namespace BeautifyRatios {
QString title(BeautifyRatio ratio);
// Width ÷ height; nothing for auto.
std::optional<double> aspect(BeautifyRatio ratio);
}  // namespace BeautifyRatios

enum class BeautifyWallpaper { aurora, sunset, lagoon, meadow, lilac, graphite };

template <>
struct RawValues<BeautifyWallpaper> {
  static constexpr auto entries = rawValueTable<BeautifyWallpaper, std::string_view>(
      {{BeautifyWallpaper::aurora, "aurora"}, {BeautifyWallpaper::sunset, "sunset"},
       {BeautifyWallpaper::lagoon, "lagoon"}, {BeautifyWallpaper::meadow, "meadow"},
       {BeautifyWallpaper::lilac, "lilac"}, {BeautifyWallpaper::graphite, "graphite"}});
};

namespace BeautifyWallpapers {
QString title(BeautifyWallpaper wallpaper);
RgbaColor startColor(BeautifyWallpaper wallpaper);
RgbaColor endColor(BeautifyWallpaper wallpaper);
// Paints the wallpaper into `rect` (y-up: the painter maps annotation space with y growing upwards).
void draw(BeautifyWallpaper wallpaper, QPainter& painter, const QRectF& rect);
}  // namespace BeautifyWallpapers

// A capture framed on a background.
struct BeautifyStyle {
  // Where AppSettings keeps the background picture of a stored style.
  using ImageFiles = BeautifyImageFiles;
  static constexpr qsizetype maximumImageBytes = BeautifyImageFiles::maximumImageBytes;

  bool enabled = true;
  QString background = QStringLiteral("#D7EBDF");
  std::optional<QString> gradientEnd;
  BeautifyRatio ratio = BeautifyRatio::auto_;
  double padding = 64;
  double cornerRadius = 12;
  double shadow = 0.4;
  int alignment = 4;
  std::optional<BeautifyWallpaper> wallpaper;
  std::optional<QByteArray> image;

  bool operator==(const BeautifyStyle&) const = default;

  bool isValid() const;
  // The parsed background, white when it does not parse.
  RgbaColor backgroundColor() const;
  BeautifyStyle withWallpaper(BeautifyWallpaper wallpaper) const;
  // The framed canvas for content of `size` points.
  QSizeF canvasSize(QSizeF size) const;

  nlohmann::json toJson() const;
  // Lenient key by key: a missing or ill-typed key takes its default. Fails only for a non-object.
  static std::optional<BeautifyStyle> fromJson(const nlohmann::json& object);

  struct Swatch {
    QString title;
    QString background;
    std::optional<QString> gradientEnd;
  };
  static std::span<const Swatch> backgroundSwatches();
};

struct BeautifyPreset {
  static constexpr int maxSaved = 12;

  QString name;
  BeautifyStyle style;

  bool operator==(const BeautifyPreset&) const = default;

  static std::span<const BeautifyPreset> builtIn();
  nlohmann::json toJson() const;
  // Strict: "name" and "style" must both be there and well-formed.
  static std::optional<BeautifyPreset> fromJson(const nlohmann::json& object);
};

// The largest number of saved presets (and saved video looks) kept.
inline constexpr int presetLimit = BeautifyPreset::maxSaved;

}  // namespace pictavo
