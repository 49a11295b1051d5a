#include "capture/engine/recording/x11_recording_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictavo {
namespace {

using Button = RecordingEvents::MouseButton;

TEST(SystemRecordingInputButtons, XButtonsAndWheelSteps) {
  const struct {
    std::uint32_t x;
    std::optional<Button> button;
  } cases[] = {{1, Button::left}, {2, Button::other}, {3, Button::right}, {4, std::nullopt}, {5, std::nullopt},
               {6, std::nullopt}, {7, std::nullopt},  {8, Button::other}, {9, Button::other}, {0, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(SystemRecordingInput::button(c.x), c.button) << c.x;
}

TEST(SystemRecordingInputClicks, CountsRunsOfTheSameButtonCloseInTimeAndPlace) {
  struct Press {
    std::uint32_t button;
    QPoint pixel;
    std::uint32_t time;
    int count;
  };
  const struct {
    const char* what;
    std::vector<Press> presses;
  } rows[] = {
      {"double and triple click", {{1, {10, 10}, 1000, 1}, {1, {10, 10}, 1200, 2}, {1, {11, 12}, 1500, 3}}},
      {"the interval is measured from the previous press",
       {{1, {0, 0}, 0, 1}, {1, {0, 0}, 399, 2}, {1, {0, 0}, 798, 3}}},
      {"a press at the interval starts again", {{1, {10, 10}, 1000, 1}, {1, {10, 10}, 1400, 1}}},
      {"four pixels away still counts", {{1, {10, 10}, 1000, 1}, {1, {14, 6}, 1100, 2}}},
      {"five pixels away starts again", {{1, {10, 10}, 1000, 1}, {1, {15, 10}, 1100, 1}}},
      {"another button in between", {{1, {10, 10}, 1000, 1}, {3, {10, 10}, 1050, 1}, {1, {10, 10}, 1100, 1}}},
      {"right double click", {{3, {5, 5}, 10, 1}, {3, {5, 5}, 20, 2}}},
      {"server time wraps", {{1, {0, 0}, 0xFFFFFF00u, 1}, {1, {0, 0}, 0x10u, 2}}},
  };
  for (const auto& row : rows) {
    SystemRecordingInput::ClickCounter counter(std::chrono::milliseconds(400));
    for (std::size_t i = 0; i < row.presses.size(); ++i) {
      const Press& p = row.presses[i];
      EXPECT_EQ(counter.press(p.button, p.pixel, p.time), p.count) << row.what << ", press " << i;
    }
  }
}

}  // namespace
}  // namespace pictavo
