#include "video/editor/editing/video_export_pane_model.h"

#include "capture/engine/recording/recording_models.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "media/export/video_edit_export.h"
#include "media/scene/video_scene_canvas.h"
#include "video/editor/editing/video_export_preset.h"
#include "video/timeline/video_editor_format.h"

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace VideoExportPaneModel {

namespace {

constexpr VideoQuality qualityOrder[] = {VideoQuality::high, VideoQuality::standard, VideoQuality::small};
// A GIF a few milliseconds over its limit still counts as fitting it.
constexpr double gifLengthSlack = 0.005;

QSizeF canvasOf(const VideoExportPaneInputs& inputs) {
  if (!inputs.info) return {};
  return VideoSceneCanvas::size(inputs.edit.look.value_or(VideoLook{}), inputs.edit.croppedSize(inputs.info->pixelSize));
}

QString kindText(const VideoExportSettings& settings, bool isHDR) {
  if (settings.format == RecordingFormat::gif) return QStringLiteral("GIF");
  if (isHDR && settings.keepsHDR) return QStringLiteral("HEVC HDR");
  return settings.codec == VideoCodec::hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264");
}

}  // namespace

std::vector<int> offeredFrameRates(const std::optional<VideoFileInfo>& info, double recordedFrameRate) {
  return VideoExportSettings::frameRateChoices(info ? recordedFrameRate : 30);
}

int suggestedFrameRate(const VideoExportPaneInputs& inputs) {
  const bool motion = inputs.rendererHasMotion || !inputs.edit.speeds.empty();
  return VideoExportSettings::suggestedFrameRate(motion, inputs.recordedFrameRate);
}

VideoCaptionOptions captionOptions(const VideoEdit& edit) {
  // A default VideoCaptionOptions shows captions burnt in and writes no files.
  return edit.captions.value_or(VideoCaptionOptions{});
}

VideoExportPaneState state(const VideoExportPaneInputs& inputs) {
  using L10n::localized;
  const auto& settings = inputs.settings;
  const bool isGIF = settings.format == RecordingFormat::gif;
  const bool loaded = inputs.info.has_value();
  const bool isHDR = loaded && inputs.info->isHDR;
  const double outputDuration = loaded ? VideoEditExport::outputDuration(inputs.edit, inputs.info->duration) : 0;
  const bool gifFits = !isGIF || outputDuration <= RecordingOptions::gifMaximumDuration + gifLengthSlack;
  const QSizeF canvas = canvasOf(inputs);

  VideoExportPaneState state;
  state.controlsEnabled = loaded && !inputs.exporting;
  state.commandsEnabled = loaded && gifFits && !inputs.exporting;
  state.formatSegment = isGIF ? 1 : 0;

  state.frameRates = offeredFrameRates(inputs.info, inputs.recordedFrameRate);
  auto rateAt = [&](int rate) { return std::ranges::find(state.frameRates, rate) - state.frameRates.begin(); };
  const auto chosenRate = rateAt(settings.framesPerSecond);
  const auto thirty = rateAt(30);
  const auto count = static_cast<std::ptrdiff_t>(state.frameRates.size());
  state.frameRateSegment = static_cast<int>(chosenRate < count ? chosenRate : thirty < count ? thirty : 0);
  for (const int rate : state.frameRates) state.frameRateEnabled.push_back(!isGIF || rate <= gifFrameRateLimit);

  state.qualitySegment = static_cast<int>(std::ranges::find(qualityOrder, settings.quality) - std::begin(qualityOrder));
  state.codecSegment = settings.codec == VideoCodec::hevc ? 1 : 0;
  state.keepsHDR = isHDR && settings.keepsHDR;
  state.h264Enabled = !state.keepsHDR;
  state.hdrHidden = !(isHDR && !isGIF);
  state.lossyHidden = isGIF;
  state.soundHidden = isGIF;

  const int suggested = suggestedFrameRate(inputs);
  for (const auto& preset : VideoExportPreset::all()) {
    VideoExportPaneState::Preset shown;
    if (loaded) {
      const auto made = preset.make(*inputs.info, settings, suggested);
      shown.chosen = made == settings;
      shown.byteSize = Format::bytes(made.estimatedByteCount(inputs.edit, *inputs.info, inputs.gifBytesPerPixel, inputs.movieRateFactor));
    }
    state.presets.push_back(shown);
  }

  const auto offeredResolutions =
      loaded ? resolutionChoices(canvas) : std::vector<VideoResolution>{VideoResolution::original};
  // Each resolution keeps its item and its name; the size beside it is the export's, a GIF's width cap included.
  std::size_t chosenItem = 0;
  for (const auto resolution : offeredResolutions) {
    const auto side = maximumShortSide(resolution);
    QString title = side ? QStringLiteral("%1p").arg(*side) : localized(QStringLiteral("Original"));
    if (loaded) {
      VideoExportSettings sized = settings;
      sized.resolution = resolution;
      title += QStringLiteral(" · ") + Format::pixelSize(sized.pixelSize(canvas));
    }
    if (resolution == settings.resolution) chosenItem = state.resolutions.size();
    state.resolutions.push_back({resolution, title});
  }
  state.resolutionIndex = int(chosenItem);

  if (inputs.rendererHasMotion || !inputs.edit.speeds.empty()) {
    if (settings.framesPerSecond < 60 && !isGIF) {
      state.frameRateNote = localized(QStringLiteral("Zooms, the pointer and sped-up parts look smoother at 60 fps."));
    }
  } else {
    const long recorded = loaded ? std::lround(inputs.recordedFrameRate) : 0;
    if (recorded > 0 && recorded < settings.framesPerSecond) {
      state.frameRateNote = localized(QStringLiteral("The recording has %1 fps, so %2 fps won't be smoother."))
                                .arg(recorded)
                                .arg(settings.framesPerSecond);
    }
  }

  const bool hasMicrophone = loaded && inputs.info->hasMicrophone();
  const bool hasSystemAudio = loaded && inputs.info->hasSystemAudio();
  state.microphoneOn = hasMicrophone && !inputs.edit.mutesMicrophone;
  state.systemOn = hasSystemAudio && !inputs.edit.mutesSystemAudio;
  state.microphoneEnabled = state.controlsEnabled && hasMicrophone;
  state.systemEnabled = state.controlsEnabled && hasSystemAudio;
  state.gifNoteShown = isGIF && !gifFits;

  if (loaded) {
    state.estimateValue = localized(QStringLiteral("About %1"))
                              .arg(Format::bytes(settings.estimatedByteCount(inputs.edit, *inputs.info, inputs.gifBytesPerPixel,
                                                                    inputs.movieRateFactor)));
    const int shownRate = isGIF ? std::min(settings.framesPerSecond, gifFrameRateLimit) : settings.framesPerSecond;
    state.estimateDetail = QStringList{VideoEditorFormat::time(outputDuration, 1),
                                       Format::pixelSize(settings.pixelSize(canvas)),
                                       localized(QStringLiteral("%1 fps")).arg(shownRate), kindText(settings, isHDR)}
                               .join(QStringLiteral(" · "));
  } else {
    state.estimateValue = QStringLiteral("–");
  }

  const auto options = captionOptions(inputs.edit);
  state.captionsHidden = !inputs.hasCaptionLines;
  state.burnOn = options.shows && options.burnsIn;
  state.burnEnabled = state.controlsEnabled && options.shows;
  state.filesOn = options.writesFiles;
  state.filesEnabled = state.controlsEnabled;
  state.filesHidden = isGIF;
  state.exportCaptionsEnabled = state.controlsEnabled;
  return state;
}

VideoExportSettings withFormat(VideoExportSettings settings, int segment) {
  settings.format = segment == 1 ? RecordingFormat::gif : RecordingFormat::video;
  if (settings.format == RecordingFormat::gif) {
    settings.framesPerSecond = std::min(settings.framesPerSecond, gifFrameRateLimit);
  }
  return settings;
}

std::optional<VideoExportSettings> withFrameRate(VideoExportSettings settings, int segment,
                                                 const std::vector<int>& offered) {
  if (segment < 0 || segment >= static_cast<int>(offered.size())) return std::nullopt;
  settings.framesPerSecond = offered[static_cast<std::size_t>(segment)];
  if (settings.format == RecordingFormat::gif) {
    settings.framesPerSecond = std::min(settings.framesPerSecond, gifFrameRateLimit);
  }
  return settings;
}

VideoExportSettings withQuality(VideoExportSettings settings, int segment) {
  if (segment >= 0 && segment < 3) settings.quality = qualityOrder[segment];
  return settings;
}

VideoExportSettings withCodec(VideoExportSettings settings, int segment) {
  settings.codec = segment == 1 ? VideoCodec::hevc : VideoCodec::h264;
  return settings;
}

VideoExportSettings withKeepsHDR(VideoExportSettings settings, bool keeps) {
  settings.keepsHDR = keeps;
  if (keeps) settings.codec = VideoCodec::hevc;
  return settings;
}

}  // namespace VideoExportPaneModel
}  // namespace pictavo
