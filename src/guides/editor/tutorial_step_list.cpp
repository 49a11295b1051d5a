#include "guides/editor/tutorial_step_list.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "guides/editor/tutorial_thumb_view.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace pictavo {
namespace {

// The title in at most `lines` lines of `width`, the last one elided.
void drawWrapped(QPainter& painter, const QString& text, const QFont& font, const QRectF& box, int lines) {
  QTextLayout layout(text, font);
  QTextOption wrapping(Qt::AlignLeft);
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(wrapping);
  std::vector<std::pair<int, int>> ranges;
  double height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid() && int(ranges.size()) < lines; line = layout.createLine()) {
    line.setLineWidth(box.width());
    ranges.emplace_back(line.textStart(), line.textLength());
    height += line.height();
  }
  layout.endLayout();
  const QFontMetricsF metrics(font);
  double y = box.center().y() - height / 2;
  painter.setFont(font);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    QString part = text.mid(ranges[i].first, i + 1 == ranges.size() ? -1 : ranges[i].second).trimmed();
    if (i + 1 == ranges.size()) part = metrics.elidedText(part.simplified(), Qt::ElideRight, box.width());
    painter.drawText(QRectF(box.left(), y, box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, part);
    y += metrics.height();
  }
}

}  // namespace

QSize TutorialStepRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), rowHeight};
}

void TutorialStepRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Appearance appearance = effectiveAppearance(option.widget);
  const bool selected = option.state & QStyle::State_Selected;
  const QRectF row = option.rect;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (selected) {
    QPainterPath card;
    card.addRoundedRect(row.adjusted(2, 2, -2, -2), Theme::cornerRadiusMedium, Theme::cornerRadiusMedium);
    painter->fillPath(card, Theme::controlSurface().resolve(appearance));
    painter->setPen(QPen(Theme::accentAdaptive().resolve(appearance), 2));
    painter->drawPath(card);
  }
  const QRectF number(row.left() + 6, row.top(), 22, row.height());
  painter->setPen((selected ? Theme::accentText() : Theme::textSecondary()).resolve(appearance));
  painter->setFont(Theme::monoFont(12, Theme::FontWeight::bold));
  painter->drawText(number, Qt::AlignCenter, QString::number(index.row() + 1));

  const QRectF thumbnail(number.right() + 10, row.center().y() - 20, 64, 40);
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  const QImage picture = icon.isNull() ? QImage() : icon.pixmap(icon.availableSizes().value(0)).toImage();
  TutorialThumbView::draw(*painter, thumbnail, picture, 5, Theme::separator().resolve(appearance));

  const QRectF title(thumbnail.right() + 10, row.top(), std::max(0.0, row.right() - 8 - thumbnail.right() - 10), row.height());
  painter->setPen(Theme::textPrimary().resolve(appearance));
  drawWrapped(*painter, index.data(Qt::DisplayRole).toString(),
              Theme::font(12, selected ? Theme::FontWeight::semibold : Theme::FontWeight::regular), title, 2);
  painter->restore();
}

TutorialPaneView::TutorialPaneView(const ThemeColor& fill, int edges, QWidget* parent)
    : QWidget(parent), fill_(fill), edges_(edges) {}

void TutorialPaneView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Appearance appearance = effectiveAppearance(this);
  painter.fillRect(rect(), fill_.resolve(appearance));
  const QColor line = Theme::separator().resolve(appearance);
  if (edges_ & left) painter.fillRect(QRect(0, 0, 1, height()), line);
  if (edges_ & right) painter.fillRect(QRect(width() - 1, 0, 1, height()), line);
  if (edges_ & bottom) painter.fillRect(QRect(0, height() - 1, width(), 1), line);
  if (edges_ & top) painter.fillRect(QRect(0, 0, width(), 1), line);
}

}  // namespace pictavo
