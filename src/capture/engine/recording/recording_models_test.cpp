#include "capture/engine/recording/recording_folder_info.h"
#include "capture/engine/recording/recording_models.h"
#include "capture/engine/recording/recording_sample.h"

#include "platform/testing/hostile_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pictavo {
namespace {

RecordingOptions readOptions(const char* text) {
  return RecordingOptions::fromJsonData(QByteArray(text)).value_or(RecordingOptions{});
}

TEST(RecordingOptionsTest, DefaultsFollowTheTable) {
  const RecordingOptions o;
  EXPECT_EQ(o.clickColor, QStringLiteral("#FFCB30"));
  EXPECT_EQ(o.framesPerSecond, 30);
  EXPECT_EQ(o.countdown, 3);
  EXPECT_TRUE(o.separateAudioTracks);
  EXPECT_EQ(o.keystrokeScope, KeystrokeScope::combinations);
  EXPECT_EQ(o.cameraSize, CameraSize::medium);
  EXPECT_FALSE(o.cameraID || o.microphoneID);
}

TEST(RecordingOptionsTest, NonObjectsFailTheWholeRead) {
  for (const char* text : {"", "not json", "[1, 2]", "42", "null", "\"video\""}) {
    EXPECT_FALSE(RecordingOptions::fromJsonData(QByteArray(text))) << text;
  }
  EXPECT_EQ(RecordingOptions::fromJsonData(QByteArray("{}")), RecordingOptions{});
}

TEST(RecordingOptionsTest, StoredFieldsReadLenientlyAndAreRepaired) {
  struct Case {
    const char* stored;
    std::function<void(RecordingOptions&)> expect;
  };
  const Case cases[] = {
      {R"({"framesPerSecond": 24})", [](RecordingOptions&) {}},
      {R"({"framesPerSecond": 120})", [](RecordingOptions& o) { o.framesPerSecond = 120; }},
      {R"({"framesPerSecond": 60.5})", [](RecordingOptions&) {}},
      {R"({"countdown": 10})", [](RecordingOptions&) {}},
      {R"({"countdown": 0})", [](RecordingOptions& o) { o.countdown = 0; }},
      {R"({"format": "mov"})", [](RecordingOptions&) {}},
      {R"({"format": "gif", "codec": "hevc"})",
       [](RecordingOptions& o) {
         o.format = RecordingFormat::gif;
         o.codec = VideoCodec::hevc;
       }},
      {R"({"showsCursor": "yes", "showsClicks": false})", [](RecordingOptions& o) { o.showsClicks = false; }},
      {R"({"quality": null, "cameraSize": "large"})", [](RecordingOptions& o) { o.cameraSize = CameraSize::large; }},
      {R"({"microphoneID": ""})", [](RecordingOptions&) {}},
      {R"({"microphoneID": 7})", [](RecordingOptions&) {}},
      {R"({"cameraID": "A1", "keystrokeScope": "all"})",
       [](RecordingOptions& o) {
         o.cameraID = QStringLiteral("A1");
         o.keystrokeScope = KeystrokeScope::all;
       }},
      {R"({"clickColor": "red"})", [](RecordingOptions&) {}},
      {R"({"clickColor": "#fa5151"})", [](RecordingOptions& o) { o.clickColor = QStringLiteral("#F2382C"); }},
      {R"({"clickColor": "#123456"})", [](RecordingOptions& o) { o.clickColor = QStringLiteral("#123456"); }},
      // A valid colour is kept as written, not rewritten in a canonical form.
      {R"({"clickColor": "12abef"})", [](RecordingOptions& o) { o.clickColor = QStringLiteral("12abef"); }},
      {R"({"unknown": 1, "recordsHDR": true})", [](RecordingOptions& o) { o.recordsHDR = true; }},
  };
  for (const Case& c : cases) {
    RecordingOptions expected;
    c.expect(expected);
    EXPECT_EQ(readOptions(c.stored), expected) << c.stored;
  }
}

TEST(RecordingOptionsTest, WrittenJsonReadsBackAndLeavesAbsentTextsOut) {
  RecordingOptions o;
  EXPECT_FALSE(o.toJsonData().contains("microphoneID"));
  EXPECT_TRUE(o.toJsonData().contains("\"recordsHDR\":false"));
  o.format = RecordingFormat::gif;
  o.framesPerSecond = 60;
  o.microphoneID = QStringLiteral("alsa_input.usb");
  o.cameraShape = CameraShape::roundedRect;
  o.countdown = 5;
  o.clickColor = QStringLiteral("#30D158");
  EXPECT_EQ(RecordingOptions::fromJsonData(o.toJsonData()), o);
}

TEST(RecordingOptionsTest, FrameRateChoices) {
  using Rates = std::vector<int>;
  EXPECT_EQ(RecordingOptions::frameRates(60), (Rates{30, 60}));
  EXPECT_EQ(RecordingOptions::frameRates(120), (Rates{30, 60, 120}));
  EXPECT_EQ(RecordingOptions::frameRates(144), (Rates{30, 60, 120}));
  EXPECT_EQ(RecordingOptions::frameRates(0), (Rates{30, 60}));
  EXPECT_EQ(RecordingOptions::supportedFrameRate(120, {30, 60}), 60);
  EXPECT_EQ(RecordingOptions::supportedFrameRate(24, {30, 60}), 30);
  EXPECT_EQ(RecordingOptions::supportedFrameRate(50, {}), 30);
  EXPECT_EQ(RecordingOptions::supportedFrameRate(60, {30, 60, 120}), 60);
  EXPECT_EQ(RecordingOptions::supportedFrameRate(90, {120, 30, 60}), 60);
}

TEST(RecordingOptionsTest, DisplayMaximumComesFromTheScreens) {
  // The offscreen test screen reports 60 Hz, the same answer as no screens at all.
  EXPECT_EQ(RecordingOptions::displayMaximumFrameRate(), 60);
}

TEST(RecordingOptionsTest, WhatIsDrawnLiveAndWhatIsRecorded) {
  RecordingOptions video;
  EXPECT_FALSE(video.capturesPointer());
  EXPECT_FALSE(video.showsLiveClicks());
  EXPECT_FALSE(video.showsLiveKeystrokes());
  video.pointerInPicture = true;
  EXPECT_TRUE(video.capturesPointer());
  video.showsCamera = true;
  EXPECT_TRUE(video.recordsCamera());

  RecordingOptions gif;
  gif.format = RecordingFormat::gif;
  gif.showsCamera = true;
  EXPECT_TRUE(gif.capturesPointer());
  EXPECT_TRUE(gif.showsLiveClicks());
  EXPECT_TRUE(gif.showsLiveKeystrokes());
  EXPECT_FALSE(gif.recordsCamera());
  gif.showsCursor = false;
  EXPECT_FALSE(gif.capturesPointer());
}

TEST(RecordingModelsTest, TargetsCompareEveryFieldAndResultsStartWithoutEditOrCamera) {
  RecordingTarget a{1, QRectF(0, 0, 640, 480), std::nullopt, QStringLiteral("Display"), std::nullopt};
  RecordingTarget b = a;
  EXPECT_EQ(a, b);
  b.sourceApp = QString();
  EXPECT_NE(a, b);
  b = a;
  b.windowID = 0;
  EXPECT_NE(a, b);
  const RecordingResult result{"/r/recording.mp4", 2.5, QSizeF(640, 480), true, false,
                               RecordingStopReason::of(RecordingStopReason::Kind::user), std::nullopt};
  EXPECT_FALSE(result.edit || result.cameraURL);
}

TEST(RecordingModelsTest, ErrorSentences) {
  EXPECT_EQ(ScreenRecorderError::writer(QStringLiteral("disk on fire")).message(), QStringLiteral("disk on fire"));
  EXPECT_EQ(ScreenRecorderError::displayUnavailable().message(),
            QStringLiteral("The display to record is no longer connected."));
  EXPECT_EQ(ScreenRecorderError::lowDiskSpace().message(),
            QStringLiteral("There is not enough free disk space to record. Free at least 1 GB and try again."));
  EXPECT_EQ(ScreenRecorderError::noFrames().message(), QStringLiteral("Nothing was recorded."));
  EXPECT_EQ(ScreenRecorderError::cancelled().message(), QStringLiteral("The recording was cancelled."));
}

// Stored options and a recording folder's facts are small records: anything beyond is refused as malformed.
TEST(RecordingModelsTest, RecordsPastTheirLimitsAreRefused) {
  using namespace testsupport;
  RecordingFolderInfo info;
  info.title = QStringLiteral("T");
  info.startedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  const std::string options = RecordingOptions{}.toJsonData().toStdString();
  const std::string folder = info.toJsonData().toStdString();
  const struct {
    const char* name;
    std::string extra;  // a member added to each good record; empty for the good record itself
    bool accepted;
  } rows[] = {
      {"good", "", true},
      {"nested 100,000 deep", nestedJson(100'000), false},
      {"huge array", arrayJson(5'000'000), false},
      {"values past the count", arrayJson(20'000), false},
  };
  for (const auto& row : rows) {
    const auto read = [&](const std::string& good) {
      return QByteArray::fromStdString(row.extra.empty() ? good : withMember(good, "x", row.extra));
    };
    EXPECT_EQ(RecordingOptions::fromJsonData(read(options)).has_value(), row.accepted) << row.name;
    EXPECT_EQ(RecordingFolderInfo::fromJsonData(read(folder)).has_value(), row.accepted) << row.name;
  }
}

}  // namespace
}  // namespace pictavo
