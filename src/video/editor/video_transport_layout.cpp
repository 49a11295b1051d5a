#include "video/editor/video_transport_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace pictavo {

VideoTransportLayout::VideoTransportLayout(QWidget* row, QWidget* leading, QWidget* centre, QWidget* trailing)
    : QLayout(row) {
  setContentsMargins(0, 0, 0, 0);
  for (QWidget* part : {leading, centre, trailing}) {
    addChildWidget(part);
    items_.push_back(new QWidgetItem(part));
  }
}

VideoTransportLayout::~VideoTransportLayout() {
  for (QLayoutItem* item : items_) delete item;
}

void VideoTransportLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* VideoTransportLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* VideoTransportLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* taken = items_[std::size_t(index)];
  items_.erase(items_.begin() + index);
  return taken;
}

int VideoTransportLayout::count() const { return int(items_.size()); }

QSize VideoTransportLayout::sizeHint() const {
  int width = leadingInset + trailingInset + 2 * minimumGap;
  int height = 0;
  for (QLayoutItem* item : items_) {
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  return {width, height};
}

QSize VideoTransportLayout::minimumSize() const { return sizeHint(); }

void VideoTransportLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  if (items_.size() < 3) return;
  const auto place = [&](QLayoutItem* item, int x) {
    const QSize size = item->sizeHint();
    item->setGeometry(QRect(x, rect.y() + (rect.height() - size.height()) / 2, size.width(), size.height()));
    return x + size.width();
  };
  const int leadingEnd = place(items_[0], rect.x() + leadingInset);
  const int trailingWidth = items_[2]->sizeHint().width();
  const int trailingStart = rect.right() + 1 - trailingInset - trailingWidth;
  place(items_[2], trailingStart);
  // Centred in the row, unless that comes within the gap of either side; the leading side wins when both do.
  const int centreWidth = items_[1]->sizeHint().width();
  const int centred = rect.x() + (rect.width() - centreWidth) / 2;
  const int latest = trailingStart - minimumGap - centreWidth;
  place(items_[1], std::max(std::min(centred, latest), leadingEnd + minimumGap));
}

}  // namespace pictavo
