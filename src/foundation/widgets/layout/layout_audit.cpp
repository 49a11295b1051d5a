#include "foundation/widgets/layout/layout_audit.h"

#include "foundation/theme/color_code.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsEffect>
#include <QImage>
#include <QTextDocument>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <numeric>
#include <unordered_map>

namespace pictavo {
namespace {

QString describe(const QWidget* view) {
  const QString name = view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                    : view->objectName();
  const QRect r = view->geometry();
  return QStringLiteral("%1 (%2,%3 %4x%5)").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool shownWithin(const QWidget* view, const QWidget* surface) {
  for (const QWidget* w = view; w && w != surface; w = w->parentWidget())
    if (w->isHidden()) return false;
  return true;
}

QRect boundsIn(const QWidget* view, const QWidget* surface) {
  return QRect(view->mapTo(surface, QPoint(0, 0)), view->size());
}

// The part of a view its ancestors leave visible, in its window's coordinates.
QRect visibleBoundsInWindow(const QWidget* view) {
  const QWidget* window = view->window();
  QRect bounds = boundsIn(view, window);
  for (const QWidget* w = view->parentWidget(); w && w != window; w = w->parentWidget()) bounds &= boundsIn(w, window);
  return bounds & window->rect();
}

bool isRichText(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The colour a text is drawn in, translucent colours included; none for views whose text is not checked
// (empty, marked up with colours of its own, or a standard control turned off, whose dim text is the desktop's
// way of saying so).
std::optional<QColor> textColour(const QWidget* view) {
  if (const auto* label = qobject_cast<const QLabel*>(view); label && isRichText(label)) return std::nullopt;
  if (const auto* label = qobject_cast<const Label*>(view)) {
    if (label->text().isEmpty() || (label->isSelectable() && label->hasSelectedText())) return std::nullopt;
    return label->color().resolve(effectiveAppearance(label));
  }
  if (!view->isEnabled()) return std::nullopt;
  if (const auto* field = qobject_cast<const QLineEdit*>(view)) {
    if (!field->text().isEmpty()) return field->palette().color(QPalette::Text);
    if (!field->placeholderText().isEmpty()) return field->palette().color(QPalette::PlaceholderText);
    return std::nullopt;
  }
  const bool standardText = view->metaObject() == &QLabel::staticMetaObject ||
                            qobject_cast<const QCheckBox*>(view) || qobject_cast<const QRadioButton*>(view);
  if (!standardText) return std::nullopt;
  const QString text = qobject_cast<const QLabel*>(view) ? static_cast<const QLabel*>(view)->text()
                                                         : static_cast<const QAbstractButton*>(view)->text();
  if (text.isEmpty()) return std::nullopt;
  return view->palette().color(view->foregroundRole());
}

// The colour most pixels of `area` have: the background a text is drawn on. Pixels close to the text's own
// colour are its glyphs, not the background, and nearby shades count together, so that a gradient or a glow
// behind a bold line is not outnumbered by the line's one colour. None where the picture is clear there (what
// shows through is the desktop's).
std::optional<QColor> commonColour(const QImage& picture, const QRect& area, const QColor& ink) {
  struct Bucket {
    int count = 0;
    long long red = 0, green = 0, blue = 0, alpha = 0;
  };
  std::unordered_map<QRgb, Bucket> buckets;
  const Bucket* best = nullptr;
  const auto nearInk = [&](QRgb pixel) {
    return std::abs(qRed(pixel) - ink.red()) < 24 && std::abs(qGreen(pixel) - ink.green()) < 24 &&
           std::abs(qBlue(pixel) - ink.blue()) < 24;
  };
  Bucket inked;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = line[x];
      if (qAlpha(pixel) >= 128 && nearInk(pixel)) {
        ++inked.count;
        inked.red += qRed(pixel);
        inked.green += qGreen(pixel);
        inked.blue += qBlue(pixel);
        continue;
      }
      Bucket& bucket = buckets[qRgba(qRed(pixel) >> 4, qGreen(pixel) >> 4, qBlue(pixel) >> 4, qAlpha(pixel) >> 4)];
      ++bucket.count;
      bucket.red += qRed(pixel);
      bucket.green += qGreen(pixel);
      bucket.blue += qBlue(pixel);
      bucket.alpha += qAlpha(pixel);
      if (!best || bucket.count > best->count) best = &bucket;
    }
  }
  // Most of the area in the text's colour: the background itself is that close to it.
  const int all = inked.count + int(std::accumulate(buckets.begin(), buckets.end(), 0LL,
                                                    [](long long sum, const auto& b) { return sum + b.second.count; }));
  if (all > 0 && inked.count * 10 > all * 7)
    return QColor(int(inked.red / inked.count), int(inked.green / inked.count), int(inked.blue / inked.count));
  if (!best || best->alpha / best->count < 128) return std::nullopt;
  return QColor(int(best->red / best->count), int(best->green / best->count), int(best->blue / best->count));
}

QColor over(const QColor& ink, const QColor& ground) {
  const double a = ink.alphaF();
  return QColor::fromRgbF(float(ink.redF() * a + ground.redF() * (1 - a)), float(ink.greenF() * a + ground.greenF() * (1 - a)),
                          float(ink.blueF() * a + ground.blueF() * (1 - a)));
}

// A button that paints its own title, in colours the audit can only read off the picture. One dimmed with its
// section (an opacity effect over it) says it is unavailable, as a turned-off control does.
bool paintsItsTitle(const QWidget* view) {
  const auto* button = qobject_cast<const QAbstractButton*>(view);
  if (!button || qobject_cast<const QCheckBox*>(view) || qobject_cast<const QRadioButton*>(view)) return false;
  for (const QWidget* w = view; w; w = w->parentWidget())
    if (w->graphicsEffect()) return false;
  return button->isEnabled() && !button->text().isEmpty();
}

}  // namespace

std::optional<double> paintedTextContrast(const QImage& picture, const QRect& area) {
  const QRect inside = area & picture.rect();
  if (inside.isEmpty()) return std::nullopt;
  const QImage pixels = picture.format() == QImage::Format_ARGB32 ? picture
                                                                   : picture.convertToFormat(QImage::Format_ARGB32);
  // Black counts as the ink to set aside; where most of the area is black, black is the ground.
  const std::optional<QColor> ground = commonColour(pixels, inside, QColor(Qt::black));
  if (!ground) return std::nullopt;
  double best = 1;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (qAlpha(line[x]) < 128) continue;
      best = std::max(best, ColorCode::contrastRatio(over(QColor::fromRgba(line[x]), *ground), *ground));
    }
  }
  return best;
}

QStringList contrastProblems(const QWidget* surface) {
  constexpr double readable = 4.5;
  QStringList problems;
  // The whole window, as a part of it draws on what its ancestors fill; drawn first, as some views settle their
  // colours as they draw.
  QWidget* window = surface->window();
  const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  if (picture.isNull()) return problems;
  for (QWidget* view : allSubviews(surface)) {
    if (!shownWithin(view, surface)) continue;
    const std::optional<QColor> ink = textColour(view);
    const bool painted = !ink && paintsItsTitle(view);
    // A clear colour hides text on purpose (a stepper showing only its arrows).
    if (!painted && (!ink || ink->alpha() == 0)) continue;
    const QRect bounds = visibleBoundsInWindow(view);
    if (bounds.isEmpty()) continue;
    const double scale = picture.devicePixelRatio();
    const QRect area =
        QRect((QPointF(bounds.topLeft()) * scale).toPoint(), (QSizeF(bounds.size()) * scale).toSize()) & picture.rect();
    if (painted) {
      // Only a button shown whole: a part cut off by a scrolled pane may hold no text at all.
      if (bounds != boundsIn(view, window)) continue;
      // Inside its outline, which may be fainter than any text on purpose.
      const int inset = int(std::ceil(2 * scale));
      const std::optional<double> ratio = paintedTextContrast(picture, area.adjusted(inset, inset, -inset, -inset));
      if (ratio && *ratio < readable)
        problems << QStringLiteral("%1 paints \"%2\" at a contrast of %3:1")
                        .arg(describe(view), view->property("text").toString().left(40))
                        .arg(*ratio, 0, 'f', 1);
      continue;
    }
    const std::optional<QColor> ground = commonColour(picture, area, *ink);
    if (!ground) continue;
    const QColor drawn = over(*ink, *ground);
    const double ratio = ColorCode::contrastRatio(drawn, *ground);
    if (ratio < readable)
      problems << QStringLiteral("%1 draws \"%2\" in %3 on %4, contrast %5:1")
                      .arg(describe(view), view->property("text").toString().left(40), drawn.name(), ground->name())
                      .arg(ratio, 0, 'f', 1);
  }
  return problems;
}

QStringList shownWindowsContrastProblems() {
  QStringList problems;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) problems << contrastProblems(window);
  return problems;
}

QStringList layoutProblems(const QWidget* surface, const QStringList& mayOverlap) {
  QStringList problems;
  QList<QWidget*> shown;
  for (QWidget* view : allSubviews(surface))
    if (shownWithin(view, surface) && !view->size().isEmpty()) shown.append(view);

  for (QWidget* view : allSubviews(surface)) {
    const auto* label = qobject_cast<const Label*>(view);
    if (!label || label->text().isEmpty() || !shownWithin(view, surface)) continue;
    const QFontMetrics metrics(label->font());
    if (label->contentsRect().width() < metrics.horizontalAdvance(label->text().left(1) + QStringLiteral("…"))) {
      problems << QStringLiteral("%1 shows none of \"%2\"").arg(describe(view), label->text());
      continue;
    }
    // Each drawn line must be one line: a painter breaks a line at a line break and draws the rest over the
    // lines below.
    const QStringList lines = label->visibleLines(label->contentsRect().width());
    const auto stacked = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
      return line.contains(u'\n') || line.contains(QChar::LineSeparator) || line.contains(QChar::ParagraphSeparator);
    });
    if (stacked != lines.end()) {
      problems << QStringLiteral("%1 draws lines over each other: \"%2\"").arg(describe(view), label->text());
      continue;
    }
    const int needed = label->heightForWidth(label->contentsRect().width());
    if (label->contentsRect().height() < needed)
      problems << QStringLiteral("%1 is %2 high, its lines need %3: \"%4\"")
                      .arg(describe(view))
                      .arg(label->contentsRect().height())
                      .arg(needed)
                      .arg(label->text());
  }

  for (qsizetype i = 0; i < shown.size(); ++i) {
    for (qsizetype j = i + 1; j < shown.size(); ++j) {
      const QWidget* a = shown[i];
      const QWidget* b = shown[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (mayOverlap.contains(a->objectName()) || mayOverlap.contains(b->objectName())) continue;
      const QRect overlap = boundsIn(a, surface).intersected(boundsIn(b, surface));
      if (!overlap.isEmpty()) problems << QStringLiteral("%1 overlaps %2").arg(describe(a), describe(b));
    }
  }
  return problems + contrastProblems(surface);
}

}  // namespace pictavo
