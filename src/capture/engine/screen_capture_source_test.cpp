#include "capture/engine/screen_capture_source.h"

#include "capture/engine/test_content.h"
#include "platform/display/fake_display_server.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testcontent;
using Owner = ScreenCaptureSource::DesktopOwner;
using Listed = ScreenCaptureSource::ListedWindow;
constexpr int kIcons = x11::WindowLevel::desktopIcon;
constexpr std::int32_t kSelf = 100;

TEST(ScreenCaptureSourceTest, DesktopElementRule) {
  struct Case {
    std::optional<Owner> owner;
    int layer;
    std::optional<QString> title;
    bool desktop;
  };
  const Case cases[] = {
      {std::nullopt, kIcons, std::nullopt, false},
      {Owner::desktopShell, kIcons, QStringLiteral("Desktop"), true},
      {Owner::desktopShell, -1, std::nullopt, true},
      {Owner::desktopShell, -1, QString(), true},
      {Owner::desktopShell, -1, QStringLiteral("Widgets"), false},
      {Owner::desktopShell, 0, QString(), false},  // a file browser window
      {Owner::notificationShell, -1, QStringLiteral("Weather"), true},  // a desktop widget
      {Owner::notificationShell, 25, QString(), false},  // a banner
      {Owner::other, kIcons, QString(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenCaptureSource::isDesktopWindow(c.owner, c.layer, c.title), c.desktop)
        << int(c.owner.value_or(Owner::other)) << " " << c.layer;
  }
}

TEST(ScreenCaptureSourceTest, DesktopWindowsKeepContentOrderAndTheExcludedOnes) {
  const ShareableContent c = content(
      {window(1, 300, 0), window(2, 200), window(3, 300, kIcons), window(4, 400, -5), window(5, 400, 25)},
      {app(300, true), app(200), app(400, false, true)});
  EXPECT_EQ(ScreenCaptureSource::desktopWindows(c, {2}, true), (std::vector<std::uint32_t>{2, 3, 4}));
  EXPECT_EQ(ScreenCaptureSource::desktopWindows(c, {2}, false), (std::vector<std::uint32_t>{2}));
}

// The recorded window 10 of process 200 at (100, 100, 800, 600), in display-server points.
std::vector<Listed> recordedScene() {
  return {
      {11, 200, 101, QRectF(150, 150, 200, 300)},  // its menu
      {10, 200, 0, QRectF(100, 100, 800, 600)},
      {12, 200, 0, QRectF(200, 200, 300, 200)},    // a sheet wholly inside
      {13, 200, 0, QRectF(850, 100, 300, 200)},    // a second document sticking out
      {14, 200, -1, QRectF(0, 0, 100, 100)},
      {20, 300, 0, QRectF(0, 0, 500, 500)},        // another application covering it
      {30, kSelf, 3, QRectF(0, 0, 50, 50)},         // our floating control bar
      {31, kSelf, 0, QRectF(0, 0, 50, 50)},         // our editor window
      {40, 400, kIcons - 5, QRectF(0, 0, 1920, 1080)},  // the desktop background
      {41, 400, 0, QRectF(0, 0, 10, 10)},
      {50, 500, kIcons, QRectF(0, 0, 1920, 1080), true},  // the desktop shell's icons
  };
}

TEST(ScreenCaptureSourceTest, WindowOnlyPlanShowsTheWindowWithItsMenusAndSheetsOverTheBackground) {
  const auto plan = ScreenCaptureSource::makeWindowOnlyPlan(recordedScene(), 10, kSelf, {30}, std::nullopt,
                                                            QRectF(0, 0, 1920, 1080));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->apps, (std::set<std::int32_t>{200, kSelf, 400}));
  EXPECT_EQ(plan->excepted, (std::set<std::uint32_t>{30, 13, 14, 31, 41}));
}

TEST(ScreenCaptureSourceTest, WindowOnlyPlanFallsBackToTheWindowServerEntryAndElseHasNone) {
  const std::vector<Listed> list = {{20, 300, 0, QRectF(0, 0, 500, 500)}};
  const QRectF display(0, 0, 1920, 1080);
  EXPECT_FALSE(ScreenCaptureSource::makeWindowOnlyPlan(list, 10, kSelf, {}, std::nullopt, display));
  const Listed entry{10, 200, 0, QRectF(100, 100, 800, 600)};
  const auto plan = ScreenCaptureSource::makeWindowOnlyPlan(list, 10, kSelf, {}, entry, display);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->apps, (std::set<std::int32_t>{200, kSelf}));
  // An entry without an owner, or for another window, is no target.
  EXPECT_FALSE(ScreenCaptureSource::makeWindowOnlyPlan(list, 10, kSelf, {}, Listed{10, 0, 0, {}}, display));
  EXPECT_FALSE(ScreenCaptureSource::makeWindowOnlyPlan(list, 10, kSelf, {}, Listed{11, 200, 0, {}}, display));
}

TEST(ScreenCaptureSourceTest, RecordingFilterChoosesBetweenWindowPlanAndDisplay) {
  display::FakeDisplayServer server;
  display::TopLevelWindow known;
  known.id = 77;
  known.pid = 200;
  known.frameGeometry = QRect(100, 100, 300, 200);
  server.setWindows({{known, Qt::red}});

  const ShareableContent c = content({window(10, 200), window(20, 300), window(30, kSelf, 3)},
                                     {app(200), app(300), app(kSelf)});
  const auto& display = c.displays[0];
  const std::vector<std::uint32_t> excluded = {30};
  struct Case {
    const char* what;
    std::optional<std::uint32_t> windowID;
    ContentFilter expected;
  };
  const Case cases[] = {
      {"display recording", std::nullopt, ContentFilter::excluding(1, {30})},
      {"listed window", 10, ContentFilter::includingApplications(1, {200, kSelf}, {30})},
      // Window 10 of the same application lies outside the recorded window, so it is left out.
      {"known to the server only", 77, ContentFilter::includingApplications(1, {200, kSelf}, {10, 30})},
      {"unknown window", 99, ContentFilter::excluding(1, {30})},
  };
  for (const Case& cs : cases) {
    EXPECT_EQ(ScreenCaptureSource::recordingFilter(c, display, cs.windowID, excluded, false, kSelf, &server),
              cs.expected)
        << cs.what;
  }
  // Known to the server, but its owner is not among the content's applications.
  known.pid = 900;
  server.setWindows({{known, Qt::red}});
  EXPECT_EQ(ScreenCaptureSource::recordingFilter(c, display, 77, excluded, false, kSelf, &server),
            ContentFilter::excluding(1, {30}));
}

TEST(ScreenCaptureSourceCursorScaleTest, TheDesktopCursorSizeOverTheUsualSizeWithinOneToFour) {
  const std::pair<std::optional<int>, double> rows[] = {
      {std::nullopt, 1}, {16, 1}, {24, 1}, {36, 1.5}, {48, 2}, {96, 4}, {200, 4}};
  for (const auto& [size, scale] : rows) EXPECT_DOUBLE_EQ(ScreenCaptureSource::cursorScale(size), scale) << size.value_or(-1);
}

}  // namespace
}  // namespace pictavo
