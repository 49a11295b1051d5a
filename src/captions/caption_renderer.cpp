#include "captions/caption_renderer.h"

#include "annotate/soft_shadow.h"
#include "captions/caption_text.h"
#include "media/scene/video_time_map.h"

#include <QColorSpace>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

namespace pictavo {

namespace {

constexpr double adjacentGap = 0.05;
constexpr double invisibleAlpha = 0.004;
constexpr double smallestRect = 8;
constexpr double smallestShrink = 0.6;
constexpr double unspokenAlpha = 0.62;

struct Palette {
  QColor fill, border, shadow, text;
};

Palette palette(CaptionStyle::Appearance appearance) {
  if (appearance == CaptionStyle::Appearance::light)
    return {QColor::fromRgbF(1, 1, 1, 0.92f), QColor::fromRgbF(0, 0, 0, 0.08f), QColor::fromRgbF(0, 0, 0, 0.25f),
            QColor::fromRgbF(0.07f, 0.07f, 0.08f, 1)};
  return {QColor::fromRgbF(0.06f, 0.06f, 0.07f, 0.82f), QColor::fromRgbF(1, 1, 1, 0.14f),
          QColor::fromRgbF(0, 0, 0, 0.35f), QColor::fromRgbF(1, 1, 1, 1)};
}

double easeOut(double p) { return p <= 0 ? 0 : p >= 1 ? 1 : 1 - std::pow(1 - p, 3); }

// Point sizes equal pixels on a 72-dpi device: fractional font sizes without a pixel-size rounding.
QImage metricsDevice() {
  QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  device.setDotsPerMeterX(2835);
  device.setDotsPerMeterY(2835);
  return device;
}

QFont captionFont(double size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (font.family().isEmpty()) font.setFamily(QStringLiteral("Helvetica"));
  font.setWeight(QFont::DemiBold);
  font.setPointSizeF(size);
  return font;
}

// One row typeset as one line, the part from `unspokenFrom` dimmed.
std::unique_ptr<QTextLayout> typesetRow(const QString& text, const QFont& font, QColor color, int unspokenFrom,
                                        QPaintDevice* device) {
  auto layout = std::make_unique<QTextLayout>(text, font, device);
  QTextCharFormat spoken;
  spoken.setForeground(color);
  QList<QTextLayout::FormatRange> formats{{0, int(text.size()), spoken}};
  // A row cut short ends in "…", which is drawn in the full colour: it marks the cut, not a word yet to be said.
  const int dimmedEnd = text.endsWith(u'…') ? int(text.size()) - 1 : int(text.size());
  if (unspokenFrom >= 0 && unspokenFrom < dimmedEnd) {
    formats[0].length = unspokenFrom;
    QTextCharFormat dim;
    QColor faded = color;
    faded.setAlphaF(float(color.alphaF() * unspokenAlpha));
    dim.setForeground(faded);
    formats.push_back({unspokenFrom, dimmedEnd - unspokenFrom, dim});
    if (dimmedEnd < text.size()) formats.push_back({dimmedEnd, int(text.size()) - dimmedEnd, spoken});
  }
  layout->setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->beginLayout();
  layout->createLine();
  layout->endLayout();
  return layout;
}

double rowWidth(const QString& text, const QFont& font, QPaintDevice* device) {
  return typesetRow(text, font, Qt::white, -1, device)->lineAt(0).naturalTextWidth();
}

}  // namespace

// The picture of the last pill drawn, opaque, without its place on the canvas: a line keeps its pill for many
// frames, and the blurred shadow and large glyphs (Qt caches no glyph above 64 pixels) are most of a frame's cost.
struct CaptionRenderer::PillCache {
  struct Key {
    QSizeF pill;
    double cornerRadius = 0, fontSize = 0;
    CaptionStyle::Appearance appearance = CaptionStyle::Appearance::dark;
    std::vector<std::tuple<QString, int, QPointF>> rows;  // text, dimmed from, baseline from the picture's corner
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    QImage picture;
  };
  std::mutex mutex;
  Entry base;  // shadow, fill and border: kept while the pill keeps its size
  Entry full;  // with the rows: kept until the spoken words move on

  static QImage get(std::mutex& mutex, Entry& entry, const Key& wanted, const std::function<QImage()>& make) {
    {
      std::lock_guard lock(mutex);
      if (!entry.picture.isNull() && entry.key == wanted) return entry.picture;
    }
    QImage made = make();
    std::lock_guard lock(mutex);
    entry = {wanted, made};
    return made;
  }
};

namespace {

using PillCache = CaptionRenderer::PillCache;

// Draws a layout made in y-up coordinates into a painter whose y points down: y-down = flipY − y-up.
void drawLayout(QPainter& painter, const CaptionRenderer::Layout& layout, CaptionStyle::Appearance appearance,
                double flipY, PillCache& pictures) {
  const double f = layout.fontSize;
  const double margin = std::ceil(0.7 * f + 2);
  // The pill at its place in the picture, y down.
  const QRectF pill(margin, margin, layout.pill.width(), layout.pill.height());
  const QPointF corner(layout.pill.x() - margin, flipY - layout.pill.y() - layout.pill.height() - margin);
  PillCache::Key key{layout.pill.size(), layout.cornerRadius, f, appearance, {}};
  for (const CaptionRenderer::Row& row : layout.rows)
    key.rows.emplace_back(row.text, row.unspokenFrom, QPointF(row.origin.x(), flipY - row.origin.y()) - corner);
  const Palette colors = palette(appearance);
  const QImage picture = PillCache::get(pictures.mutex, pictures.full, key, [&] {
    CaptionRenderer::PillCache::Key shape = key;
    shape.rows.clear();
    QImage made = PillCache::get(pictures.mutex, pictures.base, shape, [&] {
      QImage base(pill.adjusted(-margin, -margin, margin, margin).toAlignedRect().size(),
                  QImage::Format_ARGB32_Premultiplied);
      base.fill(Qt::transparent);
      QPainter p(&base);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath outline;
      outline.addRoundedRect(pill, layout.cornerRadius, layout.cornerRadius);
      drawSoftShadow(p, outline, colors.shadow, 0.08 * f, 0.5 * f);
      p.fillPath(outline, colors.fill);
      const double w = std::max(0.03 * f, 1.0);
      const double inner = std::max(layout.cornerRadius - w / 2, 0.0);
      p.setPen(QPen(colors.border, w));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(pill.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner, inner);
      return base;
    });
    made.detach();
    made.setDotsPerMeterX(2835);
    made.setDotsPerMeterY(2835);
    QImage device = metricsDevice();
    QPainter p(&made);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = captionFont(f);
    for (const auto& [text, unspokenFrom, baseline] : key.rows) {
      const auto typeset = typesetRow(text, font, colors.text, unspokenFrom, &device);
      typeset->draw(&p, baseline - QPointF(0, typeset->lineAt(0).ascent()));
    }
    return made;
  });
  // Pill, shadow and text fade as one.
  painter.save();
  painter.setOpacity(painter.opacity() * layout.alpha);
  painter.drawImage(corner, picture);
  painter.restore();
}

}  // namespace

CaptionRenderer::CaptionRenderer(const RecordingCaptions& captions, const VideoTimeMap* timeMap)
    : words_(captions.words), pictures_(std::make_shared<PillCache>()) {
  for (const CaptionLine& line : captions.lines)
    if (!timeMap || CaptionText::keeps(line, *timeMap)) lines_.push_back(line);
}

std::optional<CaptionRenderer::SpokenPosition> CaptionRenderer::unspokenStart(const CaptionLine& line,
                                                                              double time) const {
  if (!line.words || line.words->lower < 0 || std::size_t(line.words->upper) > words_.size()) return std::nullopt;
  int k = line.words->lower;
  while (k < line.words->upper && words_[std::size_t(k)].start <= time) ++k;
  if (k == line.words->upper) return std::nullopt;
  int row = 0;
  qsizetype from = 0;
  for (int w = line.words->lower; w <= k; ++w) {
    const QString& text = words_[std::size_t(w)].text;
    qsizetype found = row < line.rows.size() ? line.rows[row].indexOf(text, from) : -1;
    if (found < 0) {
      if (row + 1 >= line.rows.size()) return std::nullopt;
      found = line.rows[++row].indexOf(text, 0);
      if (found < 0) return std::nullopt;
    }
    if (w == k) return SpokenPosition{row, int(found)};
    from = found + text.size();
  }
  return std::nullopt;
}

std::optional<CaptionRenderer::Layout> CaptionRenderer::layout(double t, QRectF rect, const CaptionStyle& style) const {
  if (rect.width() < smallestRect || rect.height() < smallestRect || !std::isfinite(t)) return std::nullopt;
  const auto index = captionLineIndex(lines_, t);
  if (!index) return std::nullopt;
  const std::size_t i = std::size_t(*index);
  const CaptionLine& line = lines_[i];
  const double s = line.start, e = line.end;
  const double q = std::min(0.25 * (e - s), maxFade);
  const bool fadesIn = q > 0 && !(i > 0 && s - lines_[i - 1].end < adjacentGap);
  const bool fadesOut = q > 0 && !(i + 1 < lines_.size() && lines_[i + 1].start - e < adjacentGap);
  const double pIn = fadesIn ? std::min((t - s) / q, 1.0) : 1;
  const double pOut = fadesOut ? std::min((e - t) / q, 1.0) : 1;
  const double p = std::min(pIn, pOut);
  if (p <= 0) return std::nullopt;
  const double alpha = p >= 1 ? 1 : easeOut(p);
  if (alpha <= invisibleAlpha) return std::nullopt;

  const double m = std::min(rect.width(), rect.height());
  double f = std::clamp(style.size, CaptionStyle::minimumSize, CaptionStyle::maximumSize) * m;
  const auto spoken = style.highlightsWords ? unspokenStart(line, t) : std::nullopt;
  std::vector<Row> rows;
  for (int r = 0; r < std::min(int(line.rows.size()), CaptionText::mostRows); ++r)
    rows.push_back({line.rows[r], !spoken || r < spoken->row ? -1 : r == spoken->row ? spoken->offset : 0});

  QImage device = metricsDevice();
  const auto measure = [&](double size) {
    const QFont font = captionFont(size);
    double widest = 0;
    for (Row& row : rows) widest = std::max(widest, row.width = rowWidth(row.text, font, &device));
    return widest;
  };
  double widest = measure(f);
  if (const double budget = 0.9 * rect.width() - 1.6 * f; widest > budget && widest > 0) {
    f *= std::max(budget / widest, smallestShrink);
    widest = measure(f);
  }
  const QFont font = captionFont(f);
  const QFontMetricsF metrics(font, &device);
  const double budget = 0.9 * rect.width() - 1.6 * f;
  widest = 0;
  for (Row& row : rows) {
    if (row.width > budget) {
      const QString cut = metrics.elidedText(row.text, Qt::ElideRight, std::max(budget, 0.0));
      if (!cut.isEmpty() && cut != row.text) {
        // The mark itself is drawn in the full colour.
        if (row.unspokenFrom >= cut.size() - 1) row.unspokenFrom = -1;
        row.text = cut;
        row.width = rowWidth(cut, font, &device);
      }
    }
    widest = std::max(widest, row.width);
  }
  const double ascent = metrics.ascent(), descent = metrics.descent();
  const double lineHeight = std::round((ascent + descent) * 1.18);
  const double v = 0.42 * f;
  const QSizeF pillSize(std::ceil(widest + 1.6 * f), std::ceil(2 * v + double(rows.size()) * lineHeight));
  const double rise = (1 - easeOut(pIn)) * 0.3 * f;
  const double d = std::clamp(style.bottom, 0.0, 0.4) * m;
  const double y = style.position == CaptionStyle::Position::top ? rect.y() + rect.height() - d - pillSize.height()
                                                                 : rect.y() + d;
  const double x = rect.center().x() - pillSize.width() / 2;
  const QRectF pill(QPointF(std::round(x), std::round(y - rise)), pillSize);
  const double inset = (lineHeight - ascent - descent) / 2;
  for (std::size_t r = 0; r < rows.size(); ++r)
    rows[r].origin = QPointF(std::round(pill.center().x() - rows[r].width / 2),
                             std::round(pill.y() + pill.height() - v - double(r) * lineHeight - inset - ascent));
  return Layout{pill, std::min(2 * v + lineHeight, pill.height()) / 2, f, std::move(rows), alpha, *index};
}

void CaptionRenderer::draw(double time, QRectF rect, QPainter& painter, const CaptionStyle& style) const {
  const auto laid = layout(time, QRectF(rect.x(), 0, rect.width(), rect.height()), style);
  if (laid) drawLayout(painter, *laid, style.appearance, rect.y() + rect.height(), *pictures_);
}

std::optional<std::pair<QImage, QRectF>> CaptionRenderer::image(double sourceTime, QSizeF canvas,
                                                                const CaptionStyle& style) const {
  const auto laid = layout(sourceTime, QRectF(QPointF(0, 0), canvas), style);
  if (!laid) return std::nullopt;
  const double margin = std::ceil(0.7 * laid->fontSize + 2);
  const QRectF grown = laid->pill.adjusted(-margin, -margin, margin, margin);
  const QRectF outward(QPointF(std::floor(grown.left()), std::floor(grown.top())),
                       QPointF(std::ceil(grown.right()), std::ceil(grown.bottom())));
  const QRectF area = outward.intersected(QRectF(QPointF(0, 0), canvas));
  if (area.width() < 1 || area.height() < 1) return std::nullopt;
  QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.setColorSpace(QColorSpace::SRgb);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(-area.x(), 0);
  drawLayout(painter, *laid, style.appearance, area.y() + area.height(), *pictures_);
  painter.end();
  return std::pair{std::move(image), area};
}

}  // namespace pictavo
