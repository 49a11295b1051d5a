#pragma once

#include "capture/delivery/quickpanel/quick_capture_drag.h"
#include "capture/delivery/quickpanel/quick_capture_item.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

class Chip;
class Label;
class QuickCardButton;
class QuickToolButton;
class QuickVideoPreview;

// The card of a recording: poster with scrubbing, title, facts and a row of tools.
class QuickVideoCard : public CardView {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> close, link, copy, save, edit, gif;
    std::function<void(QWidget* sender)> more;
  };
  explicit QuickVideoCard(Actions actions, QWidget* parent = nullptr);

  QuickVideoPreview* preview() const { return preview_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* metaLabel() const { return metaLabel_; }
  Chip* copiedChip() const { return copiedChip_; }
  QuickCardButton* closeButton() const { return closeButton_; }
  QuickCardButton* linkButton() const { return linkButton_; }
  const std::vector<QuickToolButton*>& tools() const { return tools_; }
  bool isCompact() const { return compact_; }
  void setCompact(bool compact);

  QuickCaptureDrag::Writer preparePasteboardWriter;
  std::function<void()> onClick;
  std::function<void()> onShowMenu;
  std::function<void(bool)> onDragEnded;

  // Fills the card; `canMakeGIF` says whether a GIF exporter is installed.
  void updateWith(const QuickCaptureItem& item, const std::optional<std::vector<std::optional<QImage>>>& frames,
              bool canMakeGIF);
  void relayout();
  void beginDrag();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool compact_ = false;
  QuickVideoPreview* preview_;
  Label* titleLabel_;
  Label* metaLabel_;
  Chip* copiedChip_;
  QuickCardButton* closeButton_;
  QuickCardButton* linkButton_;
  std::vector<QuickToolButton*> tools_;
  std::optional<QPointF> press_;
};

}  // namespace pictavo
