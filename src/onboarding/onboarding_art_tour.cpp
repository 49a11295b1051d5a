// The seven tour pictures, drawn in design units on their canvas.
#include "foundation/theme/theme.h"
#include "onboarding/onboarding_art.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {
namespace {

QColor whiteAt(double alpha) {
  QColor white(Qt::white);
  white.setAlphaF(float(alpha));
  return white;
}

}  // namespace

void OnboardingArtPainter::drawCapture() const {
  tintedBackdrop(Theme::accentSoft());
  const QRectF A(10, 9, canvas.width() - 20, canvas.height() - 18);
  windowCard(A, 5);
  for (int i = 0; i < 3; ++i) fillEllipse(QRectF(A.left() + 5 + 5 * i, A.top() + 4, 3, 3), color(Theme::separatorStrong()));
  textBars({A.left() + 6, A.top() + 12}, 7.5, 3, {36, 52, 28, 44}, color(Theme::separator()));
  gradientBlock(QRectF(A.right() - 38, A.top() + 11, 31, 26), 3, 35);
  const QRectF selection(A.left() + 28, A.top() + 9, 60, 29);
  selectionFrame(selection, {3, 2}, 4, 1.1);
  crosshair({selection.right() + 5, selection.bottom() + 2}, 3.5);
}

void OnboardingArtPainter::drawAnnotate() const {
  const QPainterPath backdrop = rounded(canvas, 10);
  const auto& colors = OnboardingArt::gradientColors();
  gradient(backdrop, colors[0], colors[1], -40);
  painter.setClipPath(backdrop, Qt::IntersectClip);
  const QRectF A(13, 12, canvas.width() - 26, canvas.height() - 24);
  shadowed(rounded(A, 4), Qt::white, 7, 2.5, 0.25);
  textBars({A.left() + 6, A.top() + 7}, 7, 2.5, {24, 34, 18, 28}, QColor(0xD7DAE0));
  const QColor red = color(Theme::hudDanger());
  stroke(rounded(QRectF(A.left() + 3.5, A.top() + 11.5, 39, 9), 2), red, 1.4);
  const QPointF start(A.right() + 5, A.bottom() + 3), tip(A.left() + 38, A.top() + 22);
  const double theta = std::atan2(tip.y() - start.y(), tip.x() - start.x());
  QPainterPath shaft;
  shaft.moveTo(start);
  shaft.lineTo(tip - 3.5 * QPointF(std::cos(theta), std::sin(theta)));
  QPen pen(red, 1.6);
  pen.setCapStyle(Qt::RoundCap);
  painter.strokePath(shaft, pen);
  QPainterPath head;
  head.moveTo(tip);
  head.lineTo(tip - 5 * QPointF(std::cos(theta - 0.45), std::sin(theta - 0.45)));
  head.lineTo(tip - 5 * QPointF(std::cos(theta + 0.45), std::sin(theta + 0.45)));
  head.closeSubpath();
  painter.fillPath(head, red);
}

void OnboardingArtPainter::drawText() const {
  tintedBackdrop(Theme::accentSoft());
  const QRectF A(11, 8, canvas.width() - 22, canvas.height() - 16);
  windowCard(A, 4);
  textBars({A.left() + 6, A.top() + 7}, 7.5, 3, {30, 40, 36, 20}, color(Theme::separator()));
  const QPainterPath selected = rounded(QRectF(A.left() + 3.5, A.top() + 12.5, 46, 14), 2.5);
  painter.fillPath(selected, color(Theme::accent(), 0.14));
  stroke(selected, color(Theme::accentAdaptive()), 1.1);
  const QColor ink = color(Theme::textPrimary());
  const QPointF O(A.right() - 17, A.bottom() - 16);
  for (const QPointF corner : {O, O + QPointF(7.44, 0), O + QPointF(0, 7.44)}) {
    const QRectF square(corner, QSizeF(4.56, 4.56));
    stroke(rounded(square.adjusted(0.5, 0.5, -0.5, -0.5), 0.8), ink, 1);
    painter.fillPath(rounded(square.adjusted(1.4592, 1.4592, -1.4592, -1.4592), 0.3), ink);
  }
  for (const QPointF module : {QPointF(7.44, 7.44), QPointF(9.84, 7.44), QPointF(7.44, 10.08), QPointF(10.08, 10.32),
                               QPointF(5.4, 5.4)})
    painter.fillPath(rounded(QRectF(O + module, QSizeF(1.68, 1.68)), 0.3), ink);
}

void OnboardingArtPainter::drawRecord() const {
  tintedBackdrop(Theme::dangerSoft());
  const QRectF A(8, 9, canvas.width() - 16, canvas.height() - 18);
  windowCard(A, 5);
  fillEllipse(QRectF(A.left() + 5, A.top() + 5, 4.5, 4.5), color(Theme::danger()));
  textBars({A.left() + 6, A.top() + 15}, 7.5, 3, {18, 24, 14}, color(Theme::separator()));
  const QRectF R(A.left() + 27, A.top() + 8, 27, 22);
  painter.fillPath(rounded(R, 3), color(Theme::accent(), 0.1));
  stroke(rounded(R, 3), color(Theme::accentAdaptive()), 1.4);
  const QPointF c(R.center().x() + 1, R.center().y());
  QPainterPath ring;
  ring.addEllipse(QRectF(c.x() - 5, c.y() - 5, 10, 10));
  stroke(ring, color(Theme::hudWarning()), 1.6);
  fillEllipse(QRectF(c.x() - 1.6, c.y() - 1.6, 3.2, 3.2), color(Theme::hudWarning()));
  textBar(A.left() + 5, A.bottom() - 8, A.width() - 10, 3, color(Theme::separator()));
  textBar(A.left() + 26, A.bottom() - 8, 15, 3, color(Theme::accentAdaptive()));
}

void OnboardingArtPainter::drawPin() const {
  tintedBackdrop(Theme::accentSoft());
  const QPainterPath back = rounded(QRectF(7, 17, 42, 34), 4);
  painter.fillPath(back, color(Theme::fillSecondary()));
  stroke(back, color(Theme::border()), 0.75);
  textBars({12, 23}, 6.5, 2.5, {22, 30, 16}, color(Theme::separator()));
  const QRectF K(25, 9, canvas.width() - 33, 31);
  windowCard(K, 4, 8, 3, 0.24);
  const QRectF I = K.adjusted(3, 3, -3, -3);
  gradientBlock(I, 2.5, 35);
  QPainterPath mountains;
  mountains.moveTo(I.left(), I.bottom());
  mountains.lineTo(I.left() + 0.38 * I.width(), I.top() + 0.45 * I.height());
  mountains.lineTo(I.left() + 0.62 * I.width(), I.top() + 0.72 * I.height());
  mountains.lineTo(I.left() + 0.78 * I.width(), I.top() + 0.55 * I.height());
  mountains.lineTo(I.right(), I.bottom());
  mountains.closeSubpath();
  painter.fillPath(mountains, whiteAt(0.45));
  fillEllipse(QRectF(I.right() - 9, I.top() + 3, 4.5, 4.5), whiteAt(0.85));
  symbol(QStringLiteral("pin.fill"), 9, Theme::FontWeight::bold, color(Theme::accentAdaptive()), {K.center().x(), K.top()});
}

void OnboardingArtPainter::drawHistory() const {
  tintedBackdrop(Theme::accentSoft());
  const QRectF F(8, 8, canvas.width() - 16, 13);
  painter.fillPath(rounded(F, 6.5), color(Theme::surface()));
  stroke(rounded(F, 6.5), color(Theme::border()), 0.75);
  symbol(QStringLiteral("magnifyingglass"), 6.5, Theme::FontWeight::semibold, color(Theme::textTertiary()),
         {F.left() + 7, F.center().y()});
  textBar(F.left() + 13, F.center().y() - 1.25, 22, 2.5, color(Theme::accentAdaptive()));
  for (int i = 0; i < 2; ++i) {
    const QRectF T(8 + 17 * i, 27, 14, canvas.height() - 35);
    painter.fillPath(rounded(T, 3), color(Theme::surface()));
    if (i == 0) stroke(rounded(T, 3), color(Theme::border()), 0.75);
    else stroke(rounded(T, 3), color(Theme::accentAdaptive()), 1.4);
    painter.fillPath(rounded(QRectF(T.left() + 3, T.top() + 1, T.width() - 6, T.height() - 10), 1.5),
                     i == 0 ? color(Theme::success(), 0.25) : color(Theme::accent(), 0.2));
    textBar(T.left() + 3, T.bottom() - 6, 0.6 * T.width(), 2, color(Theme::separator()));
  }
  const QRectF M(35, 26, canvas.width() - 41, 31);
  windowCard(M, 4, 6, 2, 0.2);
  const QString symbols[] = {QStringLiteral("link"), QStringLiteral("square.and.arrow.up")};
  for (int r = 0; r < 2; ++r) {
    const QRectF row(M.left() + 2.5, M.top() + 2.5 + 13 * r, M.width() - 5, 13);
    if (r == 0) painter.fillPath(rounded(row, 2.5), color(Theme::accent(), 0.14));
    const QColor mark = r == 0 ? color(Theme::accentAdaptive()) : color(Theme::textTertiary());
    symbol(symbols[r], 6.5, Theme::FontWeight::semibold, mark, {row.left() + 6, row.center().y()});
    textBar(row.left() + 12, row.center().y() - 1.25, row.width() - 16, 2.5,
            r == 0 ? color(Theme::accentAdaptive()) : color(Theme::separator()));
  }
}

void OnboardingArtPainter::drawPhone() const {
  tintedBackdrop(Theme::accentSoft());
  const QRectF B(12, 7, 25, canvas.height() - 14);
  shadowed(rounded(B, 6), QColor(0x2A2E36), 5, 2, 0.22);
  gradientBlock(B.adjusted(2.2, 2.2, -2.2, -2.2), 4, -70);
  painter.fillPath(rounded(QRectF(B.center().x() - 4, B.top() + 4, 8, 1.6), 0.8), whiteAt(0.5));
  const QRectF A(45, 15, canvas.width() - 52, 34);
  windowCard(A, 4);
  gradientBlock(QRectF(A.center().x() - 5, A.top() + 4, 10, A.height() - 8), 2, -70);
  fillEllipse(QRectF(A.right() - 6, A.top() + 3, 3.5, 3.5), color(Theme::danger()));
  QPen link(color(Theme::accentAdaptive()), 1);
  link.setDashPattern({2, 2});
  QPainterPath line;
  line.moveTo(B.right() + 2, B.center().y());
  line.lineTo(A.left() - 2, B.center().y());
  painter.strokePath(line, link);
}

}  // namespace pictavo
