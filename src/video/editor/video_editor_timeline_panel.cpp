#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/timeline/video_editor_chrome.h"
#include "video/timeline/video_editor_style.h"
#include "video/timeline/video_timeline_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {
namespace {

using Lane = VideoTimelineView::OptionalLane;

constexpr int columnWidth = 136;

Label* laneLabel(const char* title, QWidget* parent) {
  Label* label = makeLabel(L10n::localized(QString::fromLatin1(title)), 12, Theme::textPrimary(), 1, false,
                           Theme::FontWeight::semibold);
  label->setParent(parent);
  return label;
}

SymbolButton* timelineButton(const char* symbol, const char* label, const char* keys, const char* identifier) {
  auto* button = new SymbolButton(QString::fromLatin1(symbol), L10n::localized(QString::fromLatin1(label)),
                                  SymbolButton::Style::toolbar, 20);
  button->setToolTip(L10n::localized(QString::fromLatin1(label)) + QString::fromUtf8(keys));
  button->setObjectName(QString::fromLatin1(identifier));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// The lower band: a column of lane labels with the timeline's zoom control, the timeline, and under it the kept
// length, the key legend and the marker keys.
QWidget* VideoEditorWindowController::buildTimelinePanel(QWidget* parent) {
  QPointer self(this);
  auto* panel = new VideoEditorPane(VideoEditorStyle::background(), false, false, false, parent);
  timeline_ = new VideoTimelineView(panel);
  timeline_->setObjectName(QStringLiteral("video.timeline"));
  auto* column = new QWidget(panel);
  column->setFixedWidth(columnWidth);

  timelineZoom_ = new QSlider(Qt::Horizontal, column);
  timelineZoom_->setRange(0, 1000);
  timelineZoom_->setFocusPolicy(Qt::NoFocus);
  timelineZoom_->setObjectName(QStringLiteral("video.timelineZoom"));
  // Read as a slider whose value is the zoom (2.0 for 2×), not its position on the track.
  setAccessibleSliderValue(timelineZoom_, [timeline = QPointer(timeline_)](int position) {
    return timeline ? std::pow(timeline->maximumZoom(), position / 1000.0) : 1.0;
  });
  timelineZoom_->setAccessibleName(L10n::localized(QStringLiteral("Timeline Zoom")));
  timelineZoom_->setToolTip(L10n::localized(QStringLiteral("Timeline Zoom")) + QStringLiteral(" (− =)"));
  timelineZoomOut_ = timelineButton("minus.magnifyingglass", "Zoom Out of Timeline", " (−)", "video.timelineZoomOut");
  timelineZoomIn_ = timelineButton("plus.magnifyingglass", "Zoom Into Timeline", " (=)", "video.timelineZoomIn");
  // Every change the user makes (a drag, a click on the groove, a key) zooms; the editor's own settings of the
  // value are made with its signals blocked.
  QObject::connect(timelineZoom_, &QSlider::valueChanged, this, [self](int value) {
    if (!self) return;
    self->timeline_->setZoom(std::pow(self->timeline_->maximumZoom(), value / 1000.0), self->zoomAnchor());
  });
  QObject::connect(timelineZoomOut_, &QAbstractButton::clicked, this, [self] {
    if (self) self->stepTimelineZoom(0.5);
  });
  QObject::connect(timelineZoomIn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->stepTimelineZoom(2.0);
  });
  auto* zoomControl = new QWidget(column);
  auto* zoomLayout = new QHBoxLayout(zoomControl);
  zoomLayout->setContentsMargins(0, 0, 0, 0);
  zoomLayout->setSpacing(2);
  for (QWidget* view : std::initializer_list<QWidget*>{timelineZoomOut_, timelineZoom_, timelineZoomIn_})
    zoomLayout->addWidget(view);
  zoomControl->setGeometry(-4, 9 - 11, columnWidth + 4, 22);

  microphoneMute_ = new SymbolButton(QStringLiteral("speaker.wave.2"), L10n::localized(QStringLiteral("Mute Microphone")),
                                     SymbolButton::Style::toolbar, 24, column);
  systemMute_ = new SymbolButton(QStringLiteral("speaker.wave.2"), L10n::localized(QStringLiteral("Mute System Audio")),
                                 SymbolButton::Style::toolbar, 24, column);
  microphoneMute_->setObjectName(QStringLiteral("video.mute.microphone"));
  systemMute_->setObjectName(QStringLiteral("video.mute.system"));
  for (SymbolButton* mute : {microphoneMute_, systemMute_}) mute->setFocusPolicy(Qt::NoFocus);
  QObject::connect(microphoneMute_, &QAbstractButton::clicked, this, [self] {
    if (self) self->toggleMute(RecordingAudioRole::microphone);
  });
  QObject::connect(systemMute_, &QAbstractButton::clicked, this, [self] {
    if (self) self->toggleMute(RecordingAudioRole::systemAudio);
  });
  microphoneTitle_ = makeLabel(L10n::localized(QStringLiteral("Microphone")), 12);
  systemTitle_ = makeLabel(L10n::localized(QStringLiteral("System Audio")), 12);
  microphoneTitle_->setParent(column);
  systemTitle_->setParent(column);

  // The fixed lanes' labels at their lanes' middles; the optional lanes' follow their lanes.
  for (const auto& [title, middle] : {std::pair{"Video", 51}, std::pair{"Zoom", 96}, std::pair{"Speed", 130}}) {
    Label* label = laneLabel(title, column);
    label->adjustSize();
    label->move(0, middle - label->height() / 2);
  }
  struct LaneViews {
    Lane lane;
    Label* label;
    SymbolButton* mute;
  };
  const std::vector<LaneViews> lanes{{Lane::masks, laneLabel("Mask", column), nullptr},
                                     {Lane::pointer, laneLabel("Pointer", column), nullptr},
                                     {Lane::keys, laneLabel("Keys", column), nullptr},
                                     {Lane::captions, laneLabel("Captions", column), nullptr},
                                     {Lane::microphone, microphoneTitle_, microphoneMute_},
                                     {Lane::system, systemTitle_, systemMute_}};
  timeline_->onLanes = [self, lanes] {
    if (!self) return;
    VideoTimelineView* timeline = self->timeline_;
    for (const LaneViews& views : lanes) {
      const VideoTimelineView::Band band = timeline->laneFrame(views.lane);
      const bool shown = timeline->isLaneShown(views.lane);
      const int middle = int(std::round(band.y + band.height / 2));
      const int titleWidth = views.mute ? columnWidth - 26 : columnWidth;
      views.label->setGeometry(0, middle - 9, titleWidth, 18);
      views.label->setVisible(shown);
      if (views.mute) {
        views.mute->move(columnWidth - views.mute->width(), middle - views.mute->height() / 2);
        views.mute->setVisible(shown);
      }
    }
    timeline->setFixedHeight(int(std::ceil(timeline->preferredHeight())));
  };

  // The bottom row: the legend gives way before the kept length does.
  keepLabel_ = new QLabel(panel);
  keepLabel_->setTextFormat(Qt::RichText);
  keepLabel_->setObjectName(QStringLiteral("video.keep"));
  Label* legend = makeLabel(L10n::localized(QStringLiteral(
                                "Space Play · ← → Frame · Shift+← Shift+→ 1 Second · Z Zoom · S Speed Up · M Mask · "
                                "X Cut · Backspace Delete")),
                            12, Theme::textSecondary());
  legend->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  markerKeys_ = makeLabel(QStringLiteral(" · ") + L10n::localized(QStringLiteral("; ' Markers")), 12,
                          Theme::textSecondary());
  markerKeys_->setObjectName(QStringLiteral("video.markerKeys"));
  markerKeys_->hide();  // until a recording with markers is loaded
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(20 + columnWidth + 2 + 12, 0, 20, 0);
  bottom->setSpacing(0);
  bottom->addWidget(keepLabel_);
  bottom->addSpacing(16);
  bottom->addWidget(legend, 1);
  bottom->addWidget(markerKeys_);

  auto* lanesRow = new QHBoxLayout;
  lanesRow->setContentsMargins(20, 0, 8, 0);
  lanesRow->setSpacing(2);
  lanesRow->addWidget(column);
  lanesRow->addWidget(timeline_, 1);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 12, 0, 14);
  layout->setSpacing(10);
  layout->addLayout(lanesRow);
  layout->addLayout(bottom);
  timeline_->onLanes();
  return panel;
}

double VideoEditorWindowController::zoomAnchor() const {
  const double start = timeline_->visibleStart();
  const double end = start + timeline_->visibleLength();
  return currentTime_ >= start && currentTime_ <= end ? currentTime_ : (start + end) / 2;
}

void VideoEditorWindowController::stepTimelineZoom(double factor) {
  timeline_->setZoom(timeline_->zoomLevel() * factor, zoomAnchor());
}

void VideoEditorWindowController::toggleMute(RecordingAudioRole role) {
  bool& mutes = role == RecordingAudioRole::microphone ? edit_.mutesMicrophone : edit_.mutesSystemAudio;
  mutes = !mutes;
  editChanged(true, true);
}

}  // namespace pictavo
