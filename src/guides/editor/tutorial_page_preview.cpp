#include "guides/editor/tutorial_page_preview.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

TutorialPagePreview::TutorialPagePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tutorial.export.preview"));
  setFixedSize(110, 150);
  setAccessibleName(L10n::localized(QStringLiteral("Page preview")));
  markerColor_ = TutorialStyle::markerColors().front().color;
}

void TutorialPagePreview::setOptions(const TutorialExportOptions& options) {
  options_ = options;
  update();
}

void TutorialPagePreview::setMarkerColor(const QColor& color) {
  markerColor_ = color;
  update();
}

void TutorialPagePreview::setPortrait(bool portrait) {
  portrait_ = portrait;
  update();
}

void TutorialPagePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF page = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (!portrait_) {
    const double height = std::round(page.width() * 595 / 842);
    page = QRectF(page.left(), std::round(height / 2 + rect().center().y() + 0.5) - height, page.width(), height);
  }
  QPainterPath sheet;
  sheet.addRoundedRect(page, 4, 4);
  painter.fillPath(sheet.translated(0, 2), QColor(0, 0, 0, 26));
  painter.fillPath(sheet, Qt::white);
  painter.setPen(QPen(QColor(0xE4, 0xE4, 0xE4), 1));
  painter.drawPath(sheet);

  const QRectF content = page.adjusted(10, 10, -10, -10);
  const int blocks = blocksPerPage();
  const double blockHeight = (content.height() - (blocks - 1) * 8) / blocks;
  const QColor shade = Theme::hudShade().resolve({});
  for (int i = 0; i < blocks; ++i) {
    const double top = content.top() + i * (blockHeight + 8);
    painter.fillRect(QRectF(content.left(), top, content.width() * (options_.showNumbers ? 0.7 : 0.6), 6), shade);
    const double pictureHeight = blockHeight - 12 - (options_.includeNotes ? 14 : 0) - 4;
    const QRectF picture(content.left(), top + 12, content.width(), pictureHeight);
    QPainterPath frame;
    frame.addRoundedRect(picture, 3, 3);
    painter.fillPath(frame, QColor(0xF4, 0xF4, 0xF4));
    painter.setPen(QPen(QColor(0xE4, 0xE4, 0xE4), 1));
    painter.drawPath(frame);
    // The marker sits near the picture's top-right corner, the number badge just above and right of it.
    if (options_.showMarkers) {
      painter.setPen(QPen(markerColor_, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QRectF(picture.right() - 22, picture.top() + 8, 12, 12));
    }
    if (options_.showNumbers) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(markerColor_);
      painter.drawEllipse(QRectF(picture.right() - 12, picture.top() + 4, 8, 8));
    }
    if (options_.includeNotes) {
      painter.fillRect(QRectF(content.left(), picture.bottom() + 6, content.width(), 3), QColor(0xD1, 0xD1, 0xD1));
      painter.fillRect(QRectF(content.left(), picture.bottom() + 13, content.width() * 0.8, 3), QColor(0xD1, 0xD1, 0xD1));
    }
  }
  if (options_.footer) painter.fillRect(QRectF(page.center().x() - 14, page.bottom() - 4 - 2, 28, 2), QColor(0x9F, 0x9F, 0x9F));
}

}  // namespace pictavo
