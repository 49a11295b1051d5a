#include "recording/session/recording_settings.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/settings_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Value = UserDefaults::Value;

class RecordingSettingsTest : public testsupport::SettingsFileTest {
 protected:
  std::optional<Value> stored(const char* name) const { return settings_.stored(QString::fromLatin1(name)); }
};

TEST_F(RecordingSettingsTest, OptionsReadAsDefaultsUnlessStoredAsAnObject) {
  EXPECT_EQ(RecordingSettings::recordingOptions(settings_), RecordingOptions{});
  for (const char* data : {"{}", "[1]", "not json"}) {
    store("RecordingOptions", Value{QByteArray(data)});
    EXPECT_EQ(RecordingSettings::recordingOptions(settings_), RecordingOptions{}) << data;
  }
  store("RecordingOptions", Value{QStringLiteral("{\"countdown\": 0}")});  // text, not data
  EXPECT_EQ(RecordingSettings::recordingOptions(settings_), RecordingOptions{});
  store("RecordingOptions", Value{QByteArray(R"({"countdown": 0, "framesPerSecond": 24})")});
  EXPECT_EQ(RecordingSettings::recordingOptions(settings_).countdown, 0);
  EXPECT_EQ(RecordingSettings::recordingOptions(settings_).framesPerSecond, 30);
}

TEST_F(RecordingSettingsTest, WritingOptionsStoresTheRepairedValueAndAnnounces) {
  RecordingOptions o;
  o.framesPerSecond = 25;
  o.microphoneID = QString();
  o.showsCamera = true;
  RecordingSettings::setRecordingOptions(settings_, o);
  EXPECT_EQ(notices_, 1);
  const auto data = stored("RecordingOptions");
  ASSERT_TRUE(data && std::holds_alternative<QByteArray>(*data));
  const auto read = RecordingSettings::recordingOptions(settings_);
  EXPECT_EQ(read.framesPerSecond, 30);
  EXPECT_FALSE(read.microphoneID);
  EXPECT_TRUE(read.showsCamera);
}

TEST_F(RecordingSettingsTest, LastSourceIsWrittenSilentlyAndNoneRemovesIt) {
  EXPECT_FALSE(RecordingSettings::recordingLastSource(settings_));
  const RecordingLastSource window{RecordingLastSource::Kind::window, std::nullopt, 4242u};
  RecordingSettings::setRecordingLastSource(settings_, window);
  EXPECT_EQ(RecordingSettings::recordingLastSource(settings_), window);
  RecordingSettings::setRecordingLastSource(settings_, std::nullopt);
  EXPECT_FALSE(stored("RecordingLastSource"));
  EXPECT_FALSE(RecordingSettings::recordingLastSource(settings_));
  EXPECT_EQ(notices_, 0);
}

}  // namespace
}  // namespace pictavo
