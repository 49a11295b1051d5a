#include "video/inspector/video_zoom_pane.h"

#include "foundation/l10n/l10n.h"
#include "foundation/raw_value.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/inspector/video_focus_pad.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_pane_control.h"
#include "video/inspector/video_slider_row.h"
#include "video/timeline/video_editor_chrome.h"

#include <QComboBox>
#include <QPointer>
#include <QToolButton>

namespace pictavo {

namespace {
constexpr VideoZoomMotion zoomMotions[] = {VideoZoomMotion::focused, VideoZoomMotion::smooth, VideoZoomMotion::instant};

int motionIndex(VideoZoomMotion motion) { return int(std::ranges::find(zoomMotions, motion) - std::begin(zoomMotions)); }
}  // namespace

VideoZoomPane::VideoZoomPane(QWidget* parent) : QWidget(parent) {
  QPointer<VideoZoomPane> weak = this;
  title_ = VideoInspector::paneTitle(QStringLiteral("Zoom"));
  range_ = VideoInspector::rangeLabel(QStringLiteral("video.zoom.range"));
  level_ = new VideoSliderRow(L10n::localized(QStringLiteral("Level")), QStringLiteral("video.zoom.level"),
                              VideoSliderRow::factor(), VideoZoom::minimumScale, VideoZoom::maximumScale);
  level_->onChange = [weak](double value, bool live) {
    if (weak && weak->onScale) weak->onScale(value, live);
  };
  aimControl_ = VideoInspector::segmentedControl(
      {L10n::localized(QStringLiteral("Follow Pointer")), L10n::localized(QStringLiteral("Fixed Point"))},
      QStringLiteral("video.zoom.aim"), L10n::localized(QStringLiteral("Aim")), [weak](int index) {
        if (!weak || !weak->onFocus) return;
        if (index == 0)
          weak->onFocus(std::nullopt, false);
        else
          weak->onFocus(weak->pad_->focus(), false);
      });
  pad_ = new VideoFocusPad;
  setIdentifier(pad_, QStringLiteral("video.zoom.point"));
  pad_->setAccessibleName(L10n::localized(QStringLiteral("Zoom Point")));
  pad_->onChange = [weak](QPointF point, bool final) {
    if (weak && weak->onFocus) weak->onFocus(point, !final);
  };
  padNote_ = VideoInspector::note(L10n::localized(QStringLiteral("Click or drag on the picture to choose where the zoom points.")));
  motionPopup_ = new VideoPaneControl<ThemedComboBox>;
  motionPopup_->setFont(Theme::font(13));
  setIdentifier(motionPopup_, QStringLiteral("video.zoom.motion"));
  motionPopup_->setAccessibleName(L10n::localized(QStringLiteral("Motion")));
  connect(motionPopup_, &QComboBox::activated, this, [weak](int index) {
    if (!weak || !weak->onMotion) return;
    const QVariant raw = weak->motionPopup_->itemData(index);
    weak->onMotion(raw.isValid() ? enumFromRaw<VideoZoomMotion>(raw.toString()) : std::nullopt);
  });
  OBButton* deleteButton = VideoInspector::textButton(
      QStringLiteral("Delete Zoom"), OBButton::Style::secondary, OBButton::Size::small, QStringLiteral("trash"),
      QStringLiteral("video.zoom.delete"), QStringLiteral("⌫"), [weak] {
        if (weak && weak->onDelete) weak->onDelete();
      });
  emptyNote_ = VideoInspector::note(L10n::localized(
      QStringLiteral("Choose a zoom on the timeline to change it, or click the zoom lane to add one.")));
  QStringList motionTitles;
  for (VideoZoomMotion motion : zoomMotions) motionTitles << pictavo::title(motion);
  allMotionControl_ = VideoInspector::segmentedControl(motionTitles, QStringLiteral("video.zoom.allMotion"),
                                                       L10n::localized(QStringLiteral("Motion")), [weak](int index) {
                                                         if (!weak || !weak->onAllMotion || index < 0 ||
                                                             index >= int(std::size(zoomMotions)))
                                                           return;
                                                         weak->onAllMotion(zoomMotions[index]);
                                                       });
  Label* allMotionNote = VideoInspector::note(L10n::localized(QStringLiteral(
      "How zooms move in and out. Zooms from clicks are fully in a moment before each click.")));
  OBButton* addButton = VideoInspector::textButton(
      QStringLiteral("Add Zoom at Playhead"), OBButton::Style::secondary, OBButton::Size::regular,
      QStringLiteral("plus.magnifyingglass"), QStringLiteral("video.zoom.add"), QStringLiteral("Z"), [weak] {
        if (weak && weak->onAdd) weak->onAdd();
      });
  addButton->setShortcutHint(QStringLiteral("Z"));
  autoNote_ = VideoInspector::note(QString());
  setIdentifier(autoNote_, QStringLiteral("video.zoom.autoNote"));
  autoButton_ = VideoInspector::textButton(QStringLiteral("Zoom on Clicks"), OBButton::Style::secondary,
                                           OBButton::Size::regular, QStringLiteral("cursorarrow.click"),
                                           QStringLiteral("video.zoom.auto"), QString(), [weak] {
                                             if (weak && weak->onAutomatic) weak->onAutomatic();
                                           });
  removeAllButton_ = VideoInspector::textButton(QStringLiteral("Remove All Zooms"), OBButton::Style::link,
                                                OBButton::Size::regular, std::nullopt,
                                                QStringLiteral("video.zoom.removeAll"), QString(), [weak] {
                                                  if (weak && weak->onRemoveAll) weak->onRemoveAll();
                                                });
  const auto group = [](const char* title, const QList<QWidget*>& views) {
    return VideoInspector::section(L10n::localized(QString::fromUtf8(title)), views, 8);
  };
  QWidget* header = VideoInspector::paneHeader(title_, range_);
  QWidget* aimGroup = group("Aim", {aimControl_});
  QWidget* motionGroup = group("Motion", {motionPopup_});
  QWidget* allGroup = group("All Zooms", {allMotionControl_, allMotionNote});
  QWidget* autoGroup = group("Automatic Zoom", {autoNote_, autoButton_, removeAllButton_});
  auto* divider = new VideoEditorDivider;
  selectedViews_ = {header, level_, aimGroup, pad_, padNote_, motionGroup, deleteButton};
  StackView* content = VideoInspector::column({header, level_, aimGroup, pad_, padNote_, motionGroup, deleteButton,
                                               emptyNote_, addButton, divider, allGroup, autoGroup},
                                              {header, deleteButton}, 14);
  content->setCustomSpacing(8, pad_);
  content->setCustomSpacing(20, deleteButton);
  content->setCustomSpacing(18, addButton);
  content->setCustomSpacing(18, divider);
  content->setCustomSpacing(18, allGroup);
  VideoInspector::scrollContainer(content, this);
  update(std::nullopt, {});
}

void VideoZoomPane::update(const std::optional<VideoZoom>& zoom, const VideoZoomPaneState& state) {
  const int all = motionIndex(state.allMotion);
  allMotionControl_->setSelectedSegment(all < int(std::size(zoomMotions)) ? all : 0);
  for (QWidget* view : selectedViews_) view->setVisible(zoom.has_value());
  emptyNote_->setVisible(!zoom);
  if (zoom) {
    title_->setText(L10n::localized(zoom->isAutomatic ? QStringLiteral("Zoom from Clicks") : QStringLiteral("Zoom")));
    range_->setText(VideoInspector::rangeText(zoom->start, zoom->end));
    level_->setValue(zoom->scale);
    aimControl_->segment(0)->setEnabled(state.canFollow || !zoom->focus);
    aimControl_->setSelectedSegment(zoom->focus ? 1 : 0);
    pad_->setFocusPoint(zoom->focus.value_or(QPointF(0.5, 0.5)));
    pad_->setScale(zoom->scale);
    pad_->setKept(state.kept);
    pad_->setImage(state.picture);
    pad_->setVisible(zoom->focus.has_value());
    padNote_->setVisible(zoom->focus.has_value());
    motionPopup_->clear();
    motionPopup_->addItem(L10n::localized(QStringLiteral("Like All Zooms (%@)"), {pictavo::title(state.allMotion)}));
    motionPopup_->insertSeparator(1);
    for (VideoZoomMotion motion : zoomMotions) motionPopup_->addItem(pictavo::title(motion), rawValue(motion));
    motionPopup_->setCurrentIndex(zoom->motion ? 2 + motionIndex(*zoom->motion) : 0);
  }
  if (state.noClickData) {
    autoNote_->setText(L10n::localized(
        QStringLiteral("This recording was made without click data, so zooms can't be made for it automatically.")));
  } else if (state.clicks == 0) {
    autoNote_->setText(L10n::localized(QStringLiteral("No clicks were recorded.")));
  } else if (state.clicks == 1) {
    autoNote_->setText(L10n::localized(QStringLiteral("1 click was recorded.")));
  } else {
    autoNote_->setText(L10n::localized(QStringLiteral("%d clicks were recorded."), {state.clicks}));
  }
  autoButton_->setEnabled(!state.noClickData && state.clicks > 0);
  removeAllButton_->setEnabled(state.zoomCount > 0);
}

}  // namespace pictavo
