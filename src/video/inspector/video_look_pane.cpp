#include "video/inspector/video_look_pane.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/color/color_panel_owner.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "media/scene/video_crop.h"
#include "phone/phone_source.h"
#include "video/inspector/video_area_pad.h"
#include "video/inspector/video_backdrop_swatch.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_pane_control.h"
#include "video/inspector/video_slider_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPointer>

#include <chrono>

namespace pictavo {
namespace {

constexpr VideoAspect lookAspects[] = {VideoAspect::auto_, VideoAspect::wide, VideoAspect::vertical,
                                       VideoAspect::square, VideoAspect::standard};
constexpr VideoFraming lookFramings[] = {VideoFraming::fit, VideoFraming::fill, VideoFraming::followPointer};
constexpr PhoneFrameColor frameColors[] = {PhoneFrameColor::graphite, PhoneFrameColor::silver, PhoneFrameColor::gold};

QString aspectTitle(VideoAspect aspect) {
  switch (aspect) {
    case VideoAspect::wide: return QStringLiteral("16:9");
    case VideoAspect::vertical: return QStringLiteral("9:16");
    case VideoAspect::square: return QStringLiteral("1:1");
    case VideoAspect::standard: return QStringLiteral("4:3");
    case VideoAspect::auto_: break;
  }
  return L10n::localized(QStringLiteral("Auto"));
}

QString framingTitle(VideoFraming framing) {
  switch (framing) {
    case VideoFraming::fill: return L10n::localized(QStringLiteral("Fill Canvas"));
    case VideoFraming::followPointer: return L10n::localized(QStringLiteral("Follow Pointer"));
    case VideoFraming::fit: break;
  }
  return L10n::localized(QStringLiteral("Fit to Canvas"));
}

// The raw text of a frame colour as the edit keeps it, and its title.
QString frameColorRaw(PhoneFrameColor color) {
  switch (color) {
    case PhoneFrameColor::silver: return QStringLiteral("silver");
    case PhoneFrameColor::gold: return QStringLiteral("gold");
    case PhoneFrameColor::graphite: break;
  }
  return QStringLiteral("graphite");
}

template <class T, std::size_t N>
int indexIn(const T (&list)[N], T value) {
  for (std::size_t i = 0; i < N; ++i)
    if (list[i] == value) return int(i);
  return 0;
}

}  // namespace

VideoLookPane::VideoLookPane(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), ringColor_(VideoClickStyle::defaultColor) {
  build();
  refreshLook();
}

VideoLookPane::~VideoLookPane() {
  colorCommit_.cancel();
  ColorPanel::release(this);
}

void VideoLookPane::build() {
  QWidget* presets = buildPresets();
  QWidget* background = buildBackground();
  QWidget* shape = buildShape();
  QWidget* crop = buildCrop();
  buildDevice();
  QPointer<VideoLookPane> weak = this;
  const auto frameSlider = [weak](const char* title, const char* identifier, double upper,
                                  double VideoLook::*member) {
    auto* row = new VideoSliderRow(L10n::localized(QString::fromUtf8(title)), QString::fromUtf8(identifier),
                                   VideoSliderRow::percent(), 0, upper);
    row->onChange = [weak, member](double value, bool live) {
      if (!weak) return;
      VideoLook look = weak->look_;
      look.*member = value;
      weak->reportLook(look, live);
    };
    return row;
  };
  padding_ = frameSlider("Padding", "video.look.padding", VideoLook::maximumPadding, &VideoLook::padding);
  roundness_ = frameSlider("Corners", "video.look.corners", 1, &VideoLook::roundness);
  shadowRow_ = frameSlider("Shadow", "video.look.shadow", 1, &VideoLook::shadow);
  saveDefault_ = new EditorPillButton(L10n::localized(QStringLiteral("Use for New Recordings")));
  saveDefault_->setDashed(true);
  setIdentifier(saveDefault_, QStringLiteral("video.look.saveDefault"));
  saveDefault_->setToolTip(L10n::localized(QStringLiteral("New recordings open in the editor with this look")));
  connect(saveDefault_, &EditorPillButton::clicked, this, [weak] {
    if (weak && weak->onSaveDefault) weak->onSaveDefault();
  });
  buildPointer();
  buildRings();
  buildKeys();
  buildCamera();
  motionTitle_ = VideoInspector::heading(L10n::localized(QStringLiteral("Motion")));
  motionBlur_ = new VideoSliderRow(L10n::localized(QStringLiteral("Motion Blur")), QStringLiteral("video.motionBlur"),
                                   VideoSliderRow::percent(), 0, 1);
  motionBlur_->onChange = [weak](double value, bool live) {
    if (weak && weak->onMotionBlur) weak->onMotionBlur(value, live);
  };
  motionNote_ = VideoInspector::note(
      L10n::localized(QStringLiteral("Blurs zooms and the drawn pointer as they move, as a camera does.")));

  std::vector<std::pair<QWidget*, int>> rows;
  const auto add = [&rows](QWidget* view, int spacingAfter) { rows.emplace_back(view, spacingAfter); };
  add(presets, 16), add(background, 16), add(shape, 16), add(crop, 16), add(deviceRow_, 10), add(deviceColors_, 16);
  add(padding_, 16), add(roundness_, 16), add(shadowRow_, 16), add(saveDefault_, 26);
  add(pointerTitle_, 8), add(pointerNote_, 16), add(pointerRow_, 10), add(pointerSize_, 16);
  add(pointerSmoothing_, 16), add(pointerIdle_, 8), add(pointerPulse_, 16), add(pointerEndingRow_, 16);
  add(ringsRow_, 10), add(ringColors_, 16), add(clickSounds_, 26);
  add(keysTitle_, 8), add(keysNote_, 16), add(keysRow_, 10), add(keysSize_, 16), add(keysPositionRow_, 26);
  add(cameraTitle_, 8), add(cameraRow_, 10), add(cameraShape_, 16), add(cameraSize_, 16), add(cameraZoomed_, 16);
  add(cameraCornerRow_, 16), add(cameraMirror_, 10), add(cameraNote_, 26);
  add(motionTitle_, 8), add(motionBlur_, 8), add(motionNote_, 16);
  QList<QWidget*> views;
  for (const auto& row : rows) views << row.first;
  const QList<QWidget*> natural = {deviceColors_, saveDefault_, pointerIdle_, pointerPulse_,
                                   ringColors_,   clickSounds_, cameraMirror_};
  StackView* content = VideoInspector::column(views, natural, 16);
  for (const auto& [view, spacing] : rows)
    if (spacing != 16) content->setCustomSpacing(spacing, view);
  VideoInspector::scrollContainer(content, this);
}

QWidget* VideoLookPane::buildBackground() {
  QPointer<VideoLookPane> weak = this;
  std::vector<std::optional<QString>> backgrounds{std::nullopt};
  for (const QString& id : VideoLook::builtInBackdropIds()) backgrounds.emplace_back(id);
  for (std::size_t i = 0; i < backgrounds.size(); ++i) {
    auto* swatch = new VideoBackdropSwatch(VideoBackdropChoice::forBackground(backgrounds[i]));
    setIdentifier(swatch, QStringLiteral("video.look.background.%1").arg(i));
    swatch->setAccessibleName(swatch->toolTip());
    connect(swatch, &VideoBackdropSwatch::clicked, this, [weak, background = backgrounds[i]] {
      if (weak) weak->setBackground(background, false);
    });
    swatches_.push_back(swatch);
  }
  customSwatch_ = new SymbolButton(QStringLiteral("eyedropper"), L10n::localized(QStringLiteral("Custom Color…")),
                                   SymbolButton::Style::toolbar, 30);
  setIdentifier(customSwatch_, QStringLiteral("video.look.background.custom"));
  customSwatch_->setAccessibleName(L10n::localized(QStringLiteral("Custom Color…")));
  customSwatch_->setToolTip(L10n::localized(QStringLiteral("Custom Color…")));
  connect(customSwatch_, &SymbolButton::clicked, this, [weak] {
    if (weak) weak->openColorPanel();
  });
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(9);
  layout->setVerticalSpacing(8);
  QList<QWidget*> cells(swatches_.begin(), swatches_.end());
  cells << customSwatch_;
  for (int i = 0; i < cells.size(); ++i) layout->addWidget(cells[i], i / 7, i % 7);
  for (int column = 0; column < 7; ++column) layout->setColumnMinimumWidth(column, 30);
  layout->setColumnStretch(7, 1);
  return vStack({VideoInspector::heading(L10n::localized(QStringLiteral("Background"))), grid}, 8);
}

QWidget* VideoLookPane::buildShape() {
  QPointer<VideoLookPane> weak = this;
  QStringList aspects;
  for (VideoAspect aspect : lookAspects) aspects << aspectTitle(aspect);
  aspectControl_ = VideoInspector::segmentedControl(aspects, QStringLiteral("video.look.aspect"),
                                                    L10n::localized(QStringLiteral("Shape")), [weak](int index) {
                                                      if (!weak || index < 0 || index >= int(std::size(lookAspects)))
                                                        return;
                                                      VideoLook look = weak->look_;
                                                      look.aspect = lookAspects[index];
                                                      weak->reportLook(look, false);
                                                    });
  framingPopup_ = new VideoPaneControl<ThemedComboBox>;
  for (VideoFraming framing : lookFramings) framingPopup_->addItem(framingTitle(framing));
  framingPopup_->setFont(Theme::font(12));
  setIdentifier(framingPopup_, QStringLiteral("video.look.framing"));
  framingPopup_->setAccessibleName(L10n::localized(QStringLiteral("Framing")));
  connect(framingPopup_, &QComboBox::activated, this, [weak](int index) {
    if (!weak || index < 0 || index >= int(std::size(lookFramings))) return;
    VideoLook look = weak->look_;
    look.framing = lookFramings[index];
    weak->reportLook(look, false);
  });
  QWidget* framingRow = hStack(
      {makeLabel(L10n::localized(QStringLiteral("Framing")), 13, Theme::textPrimary()), new Spacer, framingPopup_}, 8);
  return VideoInspector::section(L10n::localized(QStringLiteral("Shape")), {aspectControl_, framingRow}, 8);
}

QWidget* VideoLookPane::buildCrop() {
  QPointer<VideoLookPane> weak = this;
  cropPad_ = new VideoAreaPad(L10n::localized(QStringLiteral("Crop Area")), true, VideoCrop::minimumSide);
  setIdentifier(cropPad_, QStringLiteral("video.crop.area"));
  cropPad_->setAccessibleName(L10n::localized(QStringLiteral("Crop Area")));
  cropPad_->onChange = [weak](QRectF area, bool final) {
    if (!weak) return;
    const std::optional<QRectF> crop = VideoCrop::normalized(area);
    weak->showCropSize(crop);
    if (weak->onCrop) weak->onCrop(crop, !final);
  };
  cropSize_ = makeLabel(QString(), 12, Theme::textSecondary());
  cropSize_->setFont(Theme::monoFont(12));
  setIdentifier(cropSize_, QStringLiteral("video.crop.size"));
  cropReset_ = VideoInspector::textButton(QStringLiteral("Reset Crop"), OBButton::Style::link, OBButton::Size::regular,
                                          std::nullopt, QStringLiteral("video.crop.reset"), QString(), [weak] {
                                            if (weak && weak->onCrop) weak->onCrop(std::nullopt, false);
                                          });
  QWidget* cropRow = hStack({cropSize_, new Spacer, cropReset_}, 8);
  Label* note = VideoInspector::note(L10n::localized(QStringLiteral(
      "Drag the edges to keep part of the recording. Zooms, masks and the pointer stay on the same spots.")));
  return VideoInspector::section(L10n::localized(QStringLiteral("Crop")), {cropPad_, cropRow, note}, 8);
}

void VideoLookPane::buildDevice() {
  QPointer<VideoLookPane> weak = this;
  deviceSwitch_ = new SwitchControl;
  setIdentifier(deviceSwitch_, QStringLiteral("video.look.device"));
  deviceSwitch_->setAccessibleName(L10n::localized(QStringLiteral("Device frame")));
  connect(deviceSwitch_, &SwitchControl::clicked, this, [weak](bool on) {
    if (!weak || !weak->recordedDevice_) return;
    VideoLook look = weak->look_;
    look.device = on ? weak->recordedDevice_ : std::nullopt;
    weak->reportLook(look, false);
  });
  deviceRow_ = VideoInspector::labelledRow(QStringLiteral("Device frame"), deviceSwitch_);
  QList<QWidget*> swatches;
  const QString titles[] = {L10n::localized(QStringLiteral("Graphite")), L10n::localized(QStringLiteral("Silver")),
                            L10n::localized(QStringLiteral("Gold"))};
  for (PhoneFrameColor color : frameColors) {
    auto* swatch = new SwatchButton(phoneFrameColorValue(color), titles[int(color)], 20);
    setIdentifier(swatch, QStringLiteral("video.look.device.") + frameColorRaw(color));
    swatch->setAccessibleName(titles[int(color)]);
    swatch->setToolTip(titles[int(color)]);
    connect(swatch, &SwatchButton::clicked, this, [weak, color] {
      if (!weak || !weak->recordedDevice_) return;
      VideoLook look = weak->look_;
      look.device = VideoDevice{weak->recordedDevice_->kind, frameColorRaw(color)};
      weak->reportLook(look, false);
    });
    deviceSwatches_.push_back(swatch);
    swatches << swatch;
  }
  deviceColors_ = hStack(swatches, 6);
  deviceColors_->setAccessibleName(L10n::localized(QStringLiteral("Frame color")));
}

void VideoLookPane::reportLook(const VideoLook& look, bool live) {
  look_ = look.normalized();
  if (onLook) onLook(look_, live);
}

void VideoLookPane::setBackground(const std::optional<QString>& background, bool live) {
  VideoLook look = look_;
  look.background = background;
  if (background && look.padding == 0 && look.roundness == 0 && look.shadow == 0) {
    look.padding = 0.06;
    look.roundness = 0.4;
    look.shadow = 0.5;
  }
  reportLook(look, live);
}

void VideoLookPane::openColorPanel() {
  const auto backdrop = VideoBackdropChoice::forBackground(look_.background);
  const QColor start = backdrop && !backdrop->colors.empty() ? backdrop->colors.front() : QColor(Qt::white);
  QPointer<VideoLookPane> weak = this;
  ColorPanel::open(
      this, start,
      [weak](const QColor& color) {
        if (weak) weak->colorChosen(color);
      },
      ColorPanel::Reports::everyChange);
  ownsColorPanel_ = true;
}

void VideoLookPane::colorChosen(const QColor& color) {
  const QColor srgb = color.toRgb();
  setBackground(ColorCode::hexString(srgb.isValid() ? srgb : color), true);
  colorCommit_.cancel();
  QPointer<VideoLookPane> weak = this;
  colorCommit_ = MainTimers::shared().schedule(std::chrono::milliseconds(400), [weak] {
    if (!weak) return;
    weak->colorCommit_ = {};
    if (weak->onLook) weak->onLook(weak->look_, false);
  });
}

void VideoLookPane::finishColorEditing() {
  if (colorCommit_.isPending()) {
    colorCommit_.cancel();
    colorCommit_ = {};
    if (onLook) onLook(look_, false);
  }
  if (ownsColorPanel_) {
    ownsColorPanel_ = false;
    ColorPanel::release(this);
  }
}

void VideoLookPane::showCropSize(const std::optional<QRectF>& crop) {
  const QRectF pixels = VideoCrop::pixelRect(crop, source_);
  cropSize_->setText(Format::pixelSize(pixels.size()));
}

void VideoLookPane::setCrop(const std::optional<QRectF>& crop, const QImage& picture, QSizeF sourceSize) {
  source_ = sourceSize;
  cropPad_->setImage(picture);
  cropPad_->setPictureSize(sourceSize);
  const std::optional<QRectF> normalized = VideoCrop::normalized(crop);
  cropPad_->setArea(normalized.value_or(QRectF(0, 0, 1, 1)));
  showCropSize(normalized);
  cropReset_->setEnabled(normalized.has_value());
}

void VideoLookPane::update(const VideoLook& look, const std::optional<VideoCursorStyle>& cursor, Pointer pointer,
                           double motionBlur, QSizeF canvas, const std::optional<VideoClickStyle>& clicks,
                           bool ringsAvailable, std::optional<bool> clickSounds,
                           const std::optional<VideoKeysStyle>& keys, Pointer keysState,
                           const std::optional<VideoBubble>& bubble, const std::optional<VideoDevice>& recordedDevice) {
  recordedDevice_ = recordedDevice;
  motionBlur_->setValue(motionBlur);
  bubble_ = bubble;
  canvas_ = canvas;
  updateCamera();
  keys_ = keys;
  updateKeys(keysState);
  look_ = look;
  cursor_ = cursor;
  rings_ = clicks;
  if (clicks) ringColor_ = clicks->color;
  refreshLook();
  updatePointer(pointer);
  updateRings(ringsAvailable);
  clickSounds_->setVisible(clickSounds.has_value());
  clickSounds_->setChecked(clickSounds.value_or(false));
  pointerTitle_->setVisible(clickSounds.has_value() || pointer != Pointer::none || ringsAvailable);
}

void VideoLookPane::refreshLook() {
  const std::vector<VideoLook::BuiltIn> builtIns = VideoLook::builtInPresets();
  for (std::size_t i = 0; i < presetButtons_.size() && i < builtIns.size(); ++i) {
    VideoLook candidate = builtIns[i].look;
    candidate.aspect = look_.aspect;
    candidate.framing = look_.framing;
    candidate.device = look_.device;
    presetButtons_[i]->setChosen(candidate == look_);
  }
  deviceRow_->setVisible(recordedDevice_.has_value());
  deviceColors_->setVisible(recordedDevice_.has_value());
  deviceSwitch_->setChecked(look_.device.has_value());
  for (std::size_t i = 0; i < deviceSwatches_.size(); ++i) {
    SwatchButton* swatch = deviceSwatches_[i];
    swatch->setChosen(look_.device && look_.device->frameColor == frameColorRaw(frameColors[i]));
    swatch->setEnabled(look_.device.has_value());
    VideoInspector::setOpacity(swatch, look_.device ? 1.0 : 0.4);
  }
  roundness_->setVisible(!look_.device);
  const auto backdrop = VideoBackdropChoice::forBackground(look_.background);
  for (VideoBackdropSwatch* swatch : swatches_) {
    const bool chosen = swatch->backdrop() ? backdrop && backdrop->id == swatch->backdrop()->id : !backdrop;
    swatch->setChosen(chosen);
  }
  customSwatch_->setSelectedState(backdrop && !VideoLook::isBuiltInBackdrop(backdrop->id));
  aspectControl_->setSelectedSegment(indexIn(lookAspects, look_.aspect));
  framingPopup_->setCurrentIndex(indexIn(lookFramings, look_.framing));
  framingPopup_->setEnabled(!look_.device);
  padding_->setValue(look_.padding);
  roundness_->setValue(look_.roundness);
  shadowRow_->setValue(look_.shadow);
}

}  // namespace pictavo
