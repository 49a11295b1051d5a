// The Look pane's lower sections: the drawn pointer, click rings and sounds, key cards and the camera bubble.
#include "foundation/l10n/l10n.h"
#include "foundation/theme/click_color_choices.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_pane_control.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_slider_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QToolButton>

namespace pictavo {
namespace {

constexpr VideoPointerEnding pointerEndings[] = {VideoPointerEnding::recorded, VideoPointerEnding::loop,
                                                 VideoPointerEnding::freeze};
constexpr VideoKeysStyle::Position keyPositions[] = {VideoKeysStyle::Position::bottom, VideoKeysStyle::Position::top};
constexpr VideoBubble::Corner bubbleCorners[] = {VideoBubble::Corner::topLeft, VideoBubble::Corner::topRight,
                                                 VideoBubble::Corner::bottomLeft, VideoBubble::Corner::bottomRight};

QCheckBox* lookCheckbox(const char* title, const char* identifier, const char* tip = nullptr) {
  return VideoInspector::checkbox(QString::fromUtf8(title), QString::fromUtf8(identifier),
                                  tip ? QString::fromUtf8(tip) : QString());
}

SwitchControl* lookSwitch(const char* label, const char* identifier, const char* tip = nullptr) {
  auto* toggle = new SwitchControl;
  setIdentifier(toggle, QString::fromUtf8(identifier));
  toggle->setAccessibleName(L10n::localized(QString::fromUtf8(label)));
  if (tip) toggle->setToolTip(L10n::localized(QString::fromUtf8(tip)));
  return toggle;
}

template <class T, std::size_t N>
int positionIn(const T (&list)[N], T value) {
  for (std::size_t i = 0; i < N; ++i)
    if (list[i] == value) return int(i);
  return 0;
}

}  // namespace

void VideoLookPane::changeCursor(const std::function<void(VideoCursorStyle&)>& change, bool live) {
  VideoCursorStyle style = cursor_.value_or(VideoCursorStyle{});
  change(style);
  cursor_ = style;
  if (onCursor) onCursor(style.shows ? std::optional<VideoCursorStyle>(style) : std::nullopt, live);
}

void VideoLookPane::buildPointer() {
  QPointer<VideoLookPane> weak = this;
  pointerTitle_ = VideoInspector::heading(L10n::localized(QStringLiteral("Pointer")));
  pointerNote_ = VideoInspector::note(L10n::localized(QStringLiteral(
      "The pointer is part of this recording's picture. To smooth and resize it here, turn off Show the pointer in "
      "Recording Settings before you record.")));
  pointerSwitch_ = lookSwitch("Show Pointer", "video.pointer.show");
  connect(pointerSwitch_, &SwitchControl::clicked, this, [weak](bool on) {
    if (!weak) return;
    weak->changeCursor([on](VideoCursorStyle& style) { style.shows = on; }, false);
    weak->updatePointer(Pointer::drawable);
  });
  pointerRow_ = VideoInspector::labelledRow(QStringLiteral("Show Pointer"), pointerSwitch_);
  pointerSize_ = new VideoSliderRow(L10n::localized(QStringLiteral("Size")), QStringLiteral("video.pointer.size"),
                                    VideoSliderRow::factor(), VideoCursorStyle::minimumSize,
                                    VideoCursorStyle::maximumSize);
  pointerSize_->onChange = [weak](double value, bool live) {
    if (weak) weak->changeCursor([value](VideoCursorStyle& style) { style.size = value; }, live);
  };
  pointerSmoothing_ = new VideoSliderRow(L10n::localized(QStringLiteral("Smoothing")),
                                         QStringLiteral("video.pointer.smoothing"), VideoSliderRow::percent(), 0, 1);
  pointerSmoothing_->onChange = [weak](double value, bool live) {
    if (weak) weak->changeCursor([value](VideoCursorStyle& style) { style.smoothing = value; }, live);
  };
  pointerIdle_ = lookCheckbox("Hide when still", "video.pointer.idle");
  connect(pointerIdle_, &QCheckBox::clicked, this, [weak](bool on) {
    if (weak) weak->changeCursor([on](VideoCursorStyle& style) { style.hidesWhenIdle = on; }, false);
  });
  pointerPulse_ = lookCheckbox("Shrink on click", "video.pointer.pulse");
  connect(pointerPulse_, &QCheckBox::clicked, this, [weak](bool on) {
    if (weak) weak->changeCursor([on](VideoCursorStyle& style) { style.pulsesOnClick = on; }, false);
  });
  pointerEnding_ = new VideoPaneControl<ThemedComboBox>;
  pointerEnding_->setFont(Theme::font(13));
  for (VideoPointerEnding ending : pointerEndings) pointerEnding_->addItem(title(ending));
  setIdentifier(pointerEnding_, QStringLiteral("video.pointer.ending"));
  pointerEnding_->setAccessibleName(L10n::localized(QStringLiteral("At the End")));
  pointerEnding_->setToolTip(L10n::localized(QStringLiteral("Back to Start lets the video loop without the pointer jumping")));
  connect(pointerEnding_, &QComboBox::activated, this, [weak](int index) {
    if (!weak || index < 0 || index >= int(std::size(pointerEndings))) return;
    weak->changeCursor([index](VideoCursorStyle& style) { style.ending = pointerEndings[index]; }, false);
  });
  pointerEndingRow_ = VideoInspector::labelledRow(QStringLiteral("At the End"), pointerEnding_);
}

void VideoLookPane::updatePointer(Pointer state) {
  pointerNote_->setVisible(state == Pointer::inVideo);
  const VideoCursorStyle style = cursor_.value_or(VideoCursorStyle{});
  const bool on = cursor_ && cursor_->shows;
  const bool drawable = state == Pointer::drawable;
  pointerRow_->setVisible(drawable);
  pointerSwitch_->setChecked(on);
  for (VideoSliderRow* row : {pointerSize_, pointerSmoothing_}) {
    row->setVisible(drawable);
    row->setEnabled(on);
  }
  for (QWidget* view : QList<QWidget*>{pointerIdle_, pointerPulse_, pointerEndingRow_}) view->setVisible(drawable);
  for (QWidget* view : QList<QWidget*>{pointerIdle_, pointerPulse_, pointerEnding_}) view->setEnabled(on);
  pointerIdle_->setChecked(style.hidesWhenIdle);
  pointerPulse_->setChecked(style.pulsesOnClick);
  pointerEnding_->setCurrentIndex(positionIn(pointerEndings, style.ending));
  pointerSize_->setValue(style.size);
  pointerSmoothing_->setValue(style.smoothing);
}

void VideoLookPane::buildRings() {
  QPointer<VideoLookPane> weak = this;
  ringsSwitch_ = lookSwitch("Show Click Rings", "video.clicks.show",
                            "Draws a ring at each click, as Recording Settings can while recording");
  connect(ringsSwitch_, &SwitchControl::clicked, this, [weak](bool on) {
    if (!weak) return;
    weak->rings_ = on ? std::optional<VideoClickStyle>(VideoClickStyle{weak->ringColor_}) : std::nullopt;
    weak->updateRings(true);
    if (weak->onRings) weak->onRings(weak->rings_);
  });
  ringsRow_ = VideoInspector::labelledRow(QStringLiteral("Show Click Rings"), ringsSwitch_);
  QList<QWidget*> swatches;
  const std::vector<ClickColorChoice> choices = clickColorChoices();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const ClickColorChoice& choice = choices[i];
    auto* swatch = new SwatchButton(ColorCode::parse(choice.color).value_or(QColor(Qt::yellow)), choice.name, 20);
    setIdentifier(swatch, QStringLiteral("video.clicks.color.%1").arg(i));
    swatch->setAccessibleName(choice.name);
    swatch->setToolTip(choice.name);
    connect(swatch, &SwatchButton::clicked, this, [weak, color = choice.color] {
      if (!weak) return;
      weak->ringColor_ = color;
      weak->rings_ = VideoClickStyle{color};
      weak->updateRings(true);
      if (weak->onRings) weak->onRings(weak->rings_);
    });
    ringSwatches_.push_back(swatch);
    swatches << swatch;
  }
  ringColors_ = hStack(swatches, 6);
  ringColors_->setAccessibleName(L10n::localized(QStringLiteral("Click ring color")));
  clickSounds_ = lookCheckbox("Click sounds", "video.clicks.sound", "Plays a soft click at each recorded click");
  connect(clickSounds_, &QCheckBox::clicked, this, [weak](bool on) {
    if (weak && weak->onClickSounds) weak->onClickSounds(on);
  });
}

void VideoLookPane::updateRings(bool available) {
  ringsRow_->setVisible(available);
  ringColors_->setVisible(available);
  ringsSwitch_->setChecked(rings_.has_value());
  const std::vector<ClickColorChoice> choices = clickColorChoices();
  for (std::size_t i = 0; i < ringSwatches_.size() && i < choices.size(); ++i) {
    SwatchButton* swatch = ringSwatches_[i];
    swatch->setChosen(ringColor_.compare(choices[i].color, Qt::CaseInsensitive) == 0);
    swatch->setEnabled(rings_.has_value());
    VideoInspector::setOpacity(swatch, rings_ ? 1.0 : 0.4);
  }
}

void VideoLookPane::buildKeys() {
  QPointer<VideoLookPane> weak = this;
  keysTitle_ = VideoInspector::heading(L10n::localized(QStringLiteral("Keys")));
  keysNote_ = VideoInspector::note(QString());
  keysSwitch_ = lookSwitch("Show Keys", "video.keys.show", "Draws the keys pressed while recording in a card over the video");
  connect(keysSwitch_, &SwitchControl::clicked, this, [weak](bool on) {
    if (!weak) return;
    weak->keys_ = on ? std::optional<VideoKeysStyle>(weak->keys_.value_or(VideoKeysStyle{})) : std::nullopt;
    if (weak->onKeys) weak->onKeys(weak->keys_, false);
    weak->updateKeys(Pointer::drawable);
  });
  keysRow_ = VideoInspector::labelledRow(QStringLiteral("Show Keys"), keysSwitch_);
  keysSize_ = new VideoSliderRow(L10n::localized(QStringLiteral("Size")), QStringLiteral("video.keys.size"),
                                 VideoSliderRow::factor(), VideoKeysStyle::minimumSize, VideoKeysStyle::maximumSize);
  keysSize_->onChange = [weak](double value, bool live) {
    if (!weak) return;
    VideoKeysStyle style = weak->keys_.value_or(VideoKeysStyle{});
    style.size = value;
    weak->keys_ = style;
    if (weak->onKeys) weak->onKeys(weak->keys_, live);
  };
  QStringList positions;
  for (VideoKeysStyle::Position position : keyPositions) positions << title(position);
  keysPosition_ = VideoInspector::segmentedControl(positions, QStringLiteral("video.keys.position"),
                                                   L10n::localized(QStringLiteral("Position")), [weak](int index) {
                                                     if (!weak || index < 0 || index >= int(std::size(keyPositions)))
                                                       return;
                                                     VideoKeysStyle style = weak->keys_.value_or(VideoKeysStyle{});
                                                     style.position = keyPositions[index];
                                                     weak->keys_ = style;
                                                     if (weak->onKeys) weak->onKeys(weak->keys_, false);
                                                   });
  keysPositionRow_ = VideoInspector::section(L10n::localized(QStringLiteral("Position")), {keysPosition_}, 8);
}

void VideoLookPane::updateKeys(Pointer state) {
  const bool drawable = state == Pointer::drawable;
  switch (state) {
    case Pointer::none:
      keysNote_->setText(L10n::localized(
          QStringLiteral("To show keys here, turn on Show keystrokes in Recording Settings before you record.")));
      keysNote_->setVisible(true);
      break;
    case Pointer::inVideo:
      keysNote_->setText(L10n::localized(QStringLiteral("The keys are part of this recording's picture.")));
      keysNote_->setVisible(true);
      break;
    case Pointer::drawable:
      keysNote_->setText(L10n::localized(QStringLiteral("Click a key on the timeline to leave it out.")));
      keysNote_->setVisible(keys_.has_value());
      break;
  }
  for (QWidget* view : {keysRow_, static_cast<QWidget*>(keysSize_), keysPositionRow_}) view->setVisible(drawable);
  keysSwitch_->setChecked(keys_.has_value());
  keysSize_->setEnabled(keys_.has_value());
  keysPosition_->setEnabled(keys_.has_value());
  const VideoKeysStyle style = keys_.value_or(VideoKeysStyle{});
  keysSize_->setValue(style.size);
  keysPosition_->setSelectedSegment(positionIn(keyPositions, style.position));
}

void VideoLookPane::changeBubble(const std::function<void(VideoBubble&)>& change, bool live) {
  if (!bubble_) return;
  change(*bubble_);
  updateCamera();
  if (onBubble) onBubble(*bubble_, live);
}

void VideoLookPane::buildCamera() {
  QPointer<VideoLookPane> weak = this;
  cameraTitle_ = VideoInspector::heading(L10n::localized(QStringLiteral("Camera")));
  cameraSwitch_ = lookSwitch("Show Camera", "video.camera.show", "Draws the camera recorded with the video in a bubble over it");
  connect(cameraSwitch_, &SwitchControl::clicked, this, [weak](bool on) {
    if (weak) weak->changeBubble([on](VideoBubble& bubble) { bubble.shows = on; }, false);
  });
  cameraRow_ = VideoInspector::labelledRow(QStringLiteral("Show Camera"), cameraSwitch_);
  cameraShape_ = VideoInspector::segmentedControl(
      {L10n::localized(QStringLiteral("Circle")), L10n::localized(QStringLiteral("Rounded Rectangle"))},
      QStringLiteral("video.camera.shape"), L10n::localized(QStringLiteral("Camera Shape")), [weak](int index) {
        if (!weak) return;
        weak->changeBubble(
            [index](VideoBubble& bubble) {
              bubble.shape = index == 0 ? CameraShape::circle : CameraShape::roundedRect;
              bubble.cornerRadius.reset();
            },
            false);
      });
  cameraSize_ = new VideoSliderRow(L10n::localized(QStringLiteral("Size")), QStringLiteral("video.camera.size"),
                                   VideoSliderRow::percent(), VideoBubble::minimumSize, VideoBubble::maximumSize);
  cameraSize_->onChange = [weak](double value, bool live) {
    if (!weak) return;
    const QSizeF canvas = weak->canvas_;
    weak->changeBubble(
        [value, canvas](VideoBubble& bubble) {
          const auto corner = bubble.corner(bubble.center, canvas);
          bubble.size = value;
          if (corner) bubble.center = bubble.cornerCenter(*corner, canvas);
        },
        live);
  };
  cameraZoomed_ = new VideoSliderRow(L10n::localized(QStringLiteral("Size When Zoomed In")),
                                     QStringLiteral("video.camera.zoomedSize"), VideoSliderRow::percent(),
                                     VideoBubble::minimumZoomedSize, VideoBubble::maximumZoomedSize);
  cameraZoomed_->onChange = [weak](double value, bool live) {
    if (weak) weak->changeBubble([value](VideoBubble& bubble) { bubble.zoomedSize = value; }, live);
  };
  const char* symbols[] = {"arrow.up.left", "arrow.up.right", "arrow.down.left", "arrow.down.right"};
  const QString names[] = {L10n::localized(QStringLiteral("Top Left")), L10n::localized(QStringLiteral("Top Right")),
                           L10n::localized(QStringLiteral("Bottom Left")),
                           L10n::localized(QStringLiteral("Bottom Right"))};
  cameraCorner_ = VideoInspector::segmentedControl(
      {QString(), QString(), QString(), QString()}, QStringLiteral("video.camera.corner"),
      L10n::localized(QStringLiteral("Corner")), [weak](int index) {
        if (!weak || index < 0 || index >= int(std::size(bubbleCorners))) return;
        const QSizeF canvas = weak->canvas_;
        weak->changeBubble(
            [index, canvas](VideoBubble& bubble) { bubble.center = bubble.cornerCenter(bubbleCorners[index], canvas); },
            false);
      });
  for (int i = 0; i < 4; ++i) {
    cameraCorner_->setSegmentToolTip(i, names[i]);
    const auto symbol = symbolImage(QString::fromUtf8(symbols[i]), 13);
    // Drawn once, for the always-dark editor.
    QImage picture = symbol ? symbol->rendered(Theme::textPrimary().resolve(Appearance{.dark = true}))
                            : QImage(13, 13, QImage::Format_ARGB32);
    if (!symbol) picture.fill(Qt::transparent);
    cameraCorner_->setSegmentIcon(i, picture);
  }
  cameraCornerRow_ = VideoInspector::section(L10n::localized(QStringLiteral("Corner")), {cameraCorner_}, 8);
  cameraMirror_ = lookCheckbox("Mirror", "video.camera.mirror", "Shows the camera as a mirror does, as the bubble did while recording");
  connect(cameraMirror_, &QCheckBox::clicked, this, [weak](bool on) {
    if (weak) weak->changeBubble([on](VideoBubble& bubble) { bubble.mirrors = on; }, false);
  });
  cameraNote_ = VideoInspector::note(
      L10n::localized(QStringLiteral("Drag the camera in the preview to put it anywhere. Zooms leave it where it is.")));
  cameraViews_ = {cameraTitle_, cameraRow_, cameraShape_, cameraSize_, cameraZoomed_, cameraCornerRow_, cameraMirror_,
                  cameraNote_};
}

void VideoLookPane::updateCamera() {
  for (QWidget* view : cameraViews_) view->setVisible(bubble_.has_value());
  if (!bubble_) return;
  const bool on = bubble_->shows;
  cameraSwitch_->setChecked(on);
  for (QWidget* view : QList<QWidget*>{cameraShape_, cameraCorner_, cameraMirror_}) view->setEnabled(on);
  cameraSize_->setEnabled(on);
  cameraZoomed_->setEnabled(on);
  cameraShape_->setSelectedSegment(bubble_->shape == CameraShape::circle ? 0 : 1);
  cameraSize_->setValue(bubble_->size);
  cameraZoomed_->setValue(bubble_->zoomedSize);
  const auto corner = bubble_->corner(bubble_->center, canvas_);
  cameraCorner_->setSelectedSegment(corner ? positionIn(bubbleCorners, *corner) : -1);
  cameraMirror_->setChecked(bubble_->mirrors);
}

}  // namespace pictavo
