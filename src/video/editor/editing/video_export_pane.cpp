#include "video/editor/editing/video_export_pane.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/editor/editing/video_export_preset.h"
#include "video/inspector/video_backdrop_swatch.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_pane_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// The pane shows at most this many frame rates (120, 60, 30, 15).
constexpr int frameRateSegments = 4;

void setChecked(QCheckBox* box, bool on) {
  const QSignalBlocker quiet(box);
  box->setChecked(on);
}

}  // namespace

VideoExportPane::VideoExportPane(QWidget* parent) : QWidget(parent) {
  using L10n::localized;
  QPointer<VideoExportPane> weak = this;
  const auto report = [weak](auto member) {
    return [weak, member](auto... values) {
      if (weak && (weak->*member)) (weak->*member)(values...);
    };
  };
  const auto command = [weak](std::function<void()> VideoExportPane::*member) {
    return [weak, member] {
      if (weak && (weak->*member)) (weak->*member)();
    };
  };

  auto* presetRow = new QWidget;
  auto* presetLayout = new QHBoxLayout(presetRow);
  presetLayout->setContentsMargins(0, 0, 0, 0);
  presetLayout->setSpacing(6);
  const auto presets = VideoExportPreset::all();
  for (int i = 0; i < int(presets.size()); ++i) {
    auto* button = new VideoPresetButton(presets[std::size_t(i)].name);
    button->setToolTip(presets[std::size_t(i)].detail);
    setIdentifier(button, QStringLiteral("video.export.preset.%1").arg(i));
    connect(button, &QAbstractButton::clicked, this, [weak, i] {
      if (weak && weak->onPreset) weak->onPreset(i);
    });
    presetLayout->addWidget(button, 1);
    presets_.push_back(button);
  }

  format_ = VideoInspector::segmentedControl({localized(QStringLiteral("MP4 Video")), localized(QStringLiteral("GIF"))},
                                             QStringLiteral("video.export.format"), localized(QStringLiteral("Format")),
                                             report(&VideoExportPane::onFormat));
  QStringList rates;
  for (int i = 0; i < frameRateSegments; ++i) rates << QString();
  frameRate_ = VideoInspector::segmentedControl(rates, QStringLiteral("video.export.fps"),
                                                localized(QStringLiteral("Frame Rate")),
                                                report(&VideoExportPane::onFrameRate));
  quality_ = VideoInspector::segmentedControl(
      {localized(QStringLiteral("High")), localized(QStringLiteral("Standard")), localized(QStringLiteral("Smaller"))},
      QStringLiteral("video.export.quality"), localized(QStringLiteral("Quality")), report(&VideoExportPane::onQuality));
  codec_ = VideoInspector::segmentedControl(
      {localized(QStringLiteral("H.264 · Compatible")), localized(QStringLiteral("HEVC · Smaller"))},
      QStringLiteral("video.export.codec"), localized(QStringLiteral("Codec")), report(&VideoExportPane::onCodec));

  resolution_ = new VideoPaneControl<ThemedComboBox>;
  resolution_->setAccessibleName(localized(QStringLiteral("Resolution")));
  setIdentifier(resolution_, QStringLiteral("video.export.resolution"));
  connect(resolution_, &QComboBox::activated, this, [weak](int index) {
    if (!weak || !weak->onResolution) return;
    if (const auto resolution = enumFromRaw<VideoResolution>(weak->resolution_->itemData(index).toString()))
      weak->onResolution(*resolution);
  });

  hdr_ = VideoInspector::checkbox(QStringLiteral("Keep HDR"), QStringLiteral("video.export.hdr"));
  connect(hdr_, &QCheckBox::clicked, this, report(&VideoExportPane::onKeepsHDR));
  hdrNote_ = VideoInspector::note(
      localized(QStringLiteral("Keeps the highlights of bright video and photos, as HEVC. It looks dull in apps that "
                                "don't show HDR; turned off, the video looks the same everywhere.")));
  microphone_ = VideoInspector::checkbox(QStringLiteral("Microphone"), QStringLiteral("video.export.microphone"));
  system_ = VideoInspector::checkbox(QStringLiteral("System Audio"), QStringLiteral("video.export.system"));
  connect(microphone_, &QCheckBox::clicked, this, [weak](bool on) {
    if (weak && weak->onTrack) weak->onTrack(RecordingAudioRole::microphone, on);
  });
  connect(system_, &QCheckBox::clicked, this, [weak](bool on) {
    if (weak && weak->onTrack) weak->onTrack(RecordingAudioRole::systemAudio, on);
  });
  burnCaptions_ = VideoInspector::checkbox(QStringLiteral("Burn Into Video"), QStringLiteral("video.export.captions.burn"),
                                           QStringLiteral("Draws the captions into the picture, as the preview shows them"));
  captionFiles_ = VideoInspector::checkbox(
      QStringLiteral("Save SRT and WebVTT Beside It"), QStringLiteral("video.export.captions.files"),
      QStringLiteral("Export… also saves the captions as subtitle files named like the video, which players show and "
                     "can turn off"));
  connect(burnCaptions_, &QCheckBox::clicked, this, report(&VideoExportPane::onBurnCaptions));
  connect(captionFiles_, &QCheckBox::clicked, this, report(&VideoExportPane::onCaptionFiles));
  exportCaptions_ = new OBButton(localized(QStringLiteral("Export Captions…")), OBButton::Style::secondary);
  setIdentifier(exportCaptions_, QStringLiteral("video.export.captions.file"));
  connect(exportCaptions_, &QAbstractButton::clicked, this, command(&VideoExportPane::onExportCaptions));

  frameRateNote_ = VideoInspector::note({});
  setIdentifier(frameRateNote_, QStringLiteral("video.export.fpsNote"));
  gifNote_ = VideoInspector::note(localized(QStringLiteral("GIFs can be at most 30 seconds long. Trim, cut or speed up "
                                                           "the recording to 30 seconds or less to export a GIF.")));
  setIdentifier(gifNote_, QStringLiteral("video.export.gifNote"));

  soundSection_ = VideoInspector::section(localized(QStringLiteral("Sound")), {microphone_, system_}, 6);
  auto* qualitySection = VideoInspector::section(localized(QStringLiteral("Quality")), {quality_}, 6);
  auto* codecSection = VideoInspector::section(localized(QStringLiteral("Codec")), {codec_}, 6);
  lossySections_ = {qualitySection, codecSection};
  hdrSection_ = VideoInspector::section(localized(QStringLiteral("Dynamic Range")), {hdr_, hdrNote_}, 6);
  captionSection_ = VideoInspector::section(localized(QStringLiteral("Captions")),
                                            {burnCaptions_, captionFiles_, exportCaptions_}, 6);
  auto* settings = VideoInspector::column(
      {VideoInspector::section(localized(QStringLiteral("Presets")), {presetRow}, 6),
       VideoInspector::section(localized(QStringLiteral("Format")), {format_}, 6),
       VideoInspector::section(localized(QStringLiteral("Resolution")), {resolution_}, 6),
       VideoInspector::section(localized(QStringLiteral("Frame Rate")), {frameRate_, frameRateNote_}, 6), qualitySection,
       codecSection, hdrSection_, soundSection_, captionSection_},
      {}, 14);
  auto* settingsArea = new QWidget;
  VideoInspector::scrollContainer(settings, settingsArea);

  auto* estimateTitle = VideoInspector::heading(localized(QStringLiteral("Estimated size")));
  estimateValue_ = VideoInspector::heading({});
  setIdentifier(estimateValue_, QStringLiteral("video.export.estimate"));
  estimateDetail_ = VideoInspector::note({});
  estimateDetail_->setFont(Theme::monoFont(11));
  auto* estimateRow = new QHBoxLayout;
  estimateRow->addWidget(estimateTitle);
  estimateRow->addStretch(1);
  estimateRow->addWidget(estimateValue_);

  export_ = new OBButton(localized(QStringLiteral("Export…")), OBButton::Style::primary);
  copy_ = new OBButton(localized(QStringLiteral("Copy to Clipboard")), OBButton::Style::secondary);
  saveNew_ = new OBButton(localized(QStringLiteral("Save as New Recording")), OBButton::Style::link);
  setIdentifier(export_, QStringLiteral("video.export"));
  setIdentifier(copy_, QStringLiteral("video.copy"));
  setIdentifier(saveNew_, QStringLiteral("video.saveNew"));
  connect(export_, &QAbstractButton::clicked, this, command(&VideoExportPane::onExport));
  connect(copy_, &QAbstractButton::clicked, this, command(&VideoExportPane::onCopy));
  connect(saveNew_, &QAbstractButton::clicked, this, command(&VideoExportPane::onSaveNew));

  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(20, 8, 20, 16);
  bottom->setSpacing(8);
  bottom->addLayout(estimateRow);
  bottom->addWidget(estimateDetail_);
  bottom->addWidget(gifNote_);
  bottom->addSpacing(4);
  bottom->addWidget(export_);
  bottom->addWidget(copy_);
  bottom->addWidget(saveNew_, 0, Qt::AlignHCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(settingsArea, 1);
  layout->addLayout(bottom);
  show(VideoExportPaneModel::state({}));
}

void VideoExportPane::show(const VideoExportPaneState& state) {
  state_ = state;
  format_->setSelectedSegment(state.formatSegment);
  for (int i = 0; i < frameRateSegments; ++i) {
    const bool offered = i < int(state.frameRates.size());
    frameRate_->segment(i)->setVisible(offered);
    if (!offered) continue;
    frameRate_->setSegmentTitle(i, QString::number(state.frameRates[std::size_t(i)]));
    frameRate_->segment(i)->setEnabled(state.frameRateEnabled[std::size_t(i)]);
  }
  frameRate_->setSelectedSegment(state.frameRateSegment);
  quality_->setSelectedSegment(state.qualitySegment);
  codec_->setSelectedSegment(state.codecSegment);
  codec_->segment(0)->setEnabled(state.h264Enabled);
  setChecked(hdr_, state.keepsHDR);
  hdrSection_->setVisible(!state.hdrHidden);
  for (auto* section : lossySections_) section->setVisible(!state.lossyHidden);
  soundSection_->setVisible(!state.soundHidden);

  for (std::size_t i = 0; i < presets_.size() && i < state.presets.size(); ++i) {
    presets_[i]->setChosen(state.presets[i].chosen);
    presets_[i]->setByteSize(state.presets[i].byteSize);
    presets_[i]->setEnabled(state.controlsEnabled);
  }

  {
    const QSignalBlocker quiet(resolution_);
    resolution_->clear();
    for (const auto& item : state.resolutions) {
      resolution_->addItem(item.title, rawValue(item.resolution));
    }
    resolution_->setCurrentIndex(state.resolutionIndex);
  }
  frameRateNote_->setText(state.frameRateNote);
  frameRateNote_->setVisible(!state.frameRateNote.isEmpty());
  setChecked(microphone_, state.microphoneOn);
  setChecked(system_, state.systemOn);
  microphone_->setEnabled(state.microphoneEnabled);
  system_->setEnabled(state.systemEnabled);
  gifNote_->setVisible(state.gifNoteShown);
  estimateValue_->setText(state.estimateValue);
  estimateDetail_->setText(state.estimateDetail);

  for (QWidget* control : std::initializer_list<QWidget*>{format_, frameRate_, quality_, codec_, resolution_, hdr_}) {
    control->setEnabled(state.controlsEnabled);
  }
  for (QWidget* command : std::initializer_list<QWidget*>{export_, copy_, saveNew_}) {
    command->setEnabled(state.commandsEnabled);
  }
  captionSection_->setVisible(!state.captionsHidden);
  setChecked(burnCaptions_, state.burnOn);
  burnCaptions_->setEnabled(state.burnEnabled);
  setChecked(captionFiles_, state.filesOn);
  captionFiles_->setEnabled(state.filesEnabled);
  captionFiles_->setVisible(!state.filesHidden);
  exportCaptions_->setEnabled(state.exportCaptionsEnabled);
}

}  // namespace pictavo
