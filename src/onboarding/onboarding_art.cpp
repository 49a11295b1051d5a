#include "onboarding/onboarding_art.h"

#include "annotate/soft_shadow.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictavo {

OnboardingArt::OnboardingArt(Kind kind, std::optional<double> width, double height, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  if (width) setFixedWidth(int(std::lround(*width)));
  setFixedHeight(int(std::lround(height)));
  setSizePolicy(width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

const std::vector<QColor>& OnboardingArt::gradientColors() {
  static const std::vector<QColor> colors{QColor(0x5B8CFF), QColor(0x9277FF)};
  return colors;
}

OnboardingArt::Fit OnboardingArt::fit(QSizeF view, double designWidth) {
  const double s = std::min(view.width() / designWidth, view.height() / 64);
  return {s, (view.width() - designWidth * s) / 2, (view.height() - 64 * s) / 2};
}

void OnboardingArt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QSizeF(size()));
}

void OnboardingArt::paint(QPainter& painter, QSizeF size) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  OnboardingArtPainter art{painter, appearance, {}};
  switch (kind_) {
    case Kind::welcome: art.drawWelcome(size); break;
    case Kind::menuBar: art.drawMenuBar(size); break;
    default: {
      const double designWidth = kind_ == Kind::capture ? 136 : 76;
      const Fit f = fit(size, designWidth);
      painter.translate(f.tx, f.ty);
      painter.scale(f.scale, f.scale);
      canvas_ = QRectF(0, 0, designWidth, 64);
      art.canvas = canvas_;
      switch (kind_) {
        case Kind::capture: art.drawCapture(); break;
        case Kind::annotate: art.drawAnnotate(); break;
        case Kind::text: art.drawText(); break;
        case Kind::record: art.drawRecord(); break;
        case Kind::pin: art.drawPin(); break;
        case Kind::history: art.drawHistory(); break;
        case Kind::phone: art.drawPhone(); break;
        default: break;
      }
    }
  }
  painter.restore();
}

QColor OnboardingArtPainter::color(const ThemeColor& themeColor, std::optional<double> alpha) const {
  QColor resolved = themeColor.resolve(appearance);
  if (alpha) resolved.setAlphaF(float(*alpha));
  return resolved;
}

QPainterPath OnboardingArtPainter::rounded(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

void OnboardingArtPainter::gradient(const QPainterPath& path, const QColor& start, const QColor& end,
                                    double angle) const {
  const QRectF box = path.boundingRect();
  const double radians = angle * std::numbers::pi / 180;
  const QPointF direction(std::cos(radians), std::sin(radians));
  // The gradient line spans the projections of the box's corners on the direction.
  const double half = (std::abs(box.width() * direction.x()) + std::abs(box.height() * direction.y())) / 2;
  QLinearGradient linear(box.center() - direction * half, box.center() + direction * half);
  linear.setColorAt(0, start);
  linear.setColorAt(1, end);
  painter.fillPath(path, linear);
}

void OnboardingArtPainter::gradientBlock(const QRectF& rect, double radius, double angle) const {
  const auto& colors = OnboardingArt::gradientColors();
  gradient(rounded(rect, radius), colors[0], colors[1], angle);
}

void OnboardingArtPainter::tintedBackdrop(const ThemeColor& tint) const {
  const QColor start = color(tint);
  const QColor surface = color(Theme::surface());
  const auto mix = [](double a, double b) { return 0.45 * a + 0.55 * b; };
  const QColor end = QColor::fromRgbF(float(mix(start.redF(), surface.redF())), float(mix(start.greenF(), surface.greenF())),
                                      float(mix(start.blueF(), surface.blueF())), float(mix(start.alphaF(), surface.alphaF())));
  const QPainterPath path = rounded(canvas, 10);
  gradient(path, start, end, 90);
  painter.setClipPath(path, Qt::IntersectClip);
}

void OnboardingArtPainter::shadowed(const QPainterPath& path, const QColor& fill, double blur, double drop,
                                    double alpha) const {
  QColor shade(Qt::black);
  shade.setAlphaF(float(alpha));
  drawSoftShadow(painter, path, shade, drop, blur);
  painter.fillPath(path, fill);
}

void OnboardingArtPainter::windowCard(const QRectF& rect, double radius, double blur, double drop,
                                      double alpha) const {
  shadowed(rounded(rect, radius), color(Theme::surface()), blur, drop, alpha);
  stroke(rounded(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius), color(Theme::border()), 0.75);
}

void OnboardingArtPainter::textBar(double x, double y, double width, double height, const QColor& fill) const {
  painter.fillPath(rounded(QRectF(x, y, width, height), height / 2), fill);
}

void OnboardingArtPainter::textBars(QPointF first, double pitch, double height, std::initializer_list<double> widths,
                                    const QColor& fill) const {
  double y = first.y();
  for (double width : widths) {
    textBar(first.x(), y, width, height, fill);
    y += pitch;
  }
}

void OnboardingArtPainter::symbol(const QString& name, double pointSize, double weight, const QColor& tint,
                                  QPointF centre) const {
  const auto image = symbolImage(name, pointSize, weight);
  if (!image) return;
  const QSizeF size = image->size();
  image->draw(painter, centre - QPointF(size.width() / 2, size.height() / 2), tint);
}

void OnboardingArtPainter::selectionFrame(const QRectF& rect, const std::vector<double>& dash, double handleSize,
                                          double lineWidth) const {
  const QPainterPath frame = rounded(rect, 1);
  painter.fillPath(frame, color(Theme::accent(), 0.1));
  QPen pen(color(Theme::accentAdaptive()), lineWidth);
  if (!dash.empty()) {
    // Qt measures dashes in line widths.
    QList<qreal> pattern;
    for (double length : dash) pattern.append(length / lineWidth);
    pen.setDashPattern(pattern);
  }
  painter.strokePath(frame, pen);
  const QPointF handles[] = {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight(),
                             {rect.center().x(), rect.top()}, {rect.center().x(), rect.bottom()},
                             {rect.left(), rect.center().y()}, {rect.right(), rect.center().y()}};
  const int count = handleSize > 4 ? 8 : 4;
  for (int i = 0; i < count; ++i) {
    const QPainterPath handle =
        rounded(QRectF(handles[i] - QPointF(handleSize / 2, handleSize / 2), QSizeF(handleSize, handleSize)), 1);
    painter.fillPath(handle, color(Theme::surface()));
    stroke(handle, color(Theme::accentAdaptive()), 1);
  }
}

void OnboardingArtPainter::crosshair(QPointF c, double arm) const {
  QPainterPath path;
  path.moveTo(c.x() - arm, c.y());
  path.lineTo(c.x() + arm, c.y());
  path.moveTo(c.x(), c.y() - arm);
  path.lineTo(c.x(), c.y() + arm);
  stroke(path, color(Theme::textPrimary()), 1.2);
}

void OnboardingArtPainter::fillEllipse(const QRectF& rect, const QColor& fill) const {
  QPainterPath path;
  path.addEllipse(rect);
  painter.fillPath(path, fill);
}

void OnboardingArtPainter::stroke(const QPainterPath& path, const QColor& line, double width) const {
  painter.strokePath(path, QPen(line, width));
}

}  // namespace pictavo
