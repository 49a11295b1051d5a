#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_crop.h"
#include "media/scene/video_edit.h"
#include "platform/json/json_qt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pictavo {
namespace {

using Json = nlohmann::json;

VideoEdit read(const char* text) {
  const auto edit = VideoEdit::fromJson(json::parse(text));
  EXPECT_TRUE(edit.has_value()) << text;
  return edit.value_or(VideoEdit{});
}

TEST(VideoEditJson, EmptyEditWritesTheFifteenAlwaysWrittenKeys) {
  const Json out = VideoEdit{}.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : out.items()) keys.push_back(key);
  const std::vector<std::string> expected = {
      "clickSounds",  "cuts",         "evensOutVoice",  "hiddenKeys", "masks", "microphoneVolume",
      "motionBlur",   "mutesMicrophone", "mutesSystemAudio", "pointerHides", "reducesNoise",
      "speeds",       "start",        "systemVolume",   "zoomMotion"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(read("{}"), VideoEdit{});
}

TEST(VideoEditJson, NonObjectsFailTheWholeRead) {
  for (const char* text : {"[]", "3", "\"edit\"", "null", "{not json"})
    EXPECT_FALSE(VideoEdit::fromJson(json::parse(text))) << text;
}

TEST(VideoEditJson, FullEditRoundTrips) {
  VideoEdit edit;
  edit.start = 1.5;
  edit.end = 9;
  edit.mutesMicrophone = true;
  edit.cuts = {{.start = 2, .end = 3}};
  edit.zooms = std::vector<VideoZoom>{{.start = 4, .end = 6, .scale = 3, .focus = QPointF(0.25, 0.75),
                                       .isAutomatic = true, .motion = VideoZoomMotion::smooth}};
  edit.look = VideoLook{.background = "aurora", .padding = 0.1};
  edit.cursor = VideoCursorStyle{.size = 2};
  edit.clicks = VideoClickStyle{"#112233"};
  edit.speeds = {{.start = 6, .end = 8, .rate = 4}};
  edit.zoomMotion = VideoZoomMotion::instant;
  edit.pointerHides = {{.start = 1, .end = 2}};
  edit.keys = VideoKeysStyle{.size = 1.5, .position = VideoKeysStyle::Position::top};
  edit.hiddenKeys = {1.5, 2};
  edit.microphoneVolume = 0.25;
  edit.crop = QRectF(0.1, 0.2, 0.5, 0.5);
  edit.bubble = VideoBubble{.shows = false, .center = QPointF(0.1, 0.2), .size = 0.3,
                            .shape = CameraShape::roundedRect, .cornerRadius = 0.25, .mirrors = false,
                            .zoomedSize = 0.5};
  edit.masks = {VideoMask::make(1, 4, QRectF(0.1, 0.1, 0.2, 0.2), VideoMask::Kind::highlight, 0.3)};
  edit.captions = VideoCaptionOptions{.shows = false,
                                      .style = {.appearance = CaptionStyle::Appearance::light, .size = 0.05,
                                                .bottom = 0.2, .highlightsWords = false,
                                                .position = CaptionStyle::Position::top},
                                      .burnsIn = false, .writesFiles = true};
  EXPECT_EQ(VideoEdit::fromJsonText(edit.toJsonText()), edit);
}

// Members this build does not draw yet must survive a read and a write untouched.
TEST(VideoEditJson, StoredBubbleMasksAndCaptionsSurviveARewrite) {
  const char* stored = R"({"bubble": {"shows": true, "center": [0.2, 0.3], "size": 0.3, "shape": "roundedRect",
      "mirrors": false, "zoomedSize": 0.5, "cornerRadius": 0.1},
    "masks": [{"id": "0B2A7C44-1D3E-4F5A-8B6C-7D8E9F0A1B2C", "start": 1, "end": 4, "rect": [[0.1, 0.2], [0.3, 0.4]],
      "kind": "pixelate", "amount": 0.9}],
    "captions": {"shows": false, "burnsIn": true, "writesFiles": true,
      "style": {"appearance": "light", "size": 0.05, "bottom": 0.1, "highlightsWords": false, "position": "top"}}})";
  const Json original = json::parse(stored);
  const Json rewritten = read(stored).toJson();
  for (const char* key : {"bubble", "masks", "captions"}) EXPECT_EQ(rewritten[key], original[key]) << key;
}

TEST(VideoEditJson, LenientFields) {
  struct Row {
    const char* text;
    std::function<bool(const VideoEdit&)> check;
  };
  const Row rows[] = {
      {R"({"microphoneVolume": 3})", [](const VideoEdit& e) { return e.microphoneVolume == 2; }},
      {R"({"microphoneVolume": -1})", [](const VideoEdit& e) { return e.microphoneVolume == 0; }},
      {R"({"microphoneVolume": 0.25})", [](const VideoEdit& e) { return e.microphoneVolume == 0.25; }},
      {R"({"systemVolume": "loud"})", [](const VideoEdit& e) { return e.systemVolume == 1; }},
      {R"({"hiddenKeys": [1.5, "x", 2.0]})", [](const VideoEdit& e) { return e.hiddenKeys == std::vector{1.5, 2.0}; }},
      {R"({"hiddenKeys": 4})", [](const VideoEdit& e) { return e.hiddenKeys.empty(); }},
      {R"({"zoomMotion": "bouncy"})", [](const VideoEdit& e) { return e.zoomMotion == VideoZoomMotion::focused; }},
      {R"({"zooms": []})", [](const VideoEdit& e) { return e.zooms && e.zooms->empty(); }},
      {R"({"zooms": [{"start": 1, "end": 2}, {"start": 1}]})", [](const VideoEdit& e) { return !e.zooms; }},
      {R"({"cuts": [{"start": 1, "end": 2}, {"end": 3}]})", [](const VideoEdit& e) { return e.cuts.empty(); }},
      {R"({"start": 5, "end": 2, "motionBlur": -1})",
       [](const VideoEdit& e) { return e.start == 5 && e.end == 2.0 && e.motionBlur == -1; }},
      {R"({"start": "5", "clickSounds": 1, "cursor": 3})",
       [](const VideoEdit& e) { return e.start == 0 && !e.clickSounds && !e.cursor; }},
      {R"({"crop": [[0, 0], [1, 1]]})", [](const VideoEdit& e) { return !e.crop; }},
      {R"({"crop": [[0.95, 0.5], [0.05, 0.2]]})",
       [](const VideoEdit& e) { return e.crop == QRectF(0.9, 0.5, 0.1, 0.2); }},
      {R"({"crop": [[-0.2, 0.1], [0.5, 0.5]]})", [](const VideoEdit& e) { return e.crop == QRectF(0, 0.1, 0.5, 0.5); }},
      {R"({"crop": [[0.2, 0.1], [0.5]]})", [](const VideoEdit& e) { return !e.crop; }},
      {R"({"look": {"background": "Ocean", "padding": 0.5}})",
       [](const VideoEdit& e) { return e.look && !e.look->background && e.look->padding == 0.2; }},
      {R"({"look": {}})", [](const VideoEdit& e) { return e.look && e.look->isDefault(); }},
      {R"({"clicks": {"color": "red"}})", [](const VideoEdit& e) { return e.clicks->color == "#FFCB30"; }},
      {R"({"clicks": {"color": "#12345"}})", [](const VideoEdit& e) { return e.clicks->color == "#FFCB30"; }},
      {R"({"clicks": {"color": " #ff7e5f"}})", [](const VideoEdit& e) { return e.clicks->color == " #ff7e5f"; }},
      {R"({"masks": [{"start": 1, "end": 2}, {"start": 3}]})", [](const VideoEdit& e) { return e.masks.empty(); }},
      {R"({"masks": {"start": 1, "end": 2}})", [](const VideoEdit& e) { return e.masks.empty(); }},
      {R"({"bubble": 4, "captions": "on"})", [](const VideoEdit& e) { return !e.bubble && !e.captions; }},
      {R"({"bubble": {}})", [](const VideoEdit& e) { return e.bubble == VideoBubble{}; }},
      {R"({"captions": {}})", [](const VideoEdit& e) { return e.captions == VideoCaptionOptions{}; }},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.check(read(row.text))) << row.text;
}

TEST(VideoEditJson, CropNormalisation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(VideoCrop::normalized(QRectF(nan, 0, 0.5, 0.5)));
  EXPECT_FALSE(VideoCrop::normalized(QRectF(0.0004, 0, 0.9996, 1)));
  EXPECT_EQ(VideoCrop::normalized(QRectF(0.6, 0.6, -0.4, -0.4)), QRectF(0.2, 0.2, 0.4, 0.4));
  EXPECT_EQ(VideoCrop::normalized(QRectF(0.5, 0.5, 0.01, 3)), QRectF(0.5, 0, 0.1, 1));
}

TEST(VideoEditJson, EditsWithCutsInAnotherOrderDiffer) {
  VideoEdit a, b;
  const VideoCut one{.start = 1, .end = 2}, two{.start = 4, .end = 5};
  a.cuts = {one, two};
  b.cuts = {two, one};
  EXPECT_NE(a, b);
}

TEST(VideoEditJson, EditWithLookCarriesTheDevice) {
  const VideoDevice phone{"phone", "black"};
  const VideoEdit plain = VideoEdit::withLook(std::nullopt, phone);
  ASSERT_TRUE(plain.look);
  EXPECT_EQ(plain.look->device, phone);
  EXPECT_EQ(plain.look->background, std::nullopt);
  const VideoEdit styled = VideoEdit::withLook(VideoLook{.background = "mist", .padding = 0.06}, std::nullopt);
  EXPECT_EQ(styled.look->background, "mist");
  EXPECT_FALSE(styled.look->device);
}

RecordingEvents eventsWith(RecordingEvents::InVideo inVideo, std::optional<RecordingEvents::InVideo> shows) {
  RecordingEvents events(10, 30, {}, inVideo, shows);
  events.cursor = {{.t = 0, .x = 0.5, .y = 0.5}};
  events.clicks.resize(1);
  events.keys.resize(1);
  return events;
}

TEST(VideoEditJson, FirstEditOfARecording) {
  EXPECT_FALSE(VideoEdit::initial(std::optional<RecordingEvents>{}));
  const RecordingEvents::InVideo all{.cursor = true, .clicks = true, .keys = true};
  EXPECT_FALSE(VideoEdit::initial(eventsWith(all, all)));

  // Without wishes: a shown pointer, no rings, no cards.
  const auto noWishes = VideoEdit::initial(eventsWith({}, std::nullopt));
  ASSERT_TRUE(noWishes);
  EXPECT_EQ(noWishes->cursor, VideoCursorStyle::forRecording(std::nullopt));
  EXPECT_FALSE(noWishes->clicks);
  EXPECT_FALSE(noWishes->keys);

  const auto wished = VideoEdit::initial(eventsWith({}, RecordingEvents::InVideo{.clicks = true, .keys = true}));
  ASSERT_TRUE(wished);
  EXPECT_FALSE(wished->cursor->shows);
  EXPECT_EQ(wished->clicks, VideoClickStyle{"#FFCB30"});
  EXPECT_EQ(wished->keys, VideoKeysStyle::standard());
  EXPECT_FALSE(wished->bubble);
}

TEST(VideoEditJson, FirstEditPlacesTheRecordedCamera) {
  const RecordingEvents::InVideo all{.cursor = true, .clicks = true, .keys = true};
  RecordingEvents events = eventsWith(all, all);
  events.source.frame = {0, 0, 1920, 1080};
  events.camera = RecordingEvents::Camera{.frame = RecordingEvents::Rect{1500, 700, 300, 300}};
  const auto edit = VideoEdit::initial(events);
  ASSERT_TRUE(edit && edit->bubble);
  EXPECT_NEAR(edit->bubble->size, 300.0 / 1080, 1e-12);
  EXPECT_NEAR(edit->bubble->center.x(), 1650.0 / 1920, 1e-12);
  EXPECT_NEAR(edit->bubble->center.y(), 850.0 / 1080, 1e-12);

  events.inVideo.camera = true;
  EXPECT_FALSE(VideoEdit::initial(events));
}

}  // namespace
}  // namespace pictavo
