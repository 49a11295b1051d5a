#include "capture/session/model/capture_options.h"

#include "capture/session/model/session_settings_fixture.h"

namespace pictavo {
namespace {

using Value = UserDefaults::Value;

class CaptureOptionsTest : public SessionSettingsFixture {
 protected:
  CaptureOptions options_{settings_};
};

TEST_F(CaptureOptionsTest, BooleansReadTheirDefaultsWhenMissingOrMistyped) {
  for (const std::optional<Value>& unreadable : {std::optional<Value>(), std::optional<Value>(QStringLiteral("yes"))}) {
    for (const char* name : {"CaptureOnRelease", "WindowShadow", "CopyTextAtOnce", "ShowCrosshair"}) {
      store(name, unreadable);
    }
    EXPECT_FALSE(options_.captureOnRelease());
    EXPECT_TRUE(options_.windowShadow());
    EXPECT_FALSE(options_.copyTextAtOnce());
    EXPECT_FALSE(options_.showCrosshair());
  }
  options_.setWindowShadow(false);
  options_.setCaptureOnRelease(true);
  EXPECT_FALSE(options_.windowShadow());
  EXPECT_TRUE(options_.captureOnRelease());
}

TEST_F(CaptureOptionsTest, SelfTimerReadsOnlyTheOfferedDelays) {
  const std::pair<std::optional<Value>, double> rows[] = {
      {std::nullopt, 5},       {Value{3.0}, 3},  {Value{std::int64_t{10}}, 10}, {Value{4.0}, 5},
      {Value{0.0}, 5},         {Value{QStringLiteral("5")}, 5}, {Value{true}, 5},
  };
  for (const auto& [value, expected] : rows) {
    store("SelfTimerDelay", value);
    EXPECT_EQ(options_.selfTimerDelay(), expected);
  }
  options_.setSelfTimerDelay(4);
  EXPECT_EQ(stored("SelfTimerDelay"), Value{4.0});  // written unchecked
  EXPECT_EQ(options_.selfTimerDelay(), 5);
}

TEST_F(CaptureOptionsTest, OnlyTheLastAreaWritesSilently) {
  options_.setShowCrosshair(false);
  options_.setShowCrosshair(false);
  options_.setCopyTextAtOnce(true);
  options_.setSelfTimerDelay(3);
  EXPECT_EQ(notices_, 4);
  options_.setLastCaptureArea(QRectF(1, 2, 30, 40));
  EXPECT_EQ(notices_, 4);
}

TEST_F(CaptureOptionsTest, LastCaptureAreaReadsFiniteAreasOfAtLeastOnePoint) {
  const std::pair<const char*, std::optional<QRectF>> rows[] = {
      {"{{-1200, 40}, {800, 600}}", QRectF(-1200, 40, 800, 600)},
      {"{{10, 20}, {0.5, 300}}", std::nullopt},
      {"{{10.25, -2e2}, {1, 1}}", QRectF(10.25, -200, 1, 1)},
      {"{{nan, 0}, {10, 10}}", std::nullopt},
      {"{{0, 0}, {inf, 10}}", std::nullopt},
      {"not a rectangle", std::nullopt},
      {"{{1, 2}, {300}}", std::nullopt},
  };
  for (const auto& [text, expected] : rows) {
    store("LastCaptureArea", Value{QString::fromUtf8(text)});
    EXPECT_EQ(options_.lastCaptureArea(), expected) << text;
  }
  options_.setLastCaptureArea(QRectF(-1200.5, 40, 800, 600.25));
  EXPECT_EQ(stored("LastCaptureArea"), Value{QStringLiteral("{{-1200.5, 40}, {800, 600.25}}")});
  EXPECT_EQ(options_.lastCaptureArea(), QRectF(-1200.5, 40, 800, 600.25));
  options_.setLastCaptureArea(std::nullopt);
  EXPECT_EQ(stored("LastCaptureArea"), std::nullopt);
}

}  // namespace
}  // namespace pictavo
