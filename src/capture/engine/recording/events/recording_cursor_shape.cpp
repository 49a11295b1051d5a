#include "capture/engine/recording/events/recording_cursor_shape.h"

#include "capture/engine/recording/events/recording_cursor_theme.h"

#include <QBuffer>
#include <QColorSpace>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace pictavo {
namespace {

using CursorKind = RecordingEvents::CursorKind;

constexpr int thumbnailSide = 16;
constexpr double aspectTolerance = 0.08;   // of the standard's aspect
constexpr double hotspotTolerance = 0.08;  // of the image's size
constexpr double matchLimit = 0.06;        // mean byte difference

// Theme names of each kind, best first: the freedesktop cursor names, the X core names that themes keep, and the
// hashed names some toolkits ask for. A kind the themes have no picture for has no names.
constexpr std::array arrowNames{"left_ptr", "default", "arrow", "top_left_arrow"};
constexpr std::array iBeamNames{"xterm", "text", "ibeam"};
constexpr std::array iBeamVerticalNames{"vertical-text"};
constexpr std::array pointingHandNames{"pointer", "hand2", "pointing_hand", "hand",
                                       "9d800788f1b08800ae810202380a0822", "e29285e634086352946a0e7090d73106"};
constexpr std::array openHandNames{"grab", "openhand", "hand1"};
constexpr std::array closedHandNames{"grabbing", "closedhand"};
constexpr std::array crosshairNames{"crosshair", "cross", "tcross"};
constexpr std::array notAllowedNames{"not-allowed", "crossed_circle", "forbidden", "no-drop", "dnd-no-drop",
                                     "03b6e0fcb3499374a867c041f52298f0"};
constexpr std::array dragCopyNames{"copy", "dnd-copy", "1081e37283d90000800003c07f3ef6bf",
                                   "6407b0e94181790501fd1e167b474872"};
constexpr std::array dragLinkNames{"alias", "link", "dnd-link", "3085a0e285430894940527032f8b26df",
                                   "640fb0e74195791501fd1ed57b41487f"};
constexpr std::array contextualMenuNames{"context-menu"};
constexpr std::array resizeLeftNames{"w-resize", "left_side"};
constexpr std::array resizeRightNames{"e-resize", "right_side"};
constexpr std::array resizeLeftRightNames{"ew-resize", "col-resize", "sb_h_double_arrow", "h_double_arrow",
                                          "size_hor", "split_h", "028006030e0e7ebffc7f7070c0600140",
                                          "14fef782d02440884392942c11205230"};
constexpr std::array resizeUpNames{"n-resize", "top_side"};
constexpr std::array resizeDownNames{"s-resize", "bottom_side"};
constexpr std::array resizeUpDownNames{"ns-resize", "row-resize", "sb_v_double_arrow", "v_double_arrow",
                                       "size_ver", "split_v", "00008160000006810000408080010102",
                                       "2870a09082c103050810ffdffffe0204"};

double positiveZero(double value) { return value + 0.0; }  // -0 + 0 is +0

std::size_t thumbnailBytes(const QImage& bitmap) {
  return std::size_t(bitmap.bytesPerLine()) * std::size_t(bitmap.height());
}

QByteArray bitmapBytes(const QImage& bitmap) {
  return QByteArray(reinterpret_cast<const char*>(bitmap.constBits()), qsizetype(thumbnailBytes(bitmap)));
}

}  // namespace

QSizeF RecordingCursorShape::Cursor::size() const {
  if (image.isNull() || !(scale > 0)) return QSizeF();
  return QSizeF(image.width() / scale, image.height() / scale);
}

std::span<const char* const> RecordingCursorShape::cursorNames(CursorKind kind) {
  switch (kind) {
    case CursorKind::arrow: return arrowNames;
    case CursorKind::iBeam: return iBeamNames;
    case CursorKind::iBeamVertical: return iBeamVerticalNames;
    case CursorKind::pointingHand: return pointingHandNames;
    case CursorKind::openHand: return openHandNames;
    case CursorKind::closedHand: return closedHandNames;
    case CursorKind::crosshair: return crosshairNames;
    case CursorKind::operationNotAllowed: return notAllowedNames;
    case CursorKind::dragCopy: return dragCopyNames;
    case CursorKind::dragLink: return dragLinkNames;
    case CursorKind::contextualMenu: return contextualMenuNames;
    case CursorKind::disappearingItem: return {};
    case CursorKind::resizeLeft: return resizeLeftNames;
    case CursorKind::resizeRight: return resizeRightNames;
    case CursorKind::resizeLeftRight: return resizeLeftRightNames;
    case CursorKind::resizeUp: return resizeUpNames;
    case CursorKind::resizeDown: return resizeDownNames;
    case CursorKind::resizeUpDown: return resizeUpDownNames;
  }
  return {};
}

std::optional<CursorKind> RecordingCursorShape::kindNamed(const QString& cursorName) {
  if (cursorName.isEmpty()) return std::nullopt;
  for (CursorKind kind : allCases<CursorKind>()) {
    for (const char* name : cursorNames(kind)) {
      if (cursorName == QLatin1StringView(name)) return kind;
    }
  }
  return std::nullopt;
}

std::optional<QImage> RecordingCursorShape::bitmap(const QImage& image, int width, int height) {
  if (width < 1 || width > 1024 || height < 1 || height > 1024 || image.isNull()) return std::nullopt;
  QImage out(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (out.isNull()) return std::nullopt;
  out.setColorSpace(QColorSpace(QColorSpace::SRgb));
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, width, height), image);
  painter.end();
  return out;
}

std::optional<QByteArray> RecordingCursorShape::thumbnail(const Cursor& cursor) {
  const QSizeF size = cursor.size();
  if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
  const auto drawn = bitmap(cursor.image, thumbnailSide, thumbnailSide);
  if (!drawn) return std::nullopt;
  return bitmapBytes(*drawn);
}

std::optional<std::int64_t> RecordingCursorShape::fingerprintOf(const Cursor& cursor) {
  const QSizeF size = cursor.size();
  const double w = size.width();
  const double h = size.height();
  if (!(w > 0) || !(h > 0) || w > 1024 || h > 1024) return std::nullopt;
  const auto drawn = bitmap(cursor.image, int(std::ceil(w)), int(std::ceil(h)));
  if (!drawn) return std::nullopt;
  const std::array<double, 4> header{positiveZero(w), positiveZero(h), positiveZero(cursor.hotspot.x()),
                                     positiveZero(cursor.hotspot.y())};
  const std::size_t seed = qHashBits(header.data(), sizeof(header), 0);
  return std::int64_t(qHashBits(drawn->constBits(), thumbnailBytes(*drawn), seed));
}

std::optional<RecordingCursorShape::Standard> RecordingCursorShape::standard(CursorKind kind, const Cursor& cursor) {
  const QSizeF size = cursor.size();
  const auto thumb = thumbnail(cursor);
  if (!thumb) return std::nullopt;
  return Standard{.kind = kind,
                  .aspect = size.width() / size.height(),
                  .hotspot = QPointF(cursor.hotspot.x() / size.width(), cursor.hotspot.y() / size.height()),
                  .thumbnail = *thumb};
}

std::optional<CursorKind> RecordingCursorShape::kindOf(const Cursor& cursor, std::span<const Standard> table) {
  if (auto named = kindNamed(cursor.name)) return named;
  const QSizeF size = cursor.size();
  const double w = size.width();
  const double h = size.height();
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  const auto thumb = thumbnail(cursor);
  if (!thumb || thumb->isEmpty()) return std::nullopt;
  const double aspect = w / h;
  const QPointF hot(cursor.hotspot.x() / w, cursor.hotspot.y() / h);

  std::optional<CursorKind> best;
  double bestDifference = 0;
  for (const Standard& entry : table) {
    if (std::abs(entry.aspect - aspect) > aspectTolerance * entry.aspect) continue;
    if (std::abs(entry.hotspot.x() - hot.x()) > hotspotTolerance) continue;
    if (std::abs(entry.hotspot.y() - hot.y()) > hotspotTolerance) continue;
    const qsizetype shared = std::min(thumb->size(), entry.thumbnail.size());
    std::uint64_t sum = 0;
    for (qsizetype i = 0; i < shared; ++i) {
      sum += std::uint64_t(std::abs(int(std::uint8_t(thumb->at(i))) - int(std::uint8_t(entry.thumbnail.at(i)))));
    }
    const double difference = double(sum) / (double(thumb->size()) * 255.0);
    if (difference < matchLimit && (!best || difference < bestDifference)) {
      best = entry.kind;
      bestDifference = difference;
    }
  }
  return best;
}

std::optional<CursorKind> RecordingCursorShape::kindOf(const Cursor& cursor) {
  if (auto named = kindNamed(cursor.name)) return named;  // the theme is read only when a name does not tell
  return kindOf(cursor, standards());
}

std::optional<RecordingCursorShape::Cursor> RecordingCursorShape::systemCursor(CursorKind kind) {
  for (const char* name : cursorNames(kind)) {
    if (auto cursor = RecordingCursorTheme::load(QString::fromLatin1(name))) return cursor;
  }
  return std::nullopt;
}

const std::vector<RecordingCursorShape::Standard>& RecordingCursorShape::standards() {
  static const std::vector<Standard> table = [] {
    std::vector<Standard> built;
    for (CursorKind kind : allCases<CursorKind>()) {
      const auto cursor = systemCursor(kind);
      if (!cursor) continue;
      if (auto entry = standard(kind, *cursor)) built.push_back(std::move(*entry));
    }
    return built;
  }();
  return table;
}

std::optional<RecordingCursorShape> RecordingCursorShape::capture(const Cursor& cursor) {
  const auto print = fingerprintOf(cursor);
  if (!print) return std::nullopt;
  const QSizeF size = cursor.size();
  // One image, so one representation: its pixels per point, kept between 2 and 4.
  const double represented = cursor.image.width() / std::max(1.0, size.width());
  const double scale = std::clamp(represented, 2.0, 4.0);
  const int width = int(std::round(size.width() * scale));  // half away from zero
  const int height = int(std::round(size.height() * scale));
  const auto drawn = bitmap(cursor.image, width, height);
  if (!drawn) return std::nullopt;
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !drawn->save(&buffer, "PNG")) return std::nullopt;
  return RecordingCursorShape{.kind = kindOf(cursor),
                              .size = size,
                              .hotspot = cursor.hotspot,
                              .png = std::move(png),
                              .fingerprint = *print};
}

}  // namespace pictavo
