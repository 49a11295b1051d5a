#include "editor/window/panes/editor_background_swatch.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

EditorBackgroundSwatch::EditorBackgroundSwatch(const QString& label, Painter painter, int side, QWidget* parent)
    : QAbstractButton(parent), painter_(std::move(painter)), side_(side) {
  setToolTip(label);
  setAccessibleName(label);
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
}

void EditorBackgroundSwatch::setChosen(bool chosen) {
  if (chosen_ == chosen) return;
  chosen_ = chosen;
  update();
}

void EditorBackgroundSwatch::setPainter(Painter painter) {
  painter_ = std::move(painter);
  update();
}

void EditorBackgroundSwatch::setSymbol(const std::optional<QString>& symbol) {
  symbol_ = symbol;
  update();
}

QRectF EditorBackgroundSwatch::faceRect() const {
  const double inset = chosen_ ? 3.5 : 2;
  return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

void EditorBackgroundSwatch::paintEvent(QPaintEvent*) {
  const Appearance appearance = effectiveAppearance(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  QPainterPath path;
  path.addRoundedRect(face, 5, 5);
  if (painter_) {
    painter.save();
    painter.setClipPath(path);
    painter_(painter, face);
    painter.restore();
  } else {
    painter.fillPath(path, (isDown() ? Theme::fillSecondary() : Theme::controlSurface()).resolve(appearance));
  }
  if (symbol_) {
    if (const auto image = symbolImage(*symbol_, 15, Theme::FontWeight::medium)) {
      const QSizeF size = image->size();
      image->draw(painter, QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2),
                  Theme::textSecondary().resolve(appearance));
    }
  }
  painter.setPen(QPen(Theme::separatorStrong().resolve(appearance), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  if (chosen_) {
    painter.setPen(QPen(Theme::textPrimary().resolve(appearance), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
  }
}

}  // namespace pictavo
