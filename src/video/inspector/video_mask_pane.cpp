#include "video/inspector/video_mask_pane.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/inspector/video_area_pad.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_slider_row.h"
#include "video/timeline/video_editor_chrome.h"

#include <QPointer>

namespace pictavo {

namespace {
constexpr VideoMask::Kind maskKinds[] = {VideoMask::Kind::blur, VideoMask::Kind::pixelate, VideoMask::Kind::highlight};
}  // namespace

VideoMaskPane::VideoMaskPane(QWidget* parent) : QWidget(parent) {
  QPointer<VideoMaskPane> weak = this;
  range_ = VideoInspector::rangeLabel(QStringLiteral("video.mask.range"));
  StackView* header = VideoInspector::paneHeader(VideoInspector::paneTitle(QStringLiteral("Mask")), range_);
  QStringList kinds;
  for (VideoMask::Kind kind : maskKinds) kinds << title(kind);
  kindControl_ = VideoInspector::segmentedControl(kinds, QStringLiteral("video.mask.kind"),
                                                  L10n::localized(QStringLiteral("Mask")), [weak](int index) {
                                                    if (!weak || index < 0 || index >= int(std::size(maskKinds)))
                                                      return;
                                                    if (weak->onKind) weak->onKind(maskKinds[index]);
                                                  });
  amount_ = new VideoSliderRow(L10n::localized(QStringLiteral("Amount")), QStringLiteral("video.mask.amount"),
                               VideoSliderRow::percent(), 0, 1);
  amount_->onChange = [weak](double value, bool live) {
    if (weak && weak->onAmount) weak->onAmount(value, live);
  };
  pad_ = new VideoAreaPad(L10n::localized(QStringLiteral("Mask Area")), false, VideoMask::minimumSize);
  setIdentifier(pad_, QStringLiteral("video.mask.area"));
  pad_->setAccessibleName(L10n::localized(QStringLiteral("Mask Area")));
  pad_->onChange = [weak](QRectF area, bool final) {
    if (weak && weak->onArea) weak->onArea(area, !final);
  };
  Label* padNote = VideoInspector::note(L10n::localized(QStringLiteral(
      "Drag on the picture to choose the area. A mask stays where you put it: it doesn't follow what scrolls.")));
  OBButton* deleteButton = VideoInspector::textButton(
      QStringLiteral("Delete Mask"), OBButton::Style::secondary, OBButton::Size::small, QStringLiteral("trash"),
      QStringLiteral("video.mask.delete"), QStringLiteral("⌫"), [weak] {
        if (weak && weak->onDelete) weak->onDelete();
      });
  emptyNote_ = makeLabel(
      L10n::localized(QStringLiteral(
          "Blur or pixelate what shouldn't be seen, such as a password or an email address, or highlight a part to "
          "draw the eye. Choose a mask on the timeline to change it, or click the mask lane to add one.")),
      12, Theme::textSecondary(), 0);
  OBButton* addButton = VideoInspector::textButton(
      QStringLiteral("Add Mask at Playhead"), OBButton::Style::secondary, OBButton::Size::regular,
      QStringLiteral("plus.rectangle.on.rectangle"), QStringLiteral("video.mask.add"), QStringLiteral("M"), [weak] {
        if (weak && weak->onAdd) weak->onAdd();
      });
  addButton->setShortcutHint(QStringLiteral("M"));
  removeAllButton_ = VideoInspector::textButton(QStringLiteral("Remove All Masks"), OBButton::Style::link,
                                                OBButton::Size::regular, std::nullopt,
                                                QStringLiteral("video.mask.removeAll"), QString(), [weak] {
                                                  if (weak && weak->onRemoveAll) weak->onRemoveAll();
                                                });
  auto* divider = new VideoEditorDivider;
  StackView* content = VideoInspector::column({header, kindControl_, amount_, pad_, padNote, deleteButton,
                                               emptyNote_, addButton, divider, removeAllButton_},
                                              {header, deleteButton, removeAllButton_}, 14);
  content->setCustomSpacing(8, pad_);
  content->setCustomSpacing(20, deleteButton);
  content->setCustomSpacing(18, addButton);
  content->setCustomSpacing(18, divider);
  selectedViews_ = {header, kindControl_, amount_, pad_, padNote, deleteButton};
  VideoInspector::scrollContainer(content, this);
  update(std::nullopt, 0, QImage(), QSizeF(16, 9));
}

void VideoMaskPane::update(const std::optional<VideoMask>& mask, int count, const QImage& picture,
                           QSizeF pictureSize) {
  for (QWidget* view : selectedViews_) view->setVisible(mask.has_value());
  emptyNote_->setVisible(!mask);
  if (mask) {
    range_->setText(VideoInspector::rangeText(mask->start, mask->end));
    const auto kind = std::ranges::find(maskKinds, mask->kind);
    kindControl_->setSelectedSegment(kind == std::end(maskKinds) ? 0 : int(kind - std::begin(maskKinds)));
    amount_->setValue(mask->amount);
    pad_->setImage(picture);
    pad_->setPictureSize(pictureSize);
    pad_->setArea(mask->rect);
    pad_->setDimsOutside(mask->kind == VideoMask::Kind::highlight);
  }
  removeAllButton_->setEnabled(count > 0);
}

}  // namespace pictavo
