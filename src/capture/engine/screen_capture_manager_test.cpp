#include "capture/engine/screen_capture_manager.h"

#include "capture/engine/capture_exclusion.h"
#include "capture/engine/capture_platform.h"
#include "capture/engine/shareable_content_cache.h"
#include "foundation/settings/app_settings.h"
#include "platform/display/fake_display_server.h"
#include "platform/x11/window_levels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <mutex>
#include <unistd.h>

namespace pictavo {
namespace {

using Window = display::FakeDisplayServer::Window;

Window fakeWindow(std::uint32_t id, std::int32_t pid, QRect rect, QColor colour, bool active = false) {
  display::TopLevelWindow info;
  info.id = id;
  info.frame = id + 1000;
  info.pid = pid;
  info.className = QStringLiteral("App%1").arg(pid);
  info.title = QStringLiteral("Window %1").arg(id);
  info.geometry = rect;
  info.frameGeometry = rect;
  info.viewable = true;
  info.active = active;
  return {info, colour};
}

template <typename Result>
Result waitFor(std::optional<Result>& slot) {
  QElapsedTimer timer;
  timer.start();
  while (!slot && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(slot.has_value());
  return slot ? std::move(*slot) : Result{};
}

void showExposed(QWindow& window) {
  window.show();
  QElapsedTimer timer;
  timer.start();
  while (!window.isExposed() && timer.elapsed() < 5000) QCoreApplication::processEvents();
}

// The fake display's window of ours that is a pin. Its number is past any X11 window number and past those Qt's
// offscreen windows take, counting from 1 in a process: a real window of a test is never taken for the pin.
constexpr std::uint32_t pinWindow = 0xF000'0003;

class ScreenCaptureManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_shared<display::FakeDisplayServer>();
    server_->setBackground(Qt::black);
    server_->setWindows({fakeWindow(1, 500, QRect(0, 0, 400, 300), Qt::red),
                         fakeWindow(2, ::getpid(), QRect(100, 100, 200, 150), Qt::blue),
                         fakeWindow(pinWindow, ::getpid(), QRect(600, 100, 100, 100), Qt::green)});
    CapturePlatform::install(server_);
    CapturePlatform::setMarkers([this](const char* step) { mark(QString::fromLatin1(step)); },
                                [this](const char* step) { mark(QString::fromLatin1(step)); });
    CaptureExclusion::setPinProvider([] { return CaptureExclusion::Pins{pinWindow}; });
    ShareableContentCache::invalidate();
  }
  void TearDown() override {
    CapturePlatform::queue().sync([] {});
    CapturePlatform::setMarkers({}, {});
    CaptureExclusion::setPinProvider({});
    WindowCaptureGeometry::install({});
    WindowShadowMemory::forgetAll();
  }

  void mark(const QString& step) {
    std::lock_guard lock(mutex_);
    marks_.push_back(step);
  }
  QStringList takeMarks() {
    CapturePlatform::queue().sync([] {});
    std::lock_guard lock(mutex_);
    return std::exchange(marks_, {});
  }
  void primeCache() {
    ShareableContentCache::fetch();
    CapturePlatform::queue().sync([] {});
    takeMarks();
  }

  ScreenCaptureManager::ScreenResult capture(const ScreenInfo& screen, bool allowsFallback = true) {
    std::optional<ScreenCaptureManager::ScreenResult> result;
    ScreenCaptureManager::shared().captureScreen(screen, false, allowsFallback,
                                                 [&](ScreenCaptureManager::ScreenResult r) { result = std::move(r); });
    EXPECT_FALSE(result) << "completions never run inside the call";
    return waitFor(result);
  }

  ScreenCaptureManager::WindowImage captureWindow(std::uint32_t id, bool shadow) {
    std::optional<ScreenCaptureManager::WindowImage> result;
    ScreenCaptureManager::shared().captureWindow(id, false, shadow,
                                                 [&](ScreenCaptureManager::WindowImage r) { result = std::move(r); });
    EXPECT_FALSE(result);
    return waitFor(result);
  }

  const ScreenInfo screen_{1, QRectF(0, 0, 1920, 1080), 1.0, QStringLiteral("screen")};
  std::shared_ptr<display::FakeDisplayServer> server_;
  std::mutex mutex_;
  QStringList marks_;
};

TEST_F(ScreenCaptureManagerTest, DisplayPictureLeavesOurWindowsOutButKeepsPins) {
  const auto result = capture(screen_);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), QSize(1920, 1080));
  EXPECT_EQ(result->pixel(150, 150), QColor(Qt::red).rgb());   // our window: what lies below it
  EXPECT_EQ(result->pixel(650, 150), QColor(Qt::green).rgb()); // the pin
  EXPECT_EQ(server_->lastLeftOut(), std::vector<std::uint32_t>{2});
  EXPECT_EQ(takeMarks(), (QStringList{"content.fresh", "grab.done"}));
}

// Our overlay can map while the picture is taken; drawn back in, it would show what lay under it, our windows
// too. The picture is taken again without it.
TEST_F(ScreenCaptureManagerTest, AWindowOfOursThatMapsDuringTheGrabIsLeftOutOfThePicture) {
  const std::vector<Window> before = {fakeWindow(1, 500, QRect(0, 0, 400, 300), Qt::red),
                                      fakeWindow(2, ::getpid(), QRect(100, 100, 200, 150), Qt::blue)};
  server_->setWindows(before);
  std::vector<Window> after = before;
  after.insert(after.begin(), fakeWindow(7, ::getpid(), QRect(0, 0, 1920, 1080), Qt::white));
  server_->setWindowsAfterNextGrab(after);
  const auto result = capture(screen_);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pixel(150, 150), QColor(Qt::red).rgb()) << "what lies under our windows";
  EXPECT_EQ(result->pixel(1000, 800), QColor(Qt::black).rgb());
  EXPECT_EQ(server_->lastLeftOut(), (std::vector<std::uint32_t>{2, 7}));
}

TEST_F(ScreenCaptureManagerTest, CachedContentIsUsedAndRefreshedAfterEachCapture) {
  ASSERT_TRUE(capture(screen_));
  CapturePlatform::queue().sync([] {});  // the refresh after the capture
  takeMarks();
  const int listed = server_->windowListCalls();
  ASSERT_TRUE(capture(screen_));
  EXPECT_EQ(takeMarks(), (QStringList{"content.cached", "grab.done"}));
  // One list for the grab's ownership check, one after it that finds no window of ours came meanwhile, and one
  // for the refresh: no content query before the grab.
  EXPECT_EQ(server_->windowListCalls() - listed, 3);
}

TEST_F(ScreenCaptureManagerTest, FailingCachedContentIsDroppedAndRetriedFreshOnce) {
  primeCache();
  server_->failGrabs(1);
  EXPECT_TRUE(capture(screen_));
  EXPECT_EQ(takeMarks(), (QStringList{"content.cached", "grab.done", "content.fresh", "grab.done"}));

  primeCache();
  const SharedContent primed = ShareableContentCache::current();
  server_->failGrabs(5);
  const int grabs = server_->screenGrabs();
  const auto failed = capture(screen_, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), ScreenCaptureFailure::unavailable);
  EXPECT_EQ(server_->screenGrabs() - grabs, 2);
  // The failed cached content was dropped; the fresh one read for the retry took its place.
  EXPECT_NE(ShareableContentCache::current(), primed);
}

TEST_F(ScreenCaptureManagerTest, HidingDesktopIconsNeverUsesTheCache) {
  const QString hideIcons = QStringLiteral("HideDesktopIcons");
  const auto stored = AppSettings::shared().stored(hideIcons);
  const auto putBack = qScopeGuard([&] { AppSettings::shared().set(stored, hideIcons, true); });
  AppSettings::shared().setBool(true, hideIcons);
  primeCache();
  ASSERT_TRUE(capture(screen_));
  EXPECT_EQ(takeMarks().value(0), "content.fresh");
}

// A display the desktop no longer has is no fault of our windows: with one of ours over the screen the failure is
// still `unavailable`, so the user is not told to close windows that were never in the way.
TEST_F(ScreenCaptureManagerTest, AScreenTheDesktopNoLongerHasIsUnavailableWhateverOfOursShows) {
  QWindow editor;
  editor.setGeometry(10, 10, 200, 200);
  showExposed(editor);
  const ScreenInfo gone{77, QRectF(0, 0, 1920, 1080), 1.0, QStringLiteral("gone")};
  const auto result = capture(gone);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ScreenCaptureFailure::unavailable);
  EXPECT_TRUE(editor.isVisible());
}

TEST_F(ScreenCaptureManagerTest, ScreenWithoutDisplayNumberIsUnavailableWithoutTrying) {
  ScreenInfo nameless = screen_;
  nameless.displayNumber.reset();
  const auto result = capture(nameless, true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ScreenCaptureFailure::unavailable);
  EXPECT_EQ(server_->screenGrabs(), 0);
}

// A desktop with no published background cannot show what lies under our windows: the grab that leaves them out
// fails, and one taken while they are set aside stands in for it.
TEST_F(ScreenCaptureManagerTest, AGrabThatCannotLeaveOurWindowsOutIsTakenWithThemSetAside) {
  QWindow editor;
  editor.setGeometry(10, 10, 200, 200);
  editor.show();
  QElapsedTimer timer;
  timer.start();
  while (!editor.isExposed() && timer.elapsed() < 5000) QCoreApplication::processEvents();

  // No content kept from before: each capture below starts from a fresh read, one grab that leaves us out.
  ShareableContentCache::invalidate();
  server_->failGrabs(1);
  int grabs = server_->screenGrabs();
  const auto setAside = capture(screen_, true);
  ASSERT_TRUE(setAside);
  EXPECT_EQ(server_->screenGrabs() - grabs, 2);
  EXPECT_TRUE(server_->lastLeftOut().empty());  // nothing to leave out: our window was off the screen
  EXPECT_TRUE(editor.isVisible());              // and back once the picture was taken
  // The picture was asked for once the desktop, not only Qt, had the window gone.
  EXPECT_EQ(server_->lastWaitedGone(), std::vector<std::uint32_t>{std::uint32_t(editor.winId())});
  EXPECT_EQ(server_->screenGrabsBeforeWait(), grabs + 1);

  // Without the fallback the failure stays one; when the plain grab fails too, nothing stands in.
  ShareableContentCache::invalidate();
  server_->failGrabs(1);
  const auto without = capture(screen_, false);
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error(), ScreenCaptureFailure::unavailable);
  ShareableContentCache::invalidate();
  server_->failGrabs(10);
  grabs = server_->screenGrabs();
  const auto bothFail = capture(screen_, true);
  ASSERT_FALSE(bothFail);
  EXPECT_EQ(bothFail.error(), ScreenCaptureFailure::unavailable);
  EXPECT_EQ(server_->screenGrabs() - grabs, 2);
  EXPECT_TRUE(editor.isVisible());
}

TEST_F(ScreenCaptureManagerTest, DoubleScaleDisplayIsGrabbedInNativePixelsAndSizedInPoints) {
  server_ = std::make_shared<display::FakeDisplayServer>(QSize(3024, 1964));
  server_->setWindows({fakeWindow(1, 500, QRect(20, 36, 200, 100), Qt::red)});
  CapturePlatform::install(server_);
  const ScreenInfo retina{1, QRectF(0, 0, 1512, 982), 2.0, QStringLiteral("screen")};
  std::optional<std::optional<ScreenCaptureManager::ScreenImage>> result;
  ScreenCaptureManager::shared().captureScreenImage(retina, false, false, [&](auto image) { result = image; });
  const auto image = waitFor(result);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->image.size(), QSize(3024, 1964));
  EXPECT_EQ(image->size, QSizeF(1512, 982));
  EXPECT_EQ(image->image.pixel(20, 36), QColor(Qt::red).rgb());
  EXPECT_EQ(image->image.pixel(19, 36), QColor(Qt::black).rgb());
}

TEST_F(ScreenCaptureManagerTest, ScreenChangesEmptyTheCache) {
  ShareableContentCache::observeScreenChanges();
  CapturePlatform::queue().sync([] {});
  ASSERT_TRUE(ShareableContentCache::current());
  server_->changeScreens();
  QElapsedTimer timer;
  timer.start();
  while (ShareableContentCache::current() && timer.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_FALSE(ShareableContentCache::current());
}

TEST_F(ScreenCaptureManagerTest, ContentWithoutUsIsReadAgainWithHiddenWindows) {
  Window hidden = fakeWindow(9, ::getpid(), QRect(0, 0, 50, 50), Qt::white);
  hidden.info.viewable = false;
  server_->setWindows({fakeWindow(1, 500, QRect(0, 0, 400, 300), Qt::red), hidden});
  primeCache();
  const SharedContent cached = ShareableContentCache::current();
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached->hasApplication(::getpid()));
  EXPECT_TRUE(cached->window(9));
}

TEST_F(ScreenCaptureManagerTest, CachedContentIsUsableOnlyWithTheDisplayUsAndEveryPin) {
  primeCache();
  const SharedContent content = ShareableContentCache::current();
  ASSERT_TRUE(content);
  const std::int32_t self = ::getpid();
  EXPECT_TRUE(ShareableContentCache::isUsable(*content, 1, {pinWindow}, self));
  EXPECT_FALSE(ShareableContentCache::isUsable(*content, 2, {pinWindow}, self));
  EXPECT_FALSE(ShareableContentCache::isUsable(*content, 1, {pinWindow, 77}, self));  // a pin opened since
  EXPECT_FALSE(ShareableContentCache::isUsable(*content, 1, {}, 4242));
}

// A stand-in for the screenshot session's geometry: the body comes out 1:1 when the picture is 40 x 30
// pixels larger than the window.
void installShadowGeometry() {
  WindowCaptureGeometry::install(
      {[](const QImage& image, QSize body) -> std::optional<WindowCaptureGeometry::Shape> {
         if (image.size() != body + QSize(40, 30)) return std::nullopt;
         return WindowCaptureGeometry::Shape{QRect(QPoint(20, 10), body), 10};
       },
       [](const QImage& image, QSize window) -> WindowCaptureGeometry::ShadowPlan {
         if (image.size() == window) return WindowCaptureGeometry::CaptureAt{window + QSize(40, 30)};
         return WindowCaptureGeometry::Unknown{};
       }});
}

TEST_F(ScreenCaptureManagerTest, WindowCaptureWithoutShadowIsOneGrabAndNoShape) {
  installShadowGeometry();
  WindowShadowMemory::forgetAll();
  const auto image = captureWindow(1, false);
  ASSERT_TRUE(image.image);
  EXPECT_EQ(image.image->size(), QSize(400, 300));
  EXPECT_DOUBLE_EQ(image.scale, 1.0);
  EXPECT_FALSE(image.shape);
  EXPECT_EQ(takeMarks(), (QStringList{"list.read", "grabbed"}));
  EXPECT_FALSE(WindowShadowMemory::guess({500, false}, QSize(400, 300), 1.0));

  const auto missing = captureWindow(99, false);
  EXPECT_FALSE(missing.image);
  EXPECT_DOUBLE_EQ(missing.scale, 1.0);
}

TEST_F(ScreenCaptureManagerTest, ShadowMarginIsMeasuredOnceAndGuessedForLikeWindows) {
  installShadowGeometry();
  WindowShadowMemory::forgetAll();
  server_->setWindows({fakeWindow(1, 500, QRect(0, 0, 400, 300), Qt::red, true),
                       fakeWindow(4, 600, QRect(500, 0, 300, 200), Qt::cyan, true),
                       fakeWindow(5, 700, QRect(0, 500, 300, 200), Qt::cyan, false)});
  const auto first = captureWindow(1, true);
  ASSERT_TRUE(first.image && first.shape);
  EXPECT_EQ(first.image->size(), QSize(440, 330));
  EXPECT_EQ(takeMarks(), (QStringList{"list.read", "grab.measured", "grabbed"}));

  // Another application's active window: the margin is guessed through the key without a process.
  const auto second = captureWindow(4, true);
  ASSERT_TRUE(second.image && second.shape);
  EXPECT_EQ(second.image->size(), QSize(340, 230));
  EXPECT_EQ(takeMarks(), (QStringList{"list.read", "guess.held", "grabbed"}));

  // An inactive window has no margin yet.
  captureWindow(5, true);
  EXPECT_EQ(takeMarks().value(1), "grab.measured");
}

TEST_F(ScreenCaptureManagerTest, ShadowPathThatFindsNothingEndsInAPlainGrab) {
  WindowCaptureGeometry::install({});
  const auto image = captureWindow(1, true);
  ASSERT_TRUE(image.image);
  EXPECT_EQ(image.image->size(), QSize(400, 300));
  EXPECT_FALSE(image.shape);
  EXPECT_EQ(server_->windowGrabs(), 2);
}

TEST(ScreenCaptureManagerRulesTest, ListableWindows) {
  struct Case {
    int layer;
    const char* owner;
    double width, height;
    bool listable;
  };
  const Case cases[] = {
      {0, "Dock", 10, 10, true},
      {25, "Dock", 500, 500, false},
      {3, "Editor", 400, 300, true},
      {3, "Editor", 100, 100, false},
      {-1, "Editor", 400, 300, false},
      {x11::WindowLevel::screenSaver, "Editor", 400, 300, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenCaptureManager::isListable(c.layer, c.owner, c.width, c.height), c.listable) << c.layer << c.owner;
  }
}

TEST_F(ScreenCaptureManagerTest, WindowListKeepsPickableWindowsOfOthersClippedToTheScreen) {
  Window raised = fakeWindow(11, 501, QRect(1500, 100, 400, 300), Qt::red);
  raised.info.above = true;
  Window raisedSmall = fakeWindow(12, 502, QRect(1500, 500, 100, 100), Qt::red);
  raisedSmall.info.above = true;
  Window faint = fakeWindow(13, 503, QRect(10, 10, 200, 200), Qt::red);
  faint.info.opacity = 0.04;
  Window visible = fakeWindow(14, 504, QRect(10, 300, 200, 200), Qt::red);
  visible.info.opacity = 0.5;
  Window desktop = fakeWindow(15, 505, QRect(0, 0, 1920, 1080), Qt::red);
  desktop.info.type = display::WindowType::desktop;
  server_->setWindows({fakeWindow(10, 500, QRect(100, 100, 100, 100), Qt::red), raised, raisedSmall, faint, visible,
                       fakeWindow(16, ::getpid(), QRect(300, 300, 300, 300), Qt::red),
                       fakeWindow(17, 506, QRect(1901, 900, 300, 300), Qt::red),  // 19 points on this screen
                       fakeWindow(18, 507, QRect(1800, 900, 300, 300), Qt::red),  // sticks out
                       fakeWindow(19, 508, QRect(50, 50, 23, 100), Qt::red), desktop});
  const std::vector<DetectedWindow> windows = ScreenCaptureManager::shared().visibleWindows(screen_);
  std::vector<std::uint32_t> ids;
  for (const DetectedWindow& w : windows) ids.push_back(w.windowID);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{10, 11, 14, 18, 0}));
  EXPECT_EQ(windows[0].frame, QRectF(100, 880, 100, 100));  // bottom-left, relative to the screen
  EXPECT_EQ(windows[0].ownerName, "App500");
  EXPECT_EQ(windows[3].frame, QRectF(1800, 0, 120, 180));
  EXPECT_EQ(windows.back().ownerName, "Screen");
  EXPECT_EQ(windows.back().title, "Full Screen");
  EXPECT_EQ(windows.back().frame, QRectF(0, 0, 1920, 1080));

  server_->setWindowListUnreadable(true);
  EXPECT_TRUE(ScreenCaptureManager::shared().visibleWindows(screen_).empty());
}

// A display server that cannot leave windows out, list them or grab them, as on Wayland; it can show one of
// the application's windows while it grabs.
class PortalLikeServer : public display::FakeDisplayServer {
 public:
  PortalLikeServer() { setCapabilities({}); }
  std::optional<QImage> grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut, bool showsCursor,
                                   display::BareDesktop bare) override {
    if (showDuringGrab && showsLeft-- > 0) {
      QMetaObject::invokeMethod(showDuringGrab, [w = showDuringGrab] {
        w->show();
        while (!w->isExposed()) QCoreApplication::processEvents();
      }, Qt::BlockingQueuedConnection);
    }
    if (watched) {
      QMetaObject::invokeMethod(watched, [this] { watchedShowedAtGrab = watched->isVisible(); },
                                Qt::BlockingQueuedConnection);
    }
    return FakeDisplayServer::grabScreen(area, leftOut, showsCursor, bare);
  }
  QWindow* showDuringGrab = nullptr;
  int showsLeft = 1 << 20;
  QWindow* watched = nullptr;
  std::optional<bool> watchedShowedAtGrab;
};

class WithoutExclusionTest : public ScreenCaptureManagerTest {
 protected:
  void SetUp() override {
    ScreenCaptureManagerTest::SetUp();
    portal_ = std::make_shared<PortalLikeServer>();
    portal_->setWindows({fakeWindow(1, 500, QRect(0, 0, 400, 300), Qt::red)});
    CapturePlatform::install(portal_);
  }
  std::shared_ptr<PortalLikeServer> portal_;
};

TEST_F(WithoutExclusionTest, DisplayPictureIsTakenWholeWhenNoneOfOurWindowsShows) {
  const auto result = capture(screen_);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), QSize(1920, 1080));
  EXPECT_EQ(result->pixel(150, 150), QColor(Qt::red).rgb());
  EXPECT_TRUE(portal_->lastLeftOut().empty());
  EXPECT_EQ(portal_->windowListCalls(), 0);
}

TEST_F(WithoutExclusionTest, OurWindowsLeaveTheScreenForThePictureAndComeBackButPinsStay) {
  QWidget editor;
  editor.setGeometry(10, 10, 200, 200);
  editor.show();
  QWindow* window = editor.windowHandle();
  showExposed(*window);
  portal_->watched = window;
  const auto taken = capture(screen_);
  ASSERT_TRUE(taken);
  EXPECT_EQ(portal_->watchedShowedAtGrab, false);
  EXPECT_TRUE(editor.isVisible()) << "put back after the picture";
  EXPECT_TRUE(window->isVisible());

  const auto strict = capture(screen_, false);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error(), ScreenCaptureFailure::unavailable);
  EXPECT_EQ(portal_->screenGrabs(), 1);

  CaptureExclusion::setPinProvider([&] { return CaptureExclusion::Pins{std::uint32_t(window->winId())}; });
  EXPECT_TRUE(capture(screen_));
  EXPECT_EQ(portal_->watchedShowedAtGrab, true) << "a pin stays in the picture";
  EXPECT_EQ(portal_->screenGrabs(), 2);
}

// A window of ours that comes up once during the grab (the launch's notice) is set aside with the others, and
// the picture asked for again.
TEST_F(WithoutExclusionTest, AWindowOfOursThatCameUpDuringTheGrabIsSetAsideForTheNextPicture) {
  QWindow editor;
  editor.setGeometry(10, 10, 200, 200);
  editor.create();
  portal_->showDuringGrab = &editor;
  portal_->showsLeft = 1;
  portal_->watched = &editor;
  const auto result = capture(screen_);
  ASSERT_TRUE(result);
  EXPECT_EQ(portal_->screenGrabs(), 2);
  EXPECT_EQ(portal_->watchedShowedAtGrab, false) << "set aside for the second picture";
  EXPECT_TRUE(editor.isVisible()) << "put back after it";
}

// Windows of ours come and go in ordinary use: one that comes up again and again during the picture is set aside
// each time, and only one that keeps coming up for as long as the capture waits for them refuses it.
TEST_F(WithoutExclusionTest, APictureWaitsForOurWindowsToSettleAndIsRefusedOnlyWhenTheyNeverDo) {
  struct Case {
    const char* what;
    int comesUp;
    bool filed;
  } cases[] = {
      {"up five times in a row", 5, true},
      {"up every time", 1 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWindow editor;
    editor.setGeometry(10, 10, 200, 200);
    editor.create();
    portal_->showDuringGrab = &editor;
    portal_->showsLeft = c.comesUp;
    portal_->watched = &editor;
    const int grabs = portal_->screenGrabs();
    const auto result = capture(screen_);
    EXPECT_EQ(bool(result), c.filed);
    if (c.filed) {
      EXPECT_EQ(portal_->screenGrabs() - grabs, c.comesUp + 1);
      EXPECT_EQ(portal_->watchedShowedAtGrab, false) << "set aside for the last picture";
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), ScreenCaptureFailure::ownWindowsOnScreen);
      EXPECT_GT(portal_->screenGrabs() - grabs, 5);
    }
    EXPECT_TRUE(editor.isVisible()) << "put back after it";
    portal_->showDuringGrab = nullptr;
    portal_->watched = nullptr;
  }
}

TEST_F(WithoutExclusionTest, NoWindowListAndNoWindowPictures) {
  EXPECT_TRUE(ScreenCaptureManager::shared().visibleWindows(screen_).empty());
  const auto window = captureWindow(1, false);
  EXPECT_FALSE(window.image);
  EXPECT_EQ(window.scale, 1.0);
  EXPECT_EQ(portal_->windowGrabs(), 0);
}

TEST_F(WithoutExclusionTest, FailedGrabIsUnavailable) {
  portal_->failGrabs(1);
  const auto result = capture(screen_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ScreenCaptureFailure::unavailable);
}

}  // namespace
}  // namespace pictavo
