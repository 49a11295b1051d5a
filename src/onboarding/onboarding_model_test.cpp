#include "foundation/settings/onboarding_prompts.h"
#include "foundation/settings/settings_test_support.h"
#include "onboarding/onboarding_progress.h"
#include "onboarding/onboarding_system.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Names = std::set<QString>;

TEST(OnboardingProgressTest, ReadsEachKeyOnItsOwn) {
  struct Case {
    const char* json;
    std::optional<OnboardingProgress> expected;
  };
  const Case cases[] = {
      {R"({"step":"tour"})", OnboardingProgress{OnboardingStep::tour, {}, {}, false, false}},
      {R"({"step":"finished","captured":true})", OnboardingProgress{OnboardingStep::welcome, {}, {}, false, true}},
      {R"({"step":"permissions","granted":"camera","requested":["camera",3]})",
       OnboardingProgress{OnboardingStep::permissions, Names{"camera"}, {}, false, false}},
      {R"({"step":null,"skippedScreenRecording":1,"captured":"yes"})", OnboardingProgress{}},
      {R"({"step":"shortcuts","requested":["screenRecording"],"granted":["screenRecording","microphone"],)"
       R"("skippedScreenRecording":true,"captured":false})",
       OnboardingProgress{OnboardingStep::shortcuts, Names{"screenRecording"}, Names{"microphone", "screenRecording"},
                          true, false}},
      {R"(["step","tour"])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OnboardingProgress::decode(c.json), c.expected) << c.json;
}

class OnboardingStoreTest : public testsupport::SettingsFileTest {};

TEST_F(OnboardingStoreTest, ProgressRoundTripsThroughTheSettingsFileAndIsRemoved) {
  EXPECT_FALSE(OnboardingProgress::load(settings_));
  const OnboardingProgress progress{OnboardingStep::tryCapture, Names{"camera"}, Names{"screenRecording"}, true, true};
  progress.save(settings_);
  EXPECT_EQ(OnboardingProgress::load(settings_), progress);
  // All five keys are written, whatever their values.
  const auto stored = settings_.stored(QStringLiteral("OnboardingProgress"));
  ASSERT_TRUE(stored && std::holds_alternative<QByteArray>(*stored));
  const QByteArray& data = std::get<QByteArray>(*stored);
  for (const char* key : {"\"step\"", "\"requested\"", "\"granted\"", "\"skippedScreenRecording\"", "\"captured\""})
    EXPECT_TRUE(data.contains(key)) << key;
  OnboardingProgress::remove(settings_);
  EXPECT_FALSE(settings_.stored(QStringLiteral("OnboardingProgress")));

  store(QStringLiteral("OnboardingProgress"), UserDefaults::Value{QStringLiteral("{\"step\":\"tour\"}")});
  EXPECT_FALSE(OnboardingProgress::load(settings_));  // text, not data
}

TEST_F(OnboardingStoreTest, PromptRecordStaysSortedAndUnique) {
  EXPECT_TRUE(OnboardingPrompts::shown(settings_).isEmpty());
  OnboardingPrompts::markShown(Permission::microphone, settings_);
  OnboardingPrompts::markShown(Permission::camera, settings_);
  OnboardingPrompts::markShown(Permission::camera, settings_);
  EXPECT_EQ(settings_.stored(QStringLiteral("OnboardingPrompted")),
            UserDefaults::Value(QStringList{"camera", "microphone"}));
  store(QStringLiteral("OnboardingPrompted"), UserDefaults::Value{QStringList{"screenRecording", "camera"}});
  OnboardingPrompts::markShown(Permission::eventControl, settings_);
  EXPECT_EQ(OnboardingPrompts::shown(settings_), (QStringList{"camera", "eventControl", "screenRecording"}));
  store(QStringLiteral("OnboardingPrompted"), UserDefaults::Value{QStringLiteral("camera")});
  EXPECT_TRUE(OnboardingPrompts::shown(settings_).isEmpty());
  EXPECT_FALSE(OnboardingPrompts::wasShown(Permission::camera, settings_));
}

TEST(OnboardingPermissionActionTest, GrantedOpensSettingsAKnownAnswerDecidesElseThePromptRecord) {
  using A = OnboardingPermissionAction;
  struct Case {
    bool granted;
    std::optional<bool> canAsk;
    bool prompted;
    A expected;
  };
  const Case cases[] = {
      {true, true, false, A::openSettings},          // granted microphone or camera
      {true, std::nullopt, false, A::openSettings},  // granted screen
      {false, std::nullopt, false, A::ask},          // screen, first time
      {false, std::nullopt, true, A::openSettings},  // screen, prompted before
      {false, true, true, A::ask},                   // microphone not yet asked, whatever the record
      {false, false, false, A::openSettings},        // microphone answered
  };
  for (const Case& c : cases)
    EXPECT_EQ(choosePermissionAction(c.granted, c.canAsk, c.prompted), c.expected)
        << c.granted << " " << c.canAsk.value_or(-1) << " " << c.prompted;
}

TEST(OnboardingStepTest, OrderEndsAtBothSides) {
  EXPECT_FALSE(OnboardingSteps::next(OnboardingStep::done));
  EXPECT_FALSE(OnboardingSteps::previous(OnboardingStep::welcome));
  EXPECT_EQ(OnboardingSteps::next(OnboardingStep::screenRecording), OnboardingStep::permissions);
  EXPECT_EQ(OnboardingSteps::previous(OnboardingStep::done), OnboardingStep::tour);
  EXPECT_EQ(OnboardingSteps::title(OnboardingStep::screenRecording), QStringLiteral("Screen Recording"));
}

}  // namespace
}  // namespace pictavo
