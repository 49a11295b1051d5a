#pragma once

#include "media/export/video_export_settings.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_edit.h"

#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

// What the Export tab is worked out from.
struct VideoExportPaneInputs {
  VideoExportSettings settings;
  VideoEdit edit;
  std::optional<VideoFileInfo> info;  // none while loading
  double recordedFrameRate = 30;      // the events' rate when usable, else the file's
  bool exporting = false;
  // The renderer moves the picture by itself (zooms, a drawn pointer, click rings, key cards, following framing).
  bool rendererHasMotion = false;
  bool hasCaptionLines = false;
  // What a GIF frame of this edit was measured to take per pixel; none before a measure.
  std::optional<double> gifBytesPerPixel;
  // What share of the nominal video bit rate a movie of this edit was measured to take; 1 before a measure.
  double movieRateFactor = 1.0;
};

// Everything the Export tab shows, so that one refresh writes all of it.
struct VideoExportPaneState {
  struct Preset {
    bool chosen = false;
    QString byteSize;  // empty before loading
    bool operator==(const Preset&) const = default;
  };
  struct Resolution {
    VideoResolution resolution = VideoResolution::original;
    QString title;
    bool operator==(const Resolution&) const = default;
  };

  int formatSegment = 0;
  std::vector<int> frameRates;
  int frameRateSegment = 0;
  std::vector<bool> frameRateEnabled;
  int qualitySegment = 1;
  int codecSegment = 0;
  bool h264Enabled = true;
  bool keepsHDR = false;
  bool hdrHidden = true;
  bool lossyHidden = false;  // Quality and Codec
  bool soundHidden = false;
  std::vector<Preset> presets;
  std::vector<Resolution> resolutions;
  int resolutionIndex = 0;
  QString frameRateNote;  // hidden when empty
  bool microphoneOn = false;
  bool systemOn = false;
  bool microphoneEnabled = false;
  bool systemEnabled = false;
  bool gifNoteShown = false;
  QString estimateValue;
  QString estimateDetail;
  bool controlsEnabled = false;
  bool commandsEnabled = false;
  bool captionsHidden = true;
  bool burnOn = false;
  bool burnEnabled = false;
  bool filesOn = false;
  bool filesEnabled = false;
  bool filesHidden = false;
  bool exportCaptionsEnabled = false;

  bool operator==(const VideoExportPaneState&) const = default;
};

namespace VideoExportPaneModel {

inline constexpr int gifFrameRateLimit = 30;

std::vector<int> offeredFrameRates(const std::optional<VideoFileInfo>& info, double recordedFrameRate);
int suggestedFrameRate(const VideoExportPaneInputs& inputs);
VideoExportPaneState state(const VideoExportPaneInputs& inputs);
// The edit's caption options, or those a first tick of a caption box starts from.
VideoCaptionOptions captionOptions(const VideoEdit& edit);

// The control handlers' rules over the settings.
VideoExportSettings withFormat(VideoExportSettings settings, int segment);
// None when the segment is not an offered rate.
std::optional<VideoExportSettings> withFrameRate(VideoExportSettings settings, int segment,
                                                 const std::vector<int>& offered);
VideoExportSettings withQuality(VideoExportSettings settings, int segment);
VideoExportSettings withCodec(VideoExportSettings settings, int segment);
VideoExportSettings withKeepsHDR(VideoExportSettings settings, bool keeps);

}  // namespace VideoExportPaneModel
}  // namespace pictavo
