#pragma once

#include "capture/delivery/quickpanel/quick_capture_drag.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace pictavo {

class Label;
class QuickRowThumbnail;

// An older capture of the quick panel: thumbnail, title and facts. A click brings it to the card, a drag
// delivers it; the row takes every press inside its frame.
class QuickCompactRow : public CardView {
  Q_OBJECT

 public:
  explicit QuickCompactRow(const QUuid& id, QWidget* parent = nullptr);

  const QUuid& id() const { return id_; }
  QuickRowThumbnail* thumbnail() const { return thumbnail_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* metaLabel() const { return metaLabel_; }
  bool isHovered() const { return hovered_; }
  void setHovered(bool hovered);

  std::function<void()> onSelect;
  std::function<void(QPoint)> onMenu;
  // A screen reader's show-menu.
  std::function<void()> onShowMenu;
  QuickCaptureDrag::Writer preparePasteboardWriter;
  std::function<void(bool)> onDragEnded;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QUuid id_;
  QuickRowThumbnail* thumbnail_;
  Label* titleLabel_;
  Label* metaLabel_;
  bool hovered_ = false;
  std::optional<QPointF> press_;
};

}  // namespace pictavo
