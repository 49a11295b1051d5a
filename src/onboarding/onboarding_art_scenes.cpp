// The two pictures drawn in the view's own points: the welcome hero and the menu bar.
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "onboarding/onboarding_art.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

void OnboardingArtPainter::drawWelcome(QSizeF size) const {
  const double W = size.width(), H = size.height();
  const QRectF P(0.5, 0.5, W - 1, H - 1);
  const QRectF A(34, 30, 300, H - 52);
  const QRectF S(A.left() + 74, A.top() + 70, 126, A.height() - 78);
  const QRectF Q(W - 178, 46, 150, H - 74);
  const QRectF C(Q.left() + 10, Q.top() + 10, Q.width() - 20, Q.height() - 48);

  painter.save();
  const QPainterPath backdrop = rounded(P, 14);
  painter.setClipPath(backdrop);
  gradient(backdrop, color(Theme::accentSoft()), color(Theme::surface()), 90);
  const QColor dot = color(Theme::accentAdaptive(), 0.13);
  for (double x = 14; x < W; x += 16)
    for (double y = 12; y < H; y += 16) fillEllipse(QRectF(x, y, 1.6, 1.6), dot);

  windowCard(A, 9, 18, 6, 0.16);
  for (int i = 0; i < 3; ++i) fillEllipse(QRectF(A.left() + 11 + 10 * i, A.top() + 9, 6, 6), color(Theme::separatorStrong()));
  painter.fillRect(QRectF(A.left(), A.top() + 23, A.width(), 0.75), color(Theme::border()));
  painter.fillRect(QRectF(A.left() + 68, A.top() + 23, 0.75, A.height() - 23), color(Theme::border()));
  const QColor line = color(Theme::separator());
  textBars({A.left() + 12, A.top() + 36}, 13, 4, {40, 30, 46, 26, 36}, line);
  textBar(A.left() + 82, A.top() + 36, 118, 6, color(Theme::separatorStrong()));
  textBar(A.left() + 82, A.top() + 52, 196, 4, line);
  textBar(A.left() + 82, A.top() + 63, 172, 4, line);
  gradientBlock(QRectF(A.left() + 82, A.top() + 78, 100, A.height() - 92), 5, 35);
  textBars({A.left() + 194, A.top() + 82}, 12, 4, {92, 70, 84, 58}, line);

  selectionFrame(S, {5, 3}, 6, 1.5);
  const QString badge = Format::pixelSize(1280, 720);
  const QFont font = Theme::digitsFont(9.5, Theme::FontWeight::semibold);
  const QFontMetricsF metrics(font);
  const double tw = metrics.horizontalAdvance(badge), th = metrics.height();
  const QRectF B(S.left(), S.top() - 19, std::ceil(tw) + 11.4, std::ceil(th) + 2.85);
  painter.fillPath(rounded(B, std::min(B.height() / 2, 4.0)), color(Theme::accent()));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(B.left() + 5.7, B.center().y() - th / 2, tw + 1, th), Qt::AlignLeft | Qt::AlignTop, badge);
  crosshair({S.right() + 9, S.bottom() + 2}, 6);

  QColor outline(Qt::white);
  outline.setAlphaF(0.12f);
  shadowed(rounded(Q, 12), QColor(0x262626), 16, 6, 0.3);
  stroke(rounded(Q.adjusted(0.25, 0.25, -0.25, -0.25), 12), outline, 0.75);
  painter.fillPath(rounded(C, 6), QColor(0xF4F6FA));
  gradientBlock(QRectF(C.left() + 8, C.top() + 8, 0.42 * C.width(), C.height() - 16), 3, 35);
  textBars({C.left() + C.width() / 2 + 4, C.top() + 10}, 9, 3, {44, 32, 40, 26}, QColor(0xD3D8E2));
  const double pitch = (Q.width() - 20 - 88) / 3 + 22;
  const QString symbols[] = {QStringLiteral("doc.on.doc"), QStringLiteral("square.and.arrow.down"),
                             QStringLiteral("pencil"), QStringLiteral("pin")};
  for (int i = 0; i < 4; ++i) {
    const QRectF tile(Q.left() + 10 + i * pitch, Q.bottom() - 31, 22, 22);
    painter.fillPath(rounded(tile, 6), QColor(0x353535));
    symbol(symbols[i], 9.5, Theme::FontWeight::semibold, QColor(0xC8C8C8), tile.center());
  }
  painter.restore();
  stroke(backdrop, color(Theme::border()), 1);
}

void OnboardingArtPainter::drawMenuBar(QSizeF size) const {
  const double W = size.width();
  const QRectF M(0.5, 4, W - 1, 30);
  shadowed(rounded(M, 9), color(Theme::surface()), 6, 2, 0.08);
  stroke(rounded(M.adjusted(0.25, 0.25, -0.25, -0.25), 9), color(Theme::border()), 0.75);
  const double titleTop = M.center().y() - 2.5;
  textBar(16, titleTop, 26, 5, color(Theme::separatorStrong()));
  for (const auto& [x, width] : {std::pair{56.0, 30.0}, {100.0, 24.0}, {138.0, 34.0}, {186.0, 22.0}})
    textBar(x, titleTop, width, 5, color(Theme::separator()));

  const QColor item = color(Theme::textTertiary(), 0.45);
  const double midY = M.center().y();
  double ours = 0;
  for (int i = 0; i < 6; ++i) {
    const double x = M.right() - 22 - 30 * i;
    if (i == 3) {
      ours = x;
      painter.fillPath(rounded(QRectF(x - 13, M.top() + 4, 26, M.height() - 8), 6), color(Theme::accentSoft()));
      symbol(QStringLiteral("viewfinder"), 13, Theme::FontWeight::semibold, color(Theme::accentText()), {x, midY});
    } else if (i == 1 || i == 5) {
      painter.fillPath(rounded(QRectF(x - 6, midY - 4, 12, 8), 2), item);
    } else {
      fillEllipse(QRectF(x - 5, midY - 5, 10, 10), item);
    }
  }

  const QString text = L10n::localized(QStringLiteral("Pictavo lives here"));
  const QFont font = Theme::font(11.5, Theme::FontWeight::semibold);
  const QFontMetricsF metrics(font);
  const double tw = metrics.horizontalAdvance(text), th = metrics.height();
  const double bx = std::min(std::max(ours - tw / 2 - 10, 0.5), W - tw - 22);
  const QRectF bubble(bx, M.bottom() + 9, std::ceil(tw) + 20, 24);
  QPainterPath pointer;
  pointer.moveTo(ours - 5, bubble.top() + 0.5);
  pointer.lineTo(ours, bubble.top() - 5);
  pointer.lineTo(ours + 5, bubble.top() + 0.5);
  pointer.closeSubpath();
  painter.fillPath(pointer, color(Theme::accent()));
  painter.fillPath(rounded(bubble, 7), color(Theme::accent()));
  painter.setFont(font);
  painter.setPen(color(Theme::white()));
  painter.drawText(QRectF(bubble.left() + 10, bubble.center().y() - th / 2, tw + 1, th), Qt::AlignLeft | Qt::AlignTop,
                   text);
}

}  // namespace pictavo
