#include "app/app_actions.h"
#include "app/shell_services.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>

namespace pictavo {
namespace {

using AppActions::AutomationRequest;
using Kind = AutomationRequest::Kind;
using Action = AutomationRequest::Action;

struct ParseCase {
  const char* url;
  std::optional<AutomationRequest> expected;
};

AutomationRequest request(Action action, double delay = 0, std::optional<AfterCapture> then = std::nullopt) {
  return {action, delay, then};
}

QString home() { return QString::fromStdString(AppPaths::home().string()); }

TEST(AutomationGrammarTest, ParsesEveryExampleAndRejectsHostileLinks) {
  const auto capture = [](CaptureMode mode) { return Action::capture(mode); };
  const std::vector<ParseCase> cases = {
      {"pictavo://capture?mode=area&then=copy", request(capture(CaptureMode::area), 0, AfterCapture::copy)},
      {"pictavo://CAPTURE?Mode=Window&THEN=Save", request(capture(CaptureMode::window), 0, AfterCapture::save)},
      {"Orbeni://capture", request(capture(CaptureMode::area))},
      {"pictavo://capture/more", request(capture(CaptureMode::area))},
      {"pictavo:capture-window", request(capture(CaptureMode::window))},
      {"pictavo:///history/", request(Action::of(Kind::history))},
      {"http://capture", std::nullopt},
      {"capture", std::nullopt},
      {"pictavo://capture?mode=window&mode=area", std::nullopt},
      {"pictavo://capture?mode=window&MODE=area", std::nullopt},
      {"pictavo://capture?then=copy&action=save", std::nullopt},
      {"pictavo://capture?action=annotate", request(capture(CaptureMode::area), 0, AfterCapture::edit)},
      {"pictavo://capture?then=annotate", std::nullopt},
      {"pictavo://capture?then", std::nullopt},
      {"pictavo://capture?delay=15", request(capture(CaptureMode::area), 10)},
      {"pictavo://capture?delay=1e308", request(capture(CaptureMode::area), 10)},
      {"pictavo://capture?delay=-2", request(capture(CaptureMode::area), 0)},
      {"pictavo://capture?delay=2.5", request(capture(CaptureMode::area), 2.5)},
      {"pictavo://capture?delay=.5", request(capture(CaptureMode::area), 0.5)},
      {"pictavo://capture?delay=", std::nullopt},
      {"pictavo://capture?delay", std::nullopt},
      {"pictavo://capture?delay=abc", std::nullopt},
      {"pictavo://capture?delay=%202", std::nullopt},
      {"pictavo://capture?delay=2%20", std::nullopt},
      {"pictavo://capture?delay=inf", std::nullopt},
      {"pictavo://capture?delay=nan", std::nullopt},
      {"pictavo://capture?delay=0x1p3", std::nullopt},
      {"pictavo://capture?delay=%2B5", std::nullopt},
      {"pictavo://capture?delay=1e999", std::nullopt},
      {"pictavo://capture?delay=99999999999999999999999", request(capture(CaptureMode::area), 10)},
      {"pictavo://self-timer?delay=3", std::nullopt},
      {"pictavo://self-timer?then=pin", request(Action::of(Kind::selfTimer), 0, AfterCapture::pin)},
      {"pictavo://capture?mode=previous&delay=2", request(Action::of(Kind::capturePreviousArea), 2)},
      {"pictavo://capture-previous-area?mode=area", std::nullopt},
      {"pictavo://capture-previous-area?then=copy",
       request(Action::of(Kind::capturePreviousArea), 0, AfterCapture::copy)},
      {"pictavo://capture?mode=colorPicker", request(capture(CaptureMode::colorPicker))},
      {"pictavo://capture?mode=region", request(capture(CaptureMode::area))},
      {"pictavo://capture?mode=video", std::nullopt},
      {"pictavo://capture?mode=", std::nullopt},
      {"pictavo://capture-fullscreen?action=save", request(capture(CaptureMode::fullscreen), 0, AfterCapture::save)},
      {"pictavo://scrolling-capture", request(capture(CaptureMode::scrolling))},
      {"pictavo://capture-area?mode=window", std::nullopt},
      {"pictavo://history?x=1", std::nullopt},
      {"pictavo://ocr?delay=1", request(capture(CaptureMode::text), 1)},
      {"pictavo://text", request(capture(CaptureMode::text))},
      {"pictavo://ocr?then=copy", std::nullopt},
      {"pictavo://color", request(capture(CaptureMode::colorPicker))},
      {"pictavo://record", request(Action::of(Kind::recordSteps))},
      {"pictavo://record-screen", request(Action::of(Kind::recordScreen))},
      {"pictavo://restore", request(Action::of(Kind::restoreRecentlyClosed))},
      {"pictavo://open-history", request(Action::of(Kind::history))},
      {"pictavo://hide-pins", request(Action::of(Kind::hidePins))},
      {"pictavo://toggle-desktop-icons", request(Action::of(Kind::toggleDesktopIcons))},
      {"pictavo://open-from-clipboard", request(Action::of(Kind::openClipboard))},
      {"pictavo://open", request(Action::open(std::nullopt))},
      {"pictavo://open?path=/tmp/a%20b.png", request(Action::open(QStringLiteral("/tmp/a b.png")))},
      {"pictavo://open-annotate?filepath=/tmp/x/../a.png", request(Action::open(QStringLiteral("/tmp/a.png")))},
      {"pictavo://open?path=a.png", std::nullopt},
      {"pictavo://open?path=../etc/passwd", std::nullopt},
      {"pictavo://open?path=", std::nullopt},
      {"pictavo://open?path=/tmp/a%00.png", std::nullopt},
      {"pictavo://open?path=~root/a.png", std::nullopt},
      {"pictavo://open?path=/a.png&filepath=/b.png", std::nullopt},
      {"pictavo://open?path=/a.png&path=/b.png", std::nullopt},
      {"pictavo://open?PATH=/Tmp/A.png", request(Action::open(QStringLiteral("/Tmp/A.png")))},
      {"pictavo://launch-missiles", std::nullopt},
      {"pictavo://", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    const auto parsed = AppActions::parse(QUrl(QString::fromUtf8(c.url)));
    EXPECT_EQ(parsed.has_value(), c.expected.has_value()) << c.url;
    if (parsed && c.expected) {
      EXPECT_TRUE(*parsed == *c.expected) << c.url;
    }
  }

  const auto tilde = AppActions::parse(QUrl(QStringLiteral("pictavo://open?path=~/Pictures/a.png")));
  ASSERT_TRUE(tilde.has_value());
  EXPECT_EQ(tilde->action.file, QDir::cleanPath(home() + QStringLiteral("/Pictures/a.png")));
}

TEST(AutomationGrammarTest, ARefusedLinkSaysWhatIsWrongWithIt) {
  const struct {
    const char* url;
    const char* reason;
  } cases[] = {
      {"pictavo://frobnicate", "Pictavo has no action “frobnicate”."},
      {"pictavo://", "The link names no action, such as “capture”."},
      {"pictavo://capture?delay=abc", "“delay” must be a number of seconds, such as 3 or 2.5."},
      {"pictavo://history?x=1", "“history” takes no “x”."},
      {"pictavo://capture-previous-area?mode=area", "“capture-previous-area” takes no “mode”."},
      {"pictavo://capture?mode=window&mode=area", "“mode” is given twice."},
      {"pictavo://capture?then=annotate", "“then” must be copy, save, pin or edit."},
      {"pictavo://capture?mode=video",
       "“mode” must be area, window, fullscreen, scrolling, text, colorpicker, region or previous."},
      {"pictavo://open?path=a.png", "“path” must be a full path, such as ~/Pictures/Shot.png."},
  };
  for (const auto& c : cases) {
    const auto parsed = AppActions::parse(QUrl(QString::fromUtf8(c.url)));
    ASSERT_FALSE(parsed.has_value()) << c.url;
    EXPECT_EQ(parsed.error(), QString::fromUtf8(c.reason)) << c.url;
  }
}

// Records what the gate shows and what it runs.
class AutomationGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellServices& services = ShellServices::shared();
    services = ShellServices{};
    services.showNotice = [this](const Notice& notice) { notices.push_back(notice); };
    services.showToast = [](const ToastMessage&) {};
    services.startCapture = [this](CaptureMode mode, std::optional<AfterCapture> then, double delay) {
      ran.push_back(QStringLiteral("capture %1 %2 %3")
                        .arg(rawValue(mode), then ? rawValue(*then) : QStringLiteral("-"))
                        .arg(delay));
    };
    services.showMainWindow = [this](MainPage) { ran.push_back(QStringLiteral("history")); };
    services.pinsHidden = [this] { return pinsHidden; };
    services.togglePinsHidden = [this] { ran.push_back(QStringLiteral("toggle pins")); };
    services.setPinsHidden = [this](bool hidden) { ran.push_back(hidden ? "hide pins" : "show pins"); };
    services.recordingBusy = [this] { return recording; };
    services.toggleRecording = [this] { ran.push_back(QStringLiteral("toggle recording")); };
    services.canOpen = [](const QString& path) { return path.endsWith(QLatin1StringView(".png")); };
    services.openFile = [this](const QString& path) { ran.push_back(QStringLiteral("open ") + path); };
    AppActions::setClockForTesting([this] { return now; });
  }
  void TearDown() override {
    ShellServices::shared() = ShellServices{};
    AppActions::setClockForTesting(nullptr);
    std::filesystem::remove(defaults.file());
  }

  const NoticeAction& button(const Notice& notice, const char* title) {
    for (const NoticeAction& action : notice.actions)
      if (action.title == QLatin1StringView(title)) return action;
    throw std::runtime_error("no such button");
  }

  testing::ScratchUserDefaults defaults{"gate.json"};
  ShellSettings settings{defaults};
  std::vector<Notice> notices;
  QStringList ran;
  bool pinsHidden = false;
  bool recording = false;
  std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
};

TEST_F(AutomationGateTest, AutomationOffRefusesEveryLinkOfOurSchemes) {
  EXPECT_FALSE(AppActions::handle(QUrl(QStringLiteral("pictavo://history")), settings));
  EXPECT_FALSE(AppActions::handle(QUrl(QStringLiteral("orbeni://no-such-word")), settings));
  EXPECT_FALSE(AppActions::handle(QUrl(QStringLiteral("https://example.com")), settings));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].key, QStringLiteral("automation.off"));
  EXPECT_EQ(notices[0].title, QStringLiteral("URL automation is off"));
  EXPECT_FALSE(notices[0].autoDismiss.has_value());
  EXPECT_TRUE(ran.isEmpty());
}

TEST_F(AutomationGateTest, ConfirmsOnlyActionsThatNeedNoFurtherInteraction) {
  settings.setAllowURLAutomation(true);
  struct Case {
    const char* url;
    bool taken;
    bool asks;
    const char* runsAtOnce;
  };
  const std::vector<Case> cases = {
      {"pictavo://capture?mode=area", true, false, "capture area - 0"},
      {"pictavo://capture?mode=fullscreen", true, true, nullptr},
      {"pictavo://history", true, true, nullptr},
      {"pictavo://toggle-pins", true, false, "toggle pins"},
      {"pictavo://hide-pins", true, false, "hide pins"},
      {"pictavo://open?path=/nowhere/missing.txt", true, false, "open /nowhere/missing.txt"},
      {"pictavo://open?path=/tmp/a.png", true, true, nullptr},
      {"pictavo://record-screen", true, false, "toggle recording"},
      {"pictavo://capture?mode=video", false, true, nullptr},  // refused, and the card says why
  };
  for (const Case& c : cases) {
    notices.clear();
    ran.clear();
    EXPECT_EQ(AppActions::handle(QUrl(QString::fromUtf8(c.url)), settings), c.taken) << c.url;
    EXPECT_EQ(!notices.empty(), c.asks) << c.url;
    const QStringList expected = c.runsAtOnce ? QStringList{QString::fromUtf8(c.runsAtOnce)} : QStringList{};
    EXPECT_EQ(ran, expected) << c.url;
  }

  pinsHidden = true;
  notices.clear();
  EXPECT_TRUE(AppActions::handle(QUrl(QStringLiteral("pictavo://show-pins")), settings));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("Show your hidden pins?"));

  settings.setConfirmUnattendedURLActions(false);
  ran.clear();
  EXPECT_TRUE(AppActions::handle(QUrl(QStringLiteral("pictavo://capture?mode=fullscreen&then=copy")), settings));
  EXPECT_EQ(ran, QStringList{QStringLiteral("capture fullscreen copy 0")});
}

TEST_F(AutomationGateTest, AllowRunsOnlyAfterTheCardHasBeenShownForTheArmingDelay) {
  settings.setAllowURLAutomation(true);
  ASSERT_TRUE(AppActions::handle(QUrl(QStringLiteral("pictavo://capture?mode=fullscreen&then=pin")), settings));
  ASSERT_EQ(notices.size(), 1u);
  const Notice first = notices[0];
  ASSERT_TRUE(first.key);
  EXPECT_TRUE(first.key->startsWith(QStringLiteral("automation.confirm")));
  EXPECT_EQ(first.autoDismiss, 30.0);
  EXPECT_EQ(first.primaryArmDelay, AppActions::confirmationArmDelay);
  EXPECT_EQ(first.title, QStringLiteral("Capture the whole screen?"));

  // A second question swapped in just before the click: the click does nothing.
  now += std::chrono::milliseconds(1500);
  ASSERT_TRUE(AppActions::handle(QUrl(QStringLiteral("pictavo://history")), settings));
  const Notice second = notices[1];
  // A card of its own: the first question stays, with its request.
  EXPECT_NE(second.key, first.key);
  now += std::chrono::milliseconds(200);
  button(second, "Allow").handler();
  EXPECT_TRUE(ran.isEmpty());
  button(second, "Cancel").handler();
  EXPECT_TRUE(ran.isEmpty());

  now += std::chrono::milliseconds(900);
  button(second, "Allow").handler();
  EXPECT_EQ(ran, QStringList{QStringLiteral("history")});
  button(first, "Allow").handler();
  EXPECT_EQ(ran.last(), QStringLiteral("capture fullscreen pin 0"));
}

TEST_F(AutomationGateTest, AMistypedLinkSaysWhatIsWrongAndRunsNothing) {
  settings.setAllowURLAutomation(true);
  EXPECT_FALSE(AppActions::handle(QUrl(QStringLiteral("pictavo://frobnicate")), settings));
  EXPECT_FALSE(AppActions::handle(QUrl(QStringLiteral("https://example.com")), settings));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("Pictavo can't follow this link"));
  EXPECT_EQ(notices[0].message, QStringLiteral("Pictavo has no action “frobnicate”."));
  EXPECT_TRUE(ran.isEmpty());
}

TEST_F(AutomationGateTest, ALinkNeverStopsARecording) {
  settings.setAllowURLAutomation(true);
  recording = true;
  EXPECT_TRUE(AppActions::handle(QUrl(QStringLiteral("pictavo://record-screen")), settings));
  EXPECT_TRUE(ran.isEmpty());
}

TEST_F(AutomationGateTest, SelfTimerUsesTheSettingsDelay) {
  settings.setAllowURLAutomation(true);
  defaults.set(UserDefaults::Value(10.0), QStringLiteral("Orbeni.SelfTimerDelay"));
  EXPECT_TRUE(AppActions::handle(QUrl(QStringLiteral("pictavo://self-timer?then=copy")), settings));
  EXPECT_EQ(ran, QStringList{QStringLiteral("capture area copy 10")});
}

}  // namespace
}  // namespace pictavo
