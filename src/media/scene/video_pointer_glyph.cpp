#include "media/scene/video_pointer_glyph.h"

#include "annotate/gaussian_blur.h"
#include "foundation/image/pixel_budget.h"
#include "foundation/theme/color_code.h"
#include "media/scene/video_overlay_styles.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <mutex>

namespace pictavo {

namespace {

constexpr double glyphScale = 4;  // bitmap pixels per drawing point
const QColor glyphInk = QColor::fromRgbF(0.08f, 0.08f, 0.08f);

enum class GlyphStyle { filled, stroked, hand };

struct GlyphRecipe {
  QSize bitmap;
  QPointF hotSpot;
  GlyphStyle style;
  QPainterPath path;
  QPainterPath fingers;
};

QPainterPath polygonPath(std::initializer_list<QPointF> points, bool swap = false) {
  QPainterPath path;
  bool first = true;
  for (QPointF p : points) {
    if (swap) p = QPointF(p.y(), p.x());
    if (first) path.moveTo(p); else path.lineTo(p);
    first = false;
  }
  path.closeSubpath();
  return path;
}

QPainterPath iBeamPath(bool swap) {
  auto at = [swap](double x, double y) { return swap ? QPointF(y, x) : QPointF(x, y); };
  QPainterPath path;
  path.moveTo(at(2.5, 2.5));
  path.quadTo(at(5.2, 2.5), at(6, 4.1));
  path.quadTo(at(6.8, 2.5), at(9.5, 2.5));
  path.moveTo(at(2.5, 19.5));
  path.quadTo(at(5.2, 19.5), at(6, 17.9));
  path.quadTo(at(6.8, 19.5), at(9.5, 19.5));
  path.moveTo(at(6, 4.1));
  path.lineTo(at(6, 17.9));
  path.moveTo(at(3.8, 11));
  path.lineTo(at(8.2, 11));
  return path;
}

struct HandSpec {
  QRectF fingers[4];
  double fingerRadii[4];
  QRectF palm;
  double thumbLength;
  QPointF thumbAt;
  double thumbAngle;
  QLineF lines[3];
};

void handPaths(const HandSpec& hand, QPainterPath& body, QPainterPath& lines) {
  body.setFillRule(Qt::WindingFill);
  for (int i = 0; i < 4; ++i) body.addRoundedRect(hand.fingers[i], hand.fingerRadii[i], hand.fingerRadii[i]);
  body.addRoundedRect(hand.palm, 3.2, 3.2);
  QPainterPath thumb;
  thumb.addRoundedRect(QRectF(0, -1.5, hand.thumbLength, 3), 1.5, 1.5);
  QTransform turn;
  turn.translate(hand.thumbAt.x(), hand.thumbAt.y());
  turn.rotateRadians(hand.thumbAngle);
  body.addPath(turn.map(thumb));
  for (const QLineF& line : hand.lines) {
    lines.moveTo(line.p1());
    lines.lineTo(line.p2());
  }
}

std::optional<GlyphRecipe> recipe(const QString& kind) {
  const auto resizePolygon = [](bool swap) {
    return polygonPath({{1.5, 7}, {6.5, 2}, {6.5, 5.2}, {17.5, 5.2}, {17.5, 2}, {22.5, 7}, {17.5, 12}, {17.5, 8.8},
                        {6.5, 8.8}, {6.5, 12}},
                       swap);
  };
  if (kind == u"arrow")
    return GlyphRecipe{{72, 96}, {6, 6}, GlyphStyle::filled,
                       polygonPath({{1.5, 1.5}, {1.5, 18.5}, {5.6, 14.6}, {8.4, 21}, {11, 19.9}, {8.3, 13.6},
                                    {13.8, 13.6}}), {}};
  if (kind == u"iBeam") return GlyphRecipe{{48, 88}, {24, 44}, GlyphStyle::stroked, iBeamPath(false), {}};
  if (kind == u"iBeamVertical") return GlyphRecipe{{88, 48}, {44, 24}, GlyphStyle::stroked, iBeamPath(true), {}};
  if (kind == u"crosshair") {
    QPainterPath path;
    for (const QLineF& line : {QLineF(11, 2, 11, 8.5), QLineF(11, 13.5, 11, 20), QLineF(2, 11, 8.5, 11),
                               QLineF(13.5, 11, 20, 11)}) {
      path.moveTo(line.p1());
      path.lineTo(line.p2());
    }
    return GlyphRecipe{{88, 88}, {44, 44}, GlyphStyle::stroked, path, {}};
  }
  if (kind == u"resizeLeftRight" || kind == u"resizeLeft" || kind == u"resizeRight")
    return GlyphRecipe{{96, 56}, {48, 28}, GlyphStyle::filled, resizePolygon(false), {}};
  if (kind == u"resizeUpDown" || kind == u"resizeUp" || kind == u"resizeDown")
    return GlyphRecipe{{56, 96}, {28, 48}, GlyphStyle::filled, resizePolygon(true), {}};
  const HandSpec* hand = nullptr;
  QSize bitmap;
  QPointF hot;
  static const HandSpec pointing{{{5.5, 1, 3, 11.5}, {8.5, 6.2, 3, 6.3}, {11.5, 7, 3, 6}, {14.5, 8.4, 2.6, 5.1}},
                                 {1.5, 1.5, 1.5, 1.3}, {5.5, 10, 11.6, 11}, std::hypot(3.8, 5), {2.6, 11.6},
                                 0.9209258773829492,
                                 {{8.5, 7.4, 8.5, 11.4}, {11.5, 8.2, 11.5, 11.4}, {14.5, 9.6, 14.5, 11.4}}};
  static const HandSpec open{{{5, 3.2, 3, 8.8}, {8, 1.8, 3, 10.2}, {11, 2.4, 3, 9.6}, {14, 4.6, 2.6, 7.9}},
                             {1.5, 1.5, 1.5, 1.3}, {5, 10, 11.6, 10.5}, std::hypot(3.8, 5.8), {2, 9.6},
                             0.9907935525872158,
                             {{8, 4.4, 8, 11.4}, {11, 3.6, 11, 11.4}, {14, 5.8, 14, 11.4}}};
  static const HandSpec closed{{{5, 6.6, 3, 4.9}, {8, 6, 3, 5.5}, {11, 6.4, 3, 5.1}, {14, 7.6, 2.6, 4.4}},
                               {1.5, 1.5, 1.5, 1.3}, {5, 9.5, 11.6, 9}, std::hypot(2.8, 3.2), {3, 11.4},
                               0.851966327173272,
                               {{8, 7.8, 8, 10.9}, {11, 7.6, 11, 10.9}, {14, 8.8, 14, 10.9}}};
  if (kind == u"pointingHand") hand = &pointing, bitmap = {76, 92}, hot = {28, 6.4};
  else if (kind == u"openHand") hand = &open, bitmap = {80, 88}, hot = {42, 44};
  else if (kind == u"closedHand") hand = &closed, bitmap = {80, 80}, hot = {42, 44};
  if (!hand) return std::nullopt;
  GlyphRecipe made{bitmap, hot, GlyphStyle::hand, {}, {}};
  handPaths(*hand, made.path, made.fingers);
  return made;
}

// The glyph's white outline cast as a soft shadow; its offset and blur are bitmap pixels, not points.
void drawGlyphShadow(QImage& bitmap, const GlyphRecipe& glyph) {
  QImage shadow(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    QPainter p(&shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, 2);
    p.scale(glyphScale, glyphScale);
    const QColor black(0, 0, 0);
    const bool stroked = glyph.style == GlyphStyle::stroked;
    p.setPen(QPen(black, stroked ? 3.6 : 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(stroked ? Qt::NoBrush : QBrush(black));
    p.drawPath(glyph.path);
  }
  GaussianBlur::apply(shadow, 2.5);
  QPainter p(&bitmap);
  p.setOpacity(0.35);
  p.drawImage(0, 0, shadow);
}

VideoPointerGlyph drawGlyph(const GlyphRecipe& glyph) {
  QImage bitmap(glyph.bitmap, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  drawGlyphShadow(bitmap, glyph);
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(glyphScale, glyphScale);
  if (glyph.style == GlyphStyle::stroked) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(glyph.path);
    p.setPen(QPen(glyphInk, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(glyph.path);
  } else {
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(glyph.path);
    p.setPen(Qt::NoPen);
    p.setBrush(glyphInk);
    p.drawPath(glyph.path);
    if (glyph.style == GlyphStyle::hand) {
      QColor line(255, 255, 255);
      line.setAlphaF(0.55f);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(line, 0.5, Qt::SolidLine, Qt::RoundCap));
      p.drawPath(glyph.fingers);
    }
  }
  return {bitmap, glyph.hotSpot, VideoPointerGlyph::builtInPixelsPerPoint};
}

}  // namespace

const VideoPointerGlyph* VideoPointerGlyph::builtIn(const QString& kind) {
  static std::mutex lock;
  static std::map<QString, std::optional<VideoPointerGlyph>> made;
  std::lock_guard guard(lock);
  auto found = made.find(kind);
  if (found == made.end()) {
    const auto glyph = recipe(kind);
    found = made.emplace(kind, glyph ? std::optional(drawGlyph(*glyph)) : std::nullopt).first;
  }
  return found->second ? &*found->second : nullptr;
}

std::optional<VideoPointerGlyph> VideoPointerGlyph::recorded(const QByteArray& png, double pointWidth,
                                                             QPointF hotSpotPoints) {
  if (!(pointWidth > 0) || png.isEmpty()) return std::nullopt;
  QBuffer buffer;
  buffer.setData(png);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  const QSize size = reader.size();
  // The header says how large the picture is: a forged one never reaches the decoder.
  if (!size.isValid() || size.width() > largestRecordedSide || size.height() > largestRecordedSide) return std::nullopt;
  const QImage image = PixelBudget::read(reader);
  if (image.isNull() || image.width() <= 0 || image.size() != size) return std::nullopt;
  const double k = image.width() / pointWidth;
  return VideoPointerGlyph{image.convertToFormat(QImage::Format_ARGB32_Premultiplied), hotSpotPoints * k, k};
}

namespace VideoClickGlyph {

std::optional<QImage> make(const QString& color) {
  auto ink = ColorCode::parse(color);
  if (!ink) ink = ColorCode::parse(VideoClickStyle::defaultColor);
  if (!ink) return std::nullopt;
  QImage ring(256, 256, QImage::Format_ARGB32_Premultiplied);
  ring.fill(Qt::transparent);
  QPainter p(&ring);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = *ink;
  fill.setAlphaF(0.18f);
  p.setBrush(fill);
  p.setPen(QPen(*ink, 12));
  p.drawEllipse(QRectF(16, 16, 224, 224));
  return ring;
}

}  // namespace VideoClickGlyph

}  // namespace pictavo
