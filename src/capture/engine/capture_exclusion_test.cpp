#include "capture/engine/capture_exclusion.h"

#include "capture/engine/test_content.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testcontent;
using Pairs = std::vector<std::pair<std::uint32_t, std::int32_t>>;
constexpr std::int32_t kOwn = 100;

TEST(CaptureExclusionTest, PlanExcludesTheListedApplicationButItsPinsOrElseItsWindowsOneByOne) {
  const Pairs windows = {{1, kOwn}, {2, 200}, {3, kOwn}, {4, 0}, {5, kOwn}};
  const CaptureExclusion::Pins pins = {3};
  EXPECT_EQ(CaptureExclusion::plan(kOwn, {kOwn, 200}, windows, pins), (CaptureExclusion::Plan{true, {3}}));
  EXPECT_EQ(CaptureExclusion::plan(kOwn, {200}, windows, pins), (CaptureExclusion::Plan{false, {1, 5}}));
  // A window without an owner counts as process 0's.
  EXPECT_EQ(CaptureExclusion::plan(0, {200}, windows, {}), (CaptureExclusion::Plan{false, {4}}));
}

TEST(CaptureExclusionTest, IconPlanKeepsTheIconOwnersOrdinaryWindowsOnlyWhenTheApplicationIsExcluded) {
  const std::vector<std::uint32_t> icons = {7};
  const std::vector<std::uint32_t> owners = {7, 8, 9};
  struct Case {
    const char* what;
    CaptureExclusion::Plan plan;
    std::vector<std::uint32_t> icons;
    CaptureExclusion::IconPlan expected;
  };
  const Case cases[] = {
      {"no icons", {true, {3}}, {}, {{3}, std::nullopt}},
      {"application excluded", {true, {3}}, icons, {{3}, std::vector<std::uint32_t>{8, 9}}},
      {"windows one by one", {false, {1, 5}}, icons, {{1, 5, 7}, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptureExclusion::iconPlan(c.plan, c.icons, owners), c.expected) << c.what;
}

TEST(CaptureExclusionTest, OnlyShownOrdinaryOwnWindowsOverTheRectangleCount) {
  const QRectF screen(0, 0, 1000, 800);
  const std::vector<CaptureExclusion::OwnWindow> windows = {
      {1, QRectF(10, 10, 100, 100), true, false},     // an editor window: counts
      {2, QRectF(20, 20, 100, 100), true, false},     // a pin
      {3, QRectF(0, 780, 30, 20), true, true},        // the status item's window
      {4, QRectF(30, 30, 100, 100), false, false},    // hidden, transparent or covered
      {5, QRectF(1200, 10, 100, 100), true, false},   // on another screen
  };
  EXPECT_EQ(CaptureExclusion::ownWindowsOnScreen(windows, {2}, screen), std::vector<std::uint32_t>{1});
}

TEST(CaptureExclusionTest, FilterExcludesTheApplicationExceptItsPins) {
  const ShareableContent c = content({window(1, kOwn), window(2, 200), window(3, kOwn)}, {app(kOwn), app(200)});
  const ContentFilter filter = CaptureExclusion::filter(c.displays[0], c, {3}, false, kOwn);
  EXPECT_EQ(filter, ContentFilter::excludingApplications(1, {kOwn}, {3}));
  // A window of ours opened after the content was read is still left out; the pin is not.
  const std::vector<ShareableContent::Window> live = {window(9, kOwn), window(1, kOwn), window(2, 200),
                                                      window(3, kOwn)};
  EXPECT_EQ(filter.leftOut(live), (std::vector<std::uint32_t>{9, 1}));
}

TEST(CaptureExclusionTest, HidingDesktopIconsExcludesTheDesktopShellButKeepsItsOrdinaryWindows) {
  const int icons = x11::WindowLevel::desktopIcon;
  const ShareableContent c = content(
      {window(1, kOwn), window(2, 300, 0, {}, QStringLiteral("Home")), window(3, 300, icons), window(4, 200),
       window(5, 300, -1, {}, QString())},
      {app(kOwn), app(300, true), app(200)});
  const ContentFilter filter = CaptureExclusion::filter(c.displays[0], c, {}, true, kOwn);
  EXPECT_EQ(filter, ContentFilter::excludingApplications(1, {kOwn, 300}, {2}));
  EXPECT_EQ(filter.leftOut(c.windows), (std::vector<std::uint32_t>{1, 3, 5}));
}

TEST(CaptureExclusionTest, WithoutTheApplicationListedItsWindowsAndTheIconsAreExcludedOneByOne) {
  const int icons = x11::WindowLevel::desktopIcon;
  const ShareableContent c =
      content({window(1, kOwn), window(2, 200), window(3, 300, icons), window(4, kOwn)}, {app(200), app(300, true)});
  EXPECT_EQ(CaptureExclusion::filter(c.displays[0], c, {4}, true, kOwn), ContentFilter::excluding(1, {1, 3}));
  EXPECT_EQ(CaptureExclusion::filter(c.displays[0], c, {}, false, kOwn), ContentFilter::excluding(1, {1, 4}));
}

}  // namespace
}  // namespace pictavo
