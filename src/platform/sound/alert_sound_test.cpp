#include "platform/sound/alert_sound.h"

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

}  // namespace
}  // namespace pictavo::platform
