#include "pins/inspector/inspector_ruler.h"
#include "pins/inspector/mode_switcher.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(InspectorRulerTest, MajorTicksStayAtLeastFiftyPointsApartAtEveryZoom) {
  struct Case {
    double zoom;
    double major;
    double minor;
  } cases[] = {{1, 50, 10}, {8, 10, 2}, {16, 5, 2.5}, {32, 2, 1}, {0.05, 1000, 200}, {0.2, 250, 50}, {0.002, 10000, 2000}};
  for (const Case& c : cases) {
    const double major = InspectorRuler::majorStep(c.zoom);
    EXPECT_EQ(major, c.major) << c.zoom;
    EXPECT_EQ(major / InspectorRuler::subdivisions(major), c.minor) << c.zoom;
  }
}

TEST(InspectorModeSwitcherTest, AClickReportsEvenTheChosenModeAndASetFromElsewhereOnlyMovesTheButtons) {
  ModeSwitcher switcher;
  std::vector<InspectorMode> reported;
  switcher.onChange = [&](InspectorMode mode) { reported.push_back(mode); };
  const auto on = [&] {
    std::vector<bool> states;
    for (auto* button : switcher.buttons()) states.push_back(button->isOn());
    return states;
  };
  EXPECT_EQ(on(), (std::vector<bool>{true, false, false}));
  switcher.buttons()[0]->click();
  switcher.buttons()[1]->click();
  EXPECT_EQ(reported, (std::vector<InspectorMode>{InspectorMode::measure, InspectorMode::color}));
  EXPECT_EQ(on(), (std::vector<bool>{false, true, false}));
  switcher.setMode(InspectorMode::compare);
  EXPECT_EQ(on(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(switcher.buttons()[2]->objectName(), QStringLiteral("inspector.mode.compare"));
}

}  // namespace
}  // namespace pictavo
