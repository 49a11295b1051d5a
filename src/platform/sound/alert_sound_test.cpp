#include "platform/sound/alert_sound.h"

#include "platform/testing/private_sound_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictavo::platform {
namespace {

struct RecordingOutput final : AlertSoundOutput {
  bool serverAnswers = true;
  std::vector<std::string> events;
  int bells = 0;
  bool playEvent(const std::string& eventId, const std::string&) override {
    events.push_back(eventId);
    return serverAnswers;
  }
  void ringBell() override { ++bells; }
};

struct ScopedOutput {
  explicit ScopedOutput(AlertSoundOutput* output) : previous(setAlertSoundOutput(output)) {}
  ~ScopedOutput() { setAlertSoundOutput(previous); }
  AlertSoundOutput* previous;
};

TEST(AlertSound, AsksTheSoundServerForTheBellAndRingsTheDisplayBellOnlyWhenNoneAnswers) {
  struct Case {
    bool serverAnswers;
    int bells;
  };
  for (const Case c : {Case{true, 0}, Case{false, 1}}) {
    RecordingOutput out;
    out.serverAnswers = c.serverAnswers;
    ScopedOutput scoped(&out);
    alertSound();
    EXPECT_EQ(out.events, std::vector<std::string>{"bell"}) << c.serverAnswers;
    EXPECT_EQ(out.bells, c.bells) << c.serverAnswers;
  }
}

// The real road: the session's sound server, once one answers, is asked for the theme's event; with none, or
// for an event the theme lacks, the caller falls back to the bell.
TEST(AlertSound, TheDesktopOutputPlaysTheThemesBellOnTheSoundServer) {
  const std::unique_ptr<AlertSoundOutput> desktop = makeDesktopAlertSound();
  EXPECT_FALSE(desktop->playEvent("bell", "Alert")) << "played with no sound server";
  testing::PrivateSoundServer server;
  ASSERT_TRUE(server.ready()) << server.log().toStdString();
  EXPECT_TRUE(desktop->playEvent("bell", "Alert")) << server.log().toStdString();
  EXPECT_FALSE(desktop->playEvent("no-such-theme-event", "Alert"));
}

}  // namespace
}  // namespace pictavo::platform
