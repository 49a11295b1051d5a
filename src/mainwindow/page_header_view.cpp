#include "mainwindow/page_header_view.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "mainui/main_ui.h"

#include <QResizeEvent>

#include <cmath>

namespace pictavo {

PageHeaderView::Frames PageHeaderView::layoutFor(double width, QSizeF title, QSizeF actions,
                                                 const std::function<double(double)>& subtitleHeight) {
  Frames frames;
  double bottom = 0;
  if (width >= 16 + title.width() + actions.width()) {
    const double line = std::max(actions.height(), title.height());
    frames.title = QRectF(0, (line - title.height()) / 2, title.width(), title.height());
    frames.actions = QRectF(width - actions.width(), (line - actions.height()) / 2, actions.width(), actions.height());
    bottom = line;
  } else {
    frames.title = QRectF(0, 0, std::min(width, title.width()), title.height());
    frames.actions = QRectF(0, title.height() + 10, actions.width(), actions.height());
    bottom = frames.actions.bottom();
  }
  const double subtitle = std::ceil(subtitleHeight(width));
  frames.subtitle = QRectF(0, bottom + 4, width, subtitle);
  frames.height = frames.subtitle.bottom();
  return frames;
}

PageHeaderView::PageHeaderView(const QString& title, const QString& subtitle, const QList<QWidget*>& actions,
                               QWidget* parent)
    : QWidget(parent),
      title_(MainUI::pageTitle(title)),
      actions_(hStack(actions, 10)),
      subtitle_(makeLabel(subtitle, 13.5, Theme::textTertiary(), 0)) {
  for (QWidget* part : {static_cast<QWidget*>(title_), static_cast<QWidget*>(actions_), static_cast<QWidget*>(subtitle_)}) {
    part->setParent(this);
  }
  actions_->adjustSize();
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

PageHeaderView::Frames PageHeaderView::framesFor(double width) const {
  const QSize title = title_->sizeHint();
  const QSize actions = actions_->sizeHint();
  return layoutFor(width, QSizeF(title), QSizeF(actions), [this](double w) -> double {
    if (subtitle_->text().isEmpty()) return 0;
    return subtitle_->heightForWidth(static_cast<int>(w));
  });
}

void PageHeaderView::relayout() {
  const Frames frames = framesFor(width());
  title_->setGeometry(frames.title.toAlignedRect());
  actions_->setGeometry(frames.actions.toAlignedRect());
  subtitle_->setPreferredMaxLayoutWidth(width());
  subtitle_->setGeometry(frames.subtitle.toAlignedRect());
  // A change of half a point or less is rounding, not content: leave the layout around the header alone.
  if (std::abs(frames.height - height_) > 0.5) {
    height_ = frames.height;
    updateGeometry();
  }
}

void PageHeaderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

QSize PageHeaderView::sizeHint() const { return {std::max(width(), 1), static_cast<int>(std::ceil(height_))}; }

QSize PageHeaderView::minimumSizeHint() const { return {0, 0}; }

int PageHeaderView::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(framesFor(width).height));
}

}  // namespace pictavo
