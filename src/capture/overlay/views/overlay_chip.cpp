#include "capture/overlay/views/overlay_chip.h"

#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

namespace {

QFont chipTitleFont() { return Theme::font(12, Theme::FontWeight::semibold); }
QFont chipDetailFont() { return Theme::monoFont(12); }
QFont chipHintFont() { return Theme::font(12); }
QString chipHintText(const QString& hint) { return QStringLiteral("· ") + hint; }
QColor chipInk(const ThemeColor& color) { return color.resolve(Appearance{.dark = true}); }

}  // namespace

OverlayChip::OverlayChip(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void OverlayChip::setContent(const Content& content) {
  if (content == content_) return;
  content_ = content;
  ++redrawRequests_;
  update();
}

double OverlayChip::width(const Content& content, double trailingPadding) {
  double w = trailingPadding + (content.symbol ? 32 : 8);
  if (content.title) w += HUDFonts::advance(chipTitleFont(), *content.title) + 8;
  w += HUDFonts::advance(chipDetailFont(), content.detail);
  if (content.hint) w += HUDFonts::advance(chipHintFont(), chipHintText(*content.hint)) + 10;
  return std::ceil(w);
}

void OverlayChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath fill;
  fill.addRoundedRect(rect(), 8, 8);
  painter.fillPath(fill, RecordingBarStyle::background());
  const double midY = QWidget::height() / 2.0;
  const auto top = [midY](const QFont& font) { return midY - HUDFonts::height(font) / 2; };
  double x = 8;
  if (content_.symbol) {
    if (auto image = symbolImage(*content_.symbol, 11, Theme::FontWeight::semibold)) {
      const QSizeF s = image->size();
      image->draw(painter, QPointF(10 + (14 - s.width()) / 2, midY - s.height() / 2), chipInk(Theme::hudAccent()));
      x = 32;
    }
  }
  QColor detailColor = chipInk(Theme::hudText());
  if (content_.title) {
    HUDFonts::drawText(painter, QPointF(x, top(chipTitleFont())), *content_.title, chipTitleFont(), chipInk(Theme::hudText()));
    x += HUDFonts::advance(chipTitleFont(), *content_.title) + 8;
    detailColor = chipInk(Theme::hudTextSecondary());
  }
  HUDFonts::drawText(painter, QPointF(x, top(chipDetailFont())), content_.detail, chipDetailFont(), detailColor);
  if (content_.hint) {
    x += HUDFonts::advance(chipDetailFont(), content_.detail) + 8;
    HUDFonts::drawText(painter, QPointF(x, top(chipHintFont())), chipHintText(*content_.hint), chipHintFont(),
                       chipInk(Theme::hudTextSecondary()));
  }
}

}  // namespace pictavo
