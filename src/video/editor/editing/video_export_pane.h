#pragma once

#include "media/export/recording_audio_role.h"
#include "video/editor/editing/video_export_pane_model.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;

namespace pictavo {

class Label;
class OBButton;
class SegmentedControl;
class VideoPresetButton;

// The Export tab: presets, format, resolution, frame rate, quality, codec, HDR, sound tracks and captions over the
// size estimate and the Export…, Copy and Save as New Recording commands. It keeps no state: its owner applies
// the reports and hands back the whole new state through show().
class VideoExportPane : public QWidget {
  Q_OBJECT

 public:
  explicit VideoExportPane(QWidget* parent = nullptr);

  void show(const VideoExportPaneState& state);
  const VideoExportPaneState& shown() const { return state_; }

  std::function<void(int preset)> onPreset;
  std::function<void(int segment)> onFormat;
  std::function<void(int segment)> onFrameRate;
  std::function<void(int segment)> onQuality;
  std::function<void(int segment)> onCodec;
  std::function<void(VideoResolution)> onResolution;
  std::function<void(bool)> onKeepsHDR;
  std::function<void(RecordingAudioRole, bool keeps)> onTrack;
  std::function<void(bool)> onBurnCaptions;
  std::function<void(bool)> onCaptionFiles;
  std::function<void()> onExportCaptions;
  std::function<void()> onExport;
  std::function<void()> onCopy;
  std::function<void()> onSaveNew;

  SegmentedControl* formatControl() const { return format_; }
  SegmentedControl* frameRateControl() const { return frameRate_; }
  QComboBox* resolutionPopup() const { return resolution_; }
  QCheckBox* captionFilesBox() const { return captionFiles_; }
  QCheckBox* microphoneBox() const { return microphone_; }
  OBButton* exportButton() const { return export_; }
  const std::vector<VideoPresetButton*>& presetButtons() const { return presets_; }

 private:
  VideoExportPaneState state_;
  std::vector<VideoPresetButton*> presets_;
  SegmentedControl* format_ = nullptr;
  SegmentedControl* frameRate_ = nullptr;
  SegmentedControl* quality_ = nullptr;
  SegmentedControl* codec_ = nullptr;
  QComboBox* resolution_ = nullptr;
  QCheckBox* hdr_ = nullptr;
  Label* hdrNote_ = nullptr;
  QCheckBox* microphone_ = nullptr;
  QCheckBox* system_ = nullptr;
  QCheckBox* burnCaptions_ = nullptr;
  QCheckBox* captionFiles_ = nullptr;
  OBButton* exportCaptions_ = nullptr;
  Label* frameRateNote_ = nullptr;
  Label* estimateValue_ = nullptr;
  Label* estimateDetail_ = nullptr;
  Label* gifNote_ = nullptr;
  OBButton* export_ = nullptr;
  OBButton* copy_ = nullptr;
  OBButton* saveNew_ = nullptr;
  QWidget* soundSection_ = nullptr;
  std::vector<QWidget*> lossySections_;
  QWidget* hdrSection_ = nullptr;
  QWidget* captionSection_ = nullptr;
};

}  // namespace pictavo
