#include "video/editor/editing/video_export_pane_model.h"

#include "video/editor/editing/video_export_preset.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace Model = VideoExportPaneModel;

VideoFileInfo fileInfo(double width, double height, double fps, double duration = 10, bool hdr = false) {
  VideoFileInfo info;
  info.duration = duration;
  info.pixelSize = QSizeF(width, height);
  info.framesPerSecond = fps;
  info.audioRoles = {RecordingAudioRole::microphone};
  info.isHDR = hdr;
  return info;
}

VideoExportPaneInputs loadedInputs(const VideoFileInfo& info) {
  VideoExportPaneInputs inputs;
  inputs.info = info;
  inputs.recordedFrameRate = info.framesPerSecond;
  return inputs;
}

TEST(VideoExportPresets, PresetsMakeTheirSettingsFromTheRecordedPicture) {
  struct Case {
    QSizeF size;
    std::vector<VideoResolution> resolutions;  // Best, 1080p, Small, GIF
  };
  const std::vector<Case> cases = {
      {{3840, 2160},
       {VideoResolution::original, VideoResolution::hd1080, VideoResolution::hd720, VideoResolution::original}},
      {{1280, 720},
       {VideoResolution::original, VideoResolution::original, VideoResolution::original, VideoResolution::original}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width());
    const auto info = fileInfo(c.size.width(), c.size.height(), 60);
    VideoExportSettings current;
    current.quality = VideoQuality::small;
    current.codec = VideoCodec::hevc;
    current.keepsHDR = true;
    const auto presets = VideoExportPreset::all();
    ASSERT_EQ(presets.size(), 4u);
    std::vector<VideoExportSettings> made;
    for (std::size_t i = 0; i < presets.size(); ++i) {
      made.push_back(presets[i].make(info, current, 60));
      EXPECT_EQ(made[i].resolution, c.resolutions[i]);
      EXPECT_FALSE(made[i].keepsHDR);
    }
    EXPECT_EQ(made[0].framesPerSecond, 60);
    EXPECT_EQ(made[0].quality, VideoQuality::high);
    EXPECT_EQ(made[0].codec, VideoCodec::h264);
    EXPECT_EQ(made[2].quality, VideoQuality::small);
    EXPECT_EQ(made[2].codec, VideoCodec::hevc);
    EXPECT_EQ(made[3].format, RecordingFormat::gif);
    EXPECT_EQ(made[3].framesPerSecond, 15);
    EXPECT_EQ(made[3].codec, VideoCodec::hevc) << "a GIF keeps the current codec and quality";
  }
}

TEST(VideoExportPresets, EqualSettingsChooseEveryPresetThatMakesThem) {
  auto inputs = loadedInputs(fileInfo(1280, 720, 30));
  inputs.settings = VideoExportPreset::all()[0].make(*inputs.info, inputs.settings, 30);
  const auto state = Model::state(inputs);
  EXPECT_TRUE(state.presets[0].chosen);
  EXPECT_TRUE(state.presets[1].chosen) << "1080p falls back to the original size here";
  EXPECT_FALSE(state.presets[2].chosen);
  EXPECT_FALSE(state.presets[0].byteSize.isEmpty());

  inputs.edit.speeds.push_back({QUuid::createUuid(), 1, 3, 2});  // motion: the presets now suggest 60
  EXPECT_FALSE(Model::state(inputs).presets[0].chosen);
}

TEST(VideoExportPane, BeforeLoadingEverythingIsOffAndEmpty) {
  VideoExportPaneInputs inputs;
  inputs.settings.format = RecordingFormat::gif;
  const auto state = Model::state(inputs);
  EXPECT_EQ(state.formatSegment, 1);
  ASSERT_EQ(state.resolutions.size(), 1u);
  EXPECT_EQ(state.resolutions[0].title, "Original");
  for (const auto& preset : state.presets) {
    EXPECT_FALSE(preset.chosen);
    EXPECT_TRUE(preset.byteSize.isEmpty());
  }
  EXPECT_EQ(state.estimateValue, "–");
  EXPECT_TRUE(state.estimateDetail.isEmpty());
  EXPECT_TRUE(state.frameRateNote.isEmpty());
  EXPECT_FALSE(state.microphoneOn || state.microphoneEnabled || state.systemOn || state.systemEnabled);
  EXPECT_FALSE(state.controlsEnabled || state.commandsEnabled || state.exportCaptionsEnabled);
}

TEST(VideoExportPane, FrameRatesOnOfferAndTheirSelection) {
  struct Case {
    double recorded;
    int chosen;
    std::vector<int> offered;
    int segment;
  };
  const std::vector<Case> cases = {
      {120, 120, {120, 60, 30, 15}, 0},
      {60, 60, {60, 30, 15}, 0},
      {60, 120, {60, 30, 15}, 1},  // not offered: the 30 segment
      {24, 15, {60, 30, 15}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    auto inputs = loadedInputs(fileInfo(1920, 1080, c.recorded));
    inputs.settings.framesPerSecond = c.chosen;
    const auto state = Model::state(inputs);
    EXPECT_EQ(state.frameRates, c.offered);
    EXPECT_EQ(state.frameRateSegment, c.segment);
  }
}

TEST(VideoExportPane, EveryResolutionKeepsItsItemAndShowsTheSizeOfItsExport) {
  struct Case {
    const char* name;
    int format;
    VideoResolution chosen;
    std::vector<QString> titles;
    int index;
  } cases[] = {
      {"a movie", 0, VideoResolution::original,
       {"Original · 1920 × 1080", "720p · 1280 × 720", "480p · 852 × 480"}, 0},
      // A GIF is at most 1280 wide: two resolutions give the same size, and each keeps its own item, so the
      // resolution a movie export uses is never changed behind the user's back.
      {"a GIF", 1, VideoResolution::original, {"Original · 1280 × 720", "720p · 1280 × 720", "480p · 852 × 480"}, 0},
      {"a GIF at 720p", 1, VideoResolution::hd720,
       {"Original · 1280 × 720", "720p · 1280 × 720", "480p · 852 × 480"}, 1},
      {"a GIF at 480p", 1, VideoResolution::sd480,
       {"Original · 1280 × 720", "720p · 1280 × 720", "480p · 852 × 480"}, 2},
  };
  for (const Case& c : cases) {
    auto inputs = loadedInputs(fileInfo(1920, 1080, 30));
    inputs.settings = Model::withFormat(inputs.settings, c.format);
    inputs.settings.resolution = c.chosen;
    const auto state = Model::state(inputs);
    std::vector<QString> titles;
    for (const auto& item : state.resolutions) titles.push_back(item.title);
    EXPECT_EQ(titles, c.titles) << c.name;
    EXPECT_EQ(state.resolutionIndex, c.index) << c.name;
  }
}

TEST(VideoExportPane, AGIFHidesMovieOnlySectionsAndKeepsToItsLimits) {
  auto inputs = loadedInputs(fileInfo(1920, 1080, 120, 30.004));
  inputs.settings = Model::withFormat(inputs.settings, 1);
  auto state = Model::state(inputs);
  EXPECT_EQ(state.frameRateEnabled, (std::vector<bool>{false, false, true, true}));
  EXPECT_TRUE(state.lossyHidden && state.soundHidden && state.hdrHidden && state.filesHidden);
  EXPECT_TRUE(state.estimateDetail.endsWith(" · 30 fps · GIF")) << state.estimateDetail.toStdString();
  EXPECT_TRUE(state.commandsEnabled);
  EXPECT_FALSE(state.gifNoteShown);

  inputs.info->duration = 30.006;
  state = Model::state(inputs);
  EXPECT_TRUE(state.gifNoteShown);
  EXPECT_FALSE(state.commandsEnabled);
  EXPECT_TRUE(state.controlsEnabled);
}

TEST(VideoExportPane, HDRKeptDisablesH264) {
  auto inputs = loadedInputs(fileInfo(1920, 1080, 60, 10, true));
  inputs.settings = Model::withKeepsHDR(inputs.settings, true);
  auto state = Model::state(inputs);
  EXPECT_FALSE(state.hdrHidden);
  EXPECT_FALSE(state.h264Enabled);
  EXPECT_EQ(state.codecSegment, 1);
  EXPECT_TRUE(state.estimateDetail.endsWith("HEVC HDR"));

  inputs.info->isHDR = false;
  EXPECT_TRUE(Model::state(inputs).hdrHidden);
}

TEST(VideoExportPane, FrameRateNote) {
  struct Case {
    int chosen;
    bool speedUp;
    QString note;
  };
  const std::vector<Case> cases = {
      {60, false, "The recording has 30 fps, so 60 fps won't be smoother."},
      {30, false, ""},
      {30, true, "Zooms, the pointer and sped-up parts look smoother at 60 fps."},
      {60, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note.toStdString());
    auto inputs = loadedInputs(fileInfo(1920, 1080, 30));
    inputs.settings.framesPerSecond = c.chosen;
    if (c.speedUp) inputs.edit.speeds.push_back({QUuid::createUuid(), 1, 3, 2});
    EXPECT_EQ(Model::state(inputs).frameRateNote, c.note);
  }
}

TEST(VideoExportPane, AnExportInFlightDisablesEveryControl) {
  auto inputs = loadedInputs(fileInfo(1920, 1080, 30));
  inputs.exporting = true;
  inputs.hasCaptionLines = true;
  const auto state = Model::state(inputs);
  EXPECT_FALSE(state.controlsEnabled || state.commandsEnabled || state.microphoneEnabled || state.burnEnabled ||
               state.filesEnabled || state.exportCaptionsEnabled);
  EXPECT_TRUE(state.microphoneOn);
  EXPECT_FALSE(state.captionsHidden);
}

TEST(VideoExportPane, HandlersKeepTheirRules) {
  VideoExportSettings settings;
  settings.framesPerSecond = 60;
  EXPECT_EQ(Model::withFormat(settings, 1).framesPerSecond, 30);
  settings.framesPerSecond = 15;
  EXPECT_EQ(Model::withFormat(settings, 1).framesPerSecond, 15);

  const auto hdr = Model::withKeepsHDR(settings, true);
  EXPECT_EQ(hdr.codec, VideoCodec::hevc);
  EXPECT_EQ(Model::withKeepsHDR(hdr, false).codec, VideoCodec::hevc);

  EXPECT_FALSE(Model::withFrameRate(settings, 3, {60, 30, 15}));
  EXPECT_FALSE(Model::withFrameRate(settings, -1, {60, 30, 15}));
  EXPECT_EQ(Model::withFrameRate(settings, 0, {60, 30, 15})->framesPerSecond, 60);

  const auto options = Model::captionOptions(VideoEdit{});
  EXPECT_TRUE(options.shows && options.burnsIn && !options.writesFiles);
}

}  // namespace
}  // namespace pictavo
