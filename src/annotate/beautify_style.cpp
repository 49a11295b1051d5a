#include "annotate/beautify_style.h"

#include "foundation/l10n/l10n.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace pictavo {

using Json = nlohmann::json;

namespace BeautifyRatios {

QString title(BeautifyRatio ratio) {
  static const char* const titles[] = {"Auto", "16:9", "4:3", "1:1", "3:2", "5:4", "4:5", "9:16"};
  if (ratio == BeautifyRatio::auto_) return L10n::lookup(QStringLiteral("Auto"));
  return QString::fromLatin1(titles[static_cast<int>(ratio)]);
}

std::optional<double> aspect(BeautifyRatio ratio) {
  switch (ratio) {
    case BeautifyRatio::auto_: return std::nullopt;
    case BeautifyRatio::wide: return 16.0 / 9.0;
    case BeautifyRatio::standard: return 4.0 / 3.0;
    case BeautifyRatio::square: return 1.0;
    case BeautifyRatio::classic: return 1.5;
    case BeautifyRatio::photo: return 1.25;
    case BeautifyRatio::portrait: return 0.8;
    case BeautifyRatio::story: return 0.5625;
  }
  return std::nullopt;
}

}  // namespace BeautifyRatios

namespace BeautifyWallpapers {

namespace {
struct Glow {
  double x, y, radius;
  unsigned color;
  double alpha;
};
struct WallpaperPaint {
  const char* name;
  unsigned start, end;
  Glow glows[2];
};
constexpr WallpaperPaint paints[] = {
    {"aurora", 0x16324F, 0x2A1B4A, {{0.2, 0.8, 0.7, 0x2BD9A5, 0.55}, {0.85, 0.3, 0.6, 0x8A5CF6, 0.5}}},
    {"sunset", 0xFFD3A5, 0xF78CA0, {{0.8, 0.85, 0.6, 0xFFE29A, 0.7}, {0.15, 0.15, 0.55, 0xF76B8A, 0.45}}},
    {"lagoon", 0xA8E6F0, 0x4A7BD6, {{0.25, 0.25, 0.65, 0x3FE0D0, 0.5}, {0.8, 0.85, 0.5, 0xFFFFFF, 0.35}}},
    {"meadow", 0xE3F5C8, 0x8FCF9E, {{0.75, 0.8, 0.55, 0xFFF3A8, 0.6}, {0.2, 0.2, 0.6, 0x5DBB8A, 0.4}}},
    {"lilac", 0xE7DDFB, 0xF4C6DC, {{0.2, 0.75, 0.6, 0xB9A4F5, 0.5}, {0.85, 0.2, 0.55, 0xFFD6E8, 0.6}}},
    {"graphite", 0x3A3F47, 0x15171B, {{0.25, 0.8, 0.7, 0x4C6A92, 0.45}, {0.85, 0.15, 0.5, 0x6B4C7A, 0.3}}},
};
const WallpaperPaint& paintOf(BeautifyWallpaper w) { return paints[static_cast<int>(w)]; }
}  // namespace

QString title(BeautifyWallpaper w) {
  QString name = pictavo::rawValue(w);
  name[0] = name[0].toUpper();
  return L10n::lookup(name);
}

RgbaColor startColor(BeautifyWallpaper w) { return RgbaColor::fromRgb(paintOf(w).start); }
RgbaColor endColor(BeautifyWallpaper w) { return RgbaColor::fromRgb(paintOf(w).end); }

void draw(BeautifyWallpaper w, QPainter& painter, const QRectF& r) {
  const WallpaperPaint& paint = paintOf(w);
  painter.save();
  painter.setClipRect(r, Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  // Upper-left to lower-right in y-up terms.
  QLinearGradient linear(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.top()));
  linear.setColorAt(0, startColor(w).toQColor());
  linear.setColorAt(1, endColor(w).toQColor());
  painter.fillRect(r, linear);
  const double side = std::max(r.width(), r.height());
  for (const Glow& glow : paint.glows) {
    const QPointF centre(r.left() + glow.x * r.width(), r.top() + glow.y * r.height());
    QRadialGradient radial(centre, glow.radius * side);
    radial.setColorAt(0, RgbaColor::fromRgb(glow.color, glow.alpha).toQColor());
    radial.setColorAt(1, RgbaColor::fromRgb(glow.color, 0).toQColor());
    painter.fillRect(r, radial);
  }
  painter.restore();
}

}  // namespace BeautifyWallpapers

bool BeautifyStyle::isValid() const {
  if (!(padding >= 0 && padding <= 400)) return false;
  if (!(cornerRadius >= 0 && cornerRadius <= 200)) return false;
  if (!(shadow >= 0 && shadow <= 1)) return false;
  if (alignment < 0 || alignment > 8) return false;
  if (!RgbaColor::fromColorCode(background)) return false;
  if (gradientEnd && !RgbaColor::fromColorCode(*gradientEnd)) return false;
  if (image && image->size() > maximumImageBytes) return false;
  return true;
}

RgbaColor BeautifyStyle::backgroundColor() const {
  return RgbaColor::fromColorCode(background).value_or(RgbaColor{1, 1, 1, 1});
}

BeautifyStyle BeautifyStyle::withWallpaper(BeautifyWallpaper w) const {
  BeautifyStyle out = *this;
  out.wallpaper = w;
  out.gradientEnd.reset();
  out.image.reset();
  const RgbaColor a = BeautifyWallpapers::startColor(w), b = BeautifyWallpapers::endColor(w);
  out.background = RgbaColor{(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2, 1}.colorCode();
  return out;
}

QSizeF BeautifyStyle::canvasSize(QSizeF size) const {
  const double w0 = size.width() + 2 * padding, h0 = size.height() + 2 * padding;
  const auto a = BeautifyRatios::aspect(ratio);
  if (!a) return {std::ceil(w0), std::ceil(h0)};
  if (w0 / h0 > *a) return {std::ceil(w0), std::ceil(w0 / *a)};
  return {std::ceil(*a * h0), std::ceil(h0)};
}

Json BeautifyStyle::toJson() const {
  Json object = {{"enabled", enabled},
                 {"background", background.toStdString()},
                 {"ratio", rawValue(ratio).toStdString()},
                 {"padding", padding},
                 {"cornerRadius", cornerRadius},
                 {"shadow", shadow},
                 {"alignment", alignment}};
  if (gradientEnd) object["gradientEnd"] = gradientEnd->toStdString();
  if (wallpaper) object["wallpaper"] = rawValue(*wallpaper).toStdString();
  if (image) object["image"] = image->toBase64().toStdString();
  return object;
}

std::optional<BeautifyStyle> BeautifyStyle::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  BeautifyStyle style;
  auto find = [&](const char* key) -> const Json* {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
  };
  auto text = [&](const char* key) -> std::optional<QString> {
    const Json* v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
  };
  auto number = [&](const char* key) -> std::optional<double> {
    const Json* v = find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
  };
  if (const Json* v = find("enabled"); v && v->is_boolean()) style.enabled = v->get<bool>();
  if (auto v = text("background")) style.background = *v;
  style.gradientEnd = text("gradientEnd");
  if (auto v = text("ratio")) style.ratio = enumFromRaw<BeautifyRatio>(*v).value_or(BeautifyRatio::auto_);
  if (auto v = number("padding")) style.padding = *v;
  if (auto v = number("cornerRadius")) style.cornerRadius = *v;
  if (auto v = number("shadow")) style.shadow = *v;
  if (const Json* v = find("alignment")) {
    if (v->is_number_integer() && v->get<std::int64_t>() >= INT32_MIN && v->get<std::int64_t>() <= INT32_MAX)
      style.alignment = static_cast<int>(v->get<std::int64_t>());
  }
  if (auto v = text("wallpaper")) style.wallpaper = enumFromRaw<BeautifyWallpaper>(*v);
  if (auto v = text("image")) {
    auto decoded = QByteArray::fromBase64Encoding(v->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) style.image = *decoded;
  }
  return style;
}

std::span<const BeautifyStyle::Swatch> BeautifyStyle::backgroundSwatches() {
  static const std::vector<Swatch> swatches = [] {
    auto t = [](const char* s) { return L10n::lookup(QString::fromUtf8(s)); };
    return std::vector<Swatch>{
        {t("Mint"), QStringLiteral("#D7EBDF"), std::nullopt},
        {t("Warm Gray"), QStringLiteral("#E9E4DD"), std::nullopt},
        {t("Light Blue"), QStringLiteral("#DCE8F7"), std::nullopt},
        {t("White"), QStringLiteral("#FFFFFF"), std::nullopt},
        {t("Dark"), QStringLiteral("#1F2120"), std::nullopt},
        {t("Sunrise"), QStringLiteral("#FDE2C8"), QStringLiteral("#F7B4C6")},
        {t("Ocean"), QStringLiteral("#C9E7FF"), QStringLiteral("#A7B8F8")},
    };
  }();
  return swatches;
}

std::span<const BeautifyPreset> BeautifyPreset::builtIn() {
  static const std::vector<BeautifyPreset> presets = [] {
    auto make = [](const char* name, const char* background, BeautifyRatio ratio, double padding, double radius,
                   double shadow) {
      BeautifyStyle style;
      style.background = QString::fromLatin1(background);
      style.ratio = ratio;
      style.padding = padding;
      style.cornerRadius = radius;
      style.shadow = shadow;
      return BeautifyPreset{L10n::lookup(QString::fromUtf8(name)), style};
    };
    return std::vector<BeautifyPreset>{
        make("Social 16:9", "#D7EBDF", BeautifyRatio::wide, 64, 12, 0.4),
        make("Document", "#FFFFFF", BeautifyRatio::auto_, 32, 8, 0.25),
        make("Dark Slide", "#1F2120", BeautifyRatio::wide, 80, 14, 0.5),
    };
  }();
  return presets;
}

Json BeautifyPreset::toJson() const { return {{"name", name.toStdString()}, {"style", style.toJson()}}; }

std::optional<BeautifyPreset> BeautifyPreset::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto name = object.find("name");
  const auto style = object.find("style");
  if (name == object.end() || !name->is_string() || style == object.end()) return std::nullopt;
  auto decoded = BeautifyStyle::fromJson(*style);
  if (!decoded) return std::nullopt;
  return BeautifyPreset{QString::fromStdString(name->get<std::string>()), *decoded};
}

}  // namespace pictavo
