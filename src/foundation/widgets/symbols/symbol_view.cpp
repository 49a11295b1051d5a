#include "foundation/widgets/symbols/symbol_view.h"

#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>

#include <cmath>

namespace pictavo {

SymbolView::SymbolView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(std::optional<SymbolImage> symbol) {
  symbol_ = std::move(symbol);
  updateGeometry();
  update();
}

void SymbolView::setTint(const ThemeColor& tint) {
  tint_ = tint;
  update();
}

QSize SymbolView::sizeHint() const {
  if (!symbol_) return {0, 0};
  const QSizeF size = symbol_->size();
  return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void SymbolView::paintEvent(QPaintEvent*) {
  if (!symbol_) return;
  QPainter painter(this);
  const QSizeF size = symbol_->size();
  symbol_->draw(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                tint_.resolve(effectiveAppearance(this)));
}

}  // namespace pictavo
