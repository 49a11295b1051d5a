// Notices on sway stack in the top-right corner as they do elsewhere: sway centres every floating X11 window it
// maps, so each card would otherwise lie on the one before.
#include "app/built_application.h"
#include "app/shell_settings.h"
#include "app/shortcut_command.h"
#include "app/sway_drawing_order.h"
#include "app/sway_cards.h"
#include "app/tk_window.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"
#include "platform/testing/virtual_pointer.h"

#include <QImage>
#include <QRect>
#include <QWindow>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

namespace pictavo {
namespace {

using testsupport::drawingOrder;
using testsupport::eventually;
using testsupport::RunningApplication;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::filesNamed;
using testsupport::wtypePresses;

// A card that stays until its button is pressed.
Notice waitingCard() {
  Notice notice;
  notice.title = QStringLiteral("Waiting card");
  notice.actions = {{QStringLiteral("OK"), true, [] {}}};
  return notice;
}

// Where sway shows the window whose name starts with `prefix`; empty when it shows none.
QRect placeOf(const nlohmann::json& node, const std::string& prefix) {
  if (node.value("name", nlohmann::json()).is_string() && node["name"].get<std::string>().rfind(prefix, 0) == 0 &&
      node.contains("rect")) {
    const nlohmann::json& r = node["rect"];
    return QRect(r.value("x", 0), r.value("y", 0), r.value("width", 0), r.value("height", 0));
  }
  for (const char* children : {"nodes", "floating_nodes"}) {
    if (!node.contains(children)) continue;
    for (const nlohmann::json& child : node[children])
      if (const QRect found = placeOf(child, prefix); !found.isEmpty()) return found;
  }
  return {};
}

nlohmann::json swayTree() {
  const ToolRun run = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
  return run.ok ? nlohmann::json::parse(run.output.toStdString(), nullptr, false) : nlohmann::json();
}

// The name of the window sway gives the keyboard; empty when none has it.
std::string keyboardWindow(const nlohmann::json& node) {
  if (node.value("focused", false) && node.value("type", std::string()) != "workspace" &&
      node.value("name", nlohmann::json()).is_string())
    return node["name"].get<std::string>();
  for (const char* children : {"nodes", "floating_nodes"}) {
    if (!node.contains(children)) continue;
    for (const nlohmann::json& child : node[children])
      if (std::string found = keyboardWindow(child); !found.empty()) return found;
  }
  return {};
}

// The application just launched, its shortcut notice standing in the top-right corner.
class NoticeWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = testsupport::builtApplication();
    ASSERT_FALSE(application_.isEmpty()) << "the Pictavo executable is not built";
    ShellSettings::shared().defaults().remove(QStringLiteral("Orbeni.ShortcutCommandsShown"));
    ShellSettings::shared().setAllowURLAutomation(true);
    ASSERT_TRUE(running_.start()) << running_.output();
    width_ = swayTree().value("rect", nlohmann::json::object()).value("width", 0);
    ASSERT_GT(width_, 0);
    QRect notice;
    ASSERT_TRUE(eventually([&] {
      notice = placeOf(swayTree(), "Add Pictavo");
      return !notice.isEmpty() && inRightColumn(notice);
    }, std::chrono::seconds(20))) << "the launch's notice is not in the corner: " << notice.x() << "," << notice.y()
                                  << "\n" << running_.output();
  }

  bool inRightColumn(const QRect& card) const { return std::abs(card.right() + 1 - (width_ - 12)) <= 4; }

  // Waits until sway shows the card titled `title` and the launch's notice apart, both in the right column.
  ::testing::AssertionResult standApart(const std::string& title, QRect* card, QRect* notice) {
    const bool apart = eventually([&] {
      const nlohmann::json now = swayTree();
      *card = placeOf(now, title);
      *notice = placeOf(now, "Add Pictavo");
      return !card->isEmpty() && !notice->isEmpty() && !card->intersects(*notice) && inRightColumn(*card) &&
             inRightColumn(*notice);
    }, std::chrono::seconds(20));
    if (apart) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << title << "\" at " << card->x() << "," << card->y()
                                         << ", the notice at " << notice->x() << "," << notice->y() << "\n"
                                         << running_.output();
  }

  // What this test and its launches set, given back for the next test.
  testing::KeptSettings keptSettings_{AppSettings::shared().defaults()};
  QString application_;
  int width_ = 0;
  // The history starts empty for this test and loses what it filed, once its application has ended.
  const testing::RemovedPaths ownHistory_{{AppPaths::applicationSupport() / "Captures"}};
  RunningApplication running_;
};

// A link's question comes on top of the notice before it, so the buttons clicked are the question's.
TEST_F(NoticeWaylandTest, ALinksQuestionStacksAboveTheNoticeBeforeIt) {
  ASSERT_TRUE(runTool(application_, {QStringLiteral("pictavo://capture?mode=fullscreen")}).ok) << running_.output();
  QRect question, notice;
  ASSERT_TRUE(standApart("Capture the whole screen?", &question, &notice));
  EXPECT_LT(question.bottom(), notice.top());
  EXPECT_LE(std::abs(question.top() - 12), 4) << question.top();
}

// Record Steps' refusal is a card of its own, titled short with the reason below, beside the notice before it.
TEST_F(NoticeWaylandTest, RecordStepsSaysWhyItCannotRecordBesideTheNoticeBeforeIt) {
  // What sway runs for the action's key.
  ASSERT_TRUE(runTool(application_, {QStringLiteral("--shortcut"), QStringLiteral("recordSteps")}).ok)
      << running_.output();
  QRect refusal, notice;
  ASSERT_TRUE(standApart("Step recording is not available on Wayland", &refusal, &notice));
  EXPECT_NE(running_.output().find("step recording refused"), std::string::npos);
}

// The user types in another program's window while cards come: a card with buttons and one without leave the
// keyboard where it is, and the next letters reach that window.
TEST_F(NoticeWaylandTest, ANoticeLeavesTheKeyboardWithTheWindowTheUserTypesIn) {
  testsupport::TkWindow notes;
  ASSERT_TRUE(notes.start(QStringLiteral("Typing Here"), "wm title . {Typing Here}\nentry .e\npack .e\nfocus .e\n"))
      << notes.error;
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Typing Here$\"] focus")}).ok);
  ASSERT_TRUE(eventually([&] { return keyboardWindow(swayTree()) == "Typing Here"; }, std::chrono::seconds(20)));
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("a")}).ok);
  ASSERT_TRUE(eventually([&] { return notes.ask(".e get") == u"a"; }, std::chrono::seconds(20)));
  struct Card {
    QStringList command;
    std::string title;
    QString typed;
  } cards[] = {
      {{QStringLiteral("pictavo://capture?mode=fullscreen")}, "Capture the whole screen?", QStringLiteral("ab")},
      {{QStringLiteral("--shortcut"), QStringLiteral("recordSteps")}, "Step recording is not available on Wayland",
       QStringLiteral("abc")},
  };
  for (const Card& card : cards) {
    SCOPED_TRACE(card.title);
    ASSERT_TRUE(runTool(application_, card.command).ok) << running_.output();
    QRect shown, notice;
    ASSERT_TRUE(standApart(card.title, &shown, &notice));
    EXPECT_EQ(keyboardWindow(swayTree()), "Typing Here");
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), {card.typed.right(1)}).ok);
    EXPECT_TRUE(eventually([&] { return notes.ask(".e get") == card.typed; }, std::chrono::seconds(20)))
        << notes.ask(".e get").toStdString();
  }
}

// A card sway closes (its kill binding) leaves no gap: the next one stands at the top.
TEST_F(NoticeWaylandTest, ACardSwayClosesLeavesNoGapAboveTheNext) {
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Add Pictavo\"] kill")}).ok);
  ASSERT_TRUE(eventually([&] { return placeOf(swayTree(), "Add Pictavo").isEmpty(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(runTool(application_, {QStringLiteral("pictavo://capture?mode=fullscreen")}).ok) << running_.output();
  QRect question;
  EXPECT_TRUE(eventually([&] {
    question = placeOf(swayTree(), "Capture the whole screen?");
    return !question.isEmpty() && inRightColumn(question) && std::abs(question.top() - 12) <= 4;
  }, std::chrono::seconds(20))) << question.x() << "," << question.y() << "\n" << running_.output();
}

// A card set aside for a full screen picture comes back where it stood, not where sway centres a window it maps.
TEST_F(NoticeWaylandTest, ACardShownAgainAfterACaptureStandsInTheCornerAgain) {
  AppSettings::shared().setShowQuickOverlay(false);
  const std::optional<QString> line = ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureFullscreen),
                                                               AppAction::captureFullscreen, application_);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
  ASSERT_TRUE(eventually([&] { return !filesNamed(AppPaths::applicationSupport() / "Captures", "image.png").empty(); },
                         std::chrono::seconds(20))) << running_.output();
  QRect notice;
  EXPECT_TRUE(eventually([&] {
    notice = placeOf(swayTree(), "Add Pictavo");
    return !notice.isEmpty() && inRightColumn(notice) && std::abs(notice.top() - 12) <= 4;
  }, std::chrono::seconds(20))) << "the notice came back at " << notice.x() << "," << notice.y() << "\n"
                                << running_.output();
}

// Six captures make the quick overlay in the bottom-right corner tall enough to reach the question's card at the
// top: the clear gap under its header lies over the question's Allow, which sway still draws, and the last
// capture, taken while the question waits, puts the overlay above the card again. The click there is the
// question's, and its capture is taken.
TEST_F(NoticeWaylandTest, ALinksAllowTakesAClickInTheClearGapOfATallQuickOverlay) {
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(true);
  // The overlay stays while the question is answered.
  settings.setOverlayAutoHide(0);
  const int height = swayTree().value("rect", nlohmann::json::object()).value("height", 0);
  std::string error;
  const std::unique_ptr<testing::VirtualPointer> pointer = testing::VirtualPointer::attach(width_, height, &error);
  ASSERT_TRUE(pointer) << error;
  ASSERT_TRUE(pointer->moveTo(width_ / 4, height / 2));
  const std::optional<QString> line = ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureFullscreen),
                                                               AppAction::captureFullscreen, application_);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  const auto captures = [] { return filesNamed(AppPaths::applicationSupport() / "Captures", "image.png").size(); };
  const auto capture = [&](std::size_t taken) {
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
    ASSERT_TRUE(eventually([&] { return captures() >= taken; }, std::chrono::seconds(20)))
        << "capture " << taken << " was not taken\n" << running_.output();
  };
  for (std::size_t taken = 1; taken <= 5; ++taken) ASSERT_NO_FATAL_FAILURE(capture(taken));
  ASSERT_TRUE(runTool(application_, {QStringLiteral("pictavo://capture?mode=fullscreen")}).ok) << running_.output();
  QRect question, notice;
  ASSERT_TRUE(standApart("Capture the whole screen?", &question, &notice));
  ASSERT_NO_FATAL_FAILURE(capture(6));
  ASSERT_TRUE(standApart("Capture the whole screen?", &question, &notice));
  // Allow, the right one of the two buttons at the card's foot.
  const QPoint allow(question.right() - 40, question.bottom() - 20);
  // Allow's title shows white (armed, after the question's delay) in the overlay's gap, as the user sees it.
  QImage shown;
  const bool armed = eventually([&] {
    shown = testsupport::waylandScreen();
    if (shown.isNull()) return false;
    int title = 0;
    for (int x = allow.x() - 30; x <= allow.x() + 30; ++x)
      for (int y = allow.y() - 6; y <= allow.y() + 3; ++y) {
        const QRgb pixel = shown.pixel(x, y);
        title += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
      }
    return title > 8;
  }, std::chrono::seconds(20));
  if (!shown.isNull()) {
    EXPECT_TRUE(shown.save(testing::picturePath(QStringLiteral("question-under-quick-overlay-wayland.png"))));
  }
  ASSERT_TRUE(armed) << "Allow does not show armed at " << allow.x() << "," << allow.y();
  ASSERT_TRUE(pointer->moveTo(allow.x() - 10, allow.y()));
  ASSERT_TRUE(pointer->moveTo(allow.x(), allow.y()));
  ASSERT_TRUE(pointer->press());
  ASSERT_TRUE(pointer->release());
  // The hand moves on, back where it started, before the overlay makes room for the new picture: sway tells the
  // window it re-lays out under a resting pointer of the pointer's place without ending the event, which XWayland
  // then holds, and applies to the next window a later pointer enters.
  ASSERT_TRUE(pointer->moveTo(width_ / 4, height / 2));
  EXPECT_TRUE(eventually([&] { return captures() >= 7; }, std::chrono::seconds(20)))
      << "the click on Allow took no capture\n" << running_.output();
}

// Whether sway shows a window of this process or of a program it started.
bool showsWindowsOfThisTest(const nlohmann::json& node) {
  const nlohmann::json pid = node.value("pid", nlohmann::json());
  if (pid.is_number_integer() && pid.get<qint64>() == qint64(::getpid()))
    return true;
  if (node.value("name", nlohmann::json()).is_string() && node["name"].get<std::string>() == "Typing Here") return true;
  for (const char* children : {"nodes", "floating_nodes"}) {
    if (!node.contains(children)) continue;
    for (const nlohmann::json& child : node[children])
      if (showsWindowsOfThisTest(child)) return true;
  }
  return false;
}

// Cards of this process on sway. Each test starts once sway has taken off what an earlier test in the process
// showed: a tiled window that sway lays out again moves the floating cards with it.
class NoticeCardsWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(processEventsUntil([] { return !showsWindowsOfThisTest(swayTree()); }, std::chrono::seconds(20)))
        << "an earlier test's windows still show";
    SwayCards::install();
  }
  void TearDown() override { NoticeCenter::setPlacement({}); }
};

// Cards of this process, as a capture treats them: one whose window a capture sets aside and shows again, while the
// stack changed meanwhile, stands in the stack's column again, not where sway centres a window it maps.
TEST_F(NoticeCardsWaylandTest, ACardSetAsideWhileTheStackChangedStandsInTheStackAgainOnceShown) {
  const int width = swayTree().value("rect", nlohmann::json::object()).value("width", 0);
  ASSERT_GT(width, 0);
  const auto card = [](const QString& title) {
    Notice notice;
    notice.title = title;
    notice.message = QStringLiteral("Stays until it is answered.");
    notice.actions = {{QStringLiteral("OK"), true, [] {}}};
    return notice;
  };
  QRect shown;
  const auto standsAt = [&](const std::string& title, int top) {
    return processEventsUntil([&] {
      shown = placeOf(swayTree(), title);
      return !shown.isEmpty() && std::abs(shown.right() + 1 - (width - 12)) <= 4 && std::abs(shown.top() - top) <= 4;
    }, std::chrono::seconds(20));
  };
  NoticeCenter center;
  HUDPanel* first = center.show(card(QStringLiteral("First card")));
  ASSERT_TRUE(standsAt("First card", 12)) << shown.x() << "," << shown.y();
  // A capture takes our windows off the screen through their native windows.
  QWindow* window = first->windowHandle();
  ASSERT_NE(window, nullptr);
  window->hide();
  ASSERT_TRUE(processEventsUntil([&] { return placeOf(swayTree(), "First card").isEmpty(); }));
  HUDPanel* second = center.show(card(QStringLiteral("Second card")));
  ASSERT_TRUE(standsAt("Second card", 12)) << shown.x() << "," << shown.y();
  window->show();
  EXPECT_TRUE(standsAt("First card", 12 + second->height() + 10)) << shown.x() << "," << shown.y();
}

// A toast and a card of this process leave the keyboard with the window the user types in.
TEST_F(NoticeCardsWaylandTest, AToastAndACardLeaveTheKeyboardWithTheWindowTheUserTypesIn) {
  testsupport::TkWindow notes;
  ASSERT_TRUE(notes.start(QStringLiteral("Typing Here"), "wm title . {Typing Here}\nentry .e\npack .e\nfocus .e\n"))
      << notes.error;
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Typing Here$\"] focus")}).ok);
  ASSERT_TRUE(processEventsUntil([&] { return keyboardWindow(swayTree()) == "Typing Here"; }, std::chrono::seconds(20)));
  Toast::show(QStringLiteral("Copied"), QStringLiteral("1280 × 720"), QStringLiteral("checkmark"), 30);
  ASSERT_TRUE(processEventsUntil([&] { return !placeOf(swayTree(), "Copied").isEmpty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(keyboardWindow(swayTree()), "Typing Here");
  NoticeCenter center;
  center.show(waitingCard());
  ASSERT_TRUE(processEventsUntil([&] { return !placeOf(swayTree(), "Waiting card").isEmpty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(keyboardWindow(swayTree()), "Typing Here");
  Toast::hide();
}

// A window of ours that sway tiles over the output keeps its header clear: the card stands below it.
TEST_F(NoticeCardsWaylandTest, ACardStandsBelowTheHeaderOfAWindowSwayTilesUnderIt) {
  const int width = swayTree().value("rect", nlohmann::json::object()).value("width", 0);
  ASSERT_GT(width, 0);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Editor under the card"));
  auto* header = new QWidget(&window);
  header->setGeometry(0, 0, 4000, 54);
  NoticeCenter::keepClear(header);
  window.show();
  QRect tiled;
  ASSERT_TRUE(processEventsUntil([&] {
    tiled = placeOf(swayTree(), "Editor under the card");
    return tiled.width() > width / 2 && window.geometry() == tiled;
  }, std::chrono::seconds(20))) << tiled.x() << "," << tiled.y() << " " << tiled.width();
  NoticeCenter center;
  center.show(waitingCard());
  QRect card;
  EXPECT_TRUE(processEventsUntil([&] {
    card = placeOf(swayTree(), "Waiting card");
    return !card.isEmpty() && std::abs(card.right() + 1 - (width - 12)) <= 4 && card.top() == tiled.top() + 54 + 12;
  }, std::chrono::seconds(20))) << "the card at " << card.x() << "," << card.y() << ", the window's top at " << tiled.top();
}

// A floating window of ours that sway maps after a card (the guide at launch) goes under the card, which stays in
// its corner.
TEST_F(NoticeCardsWaylandTest, ACardStandsAboveAFloatingWindowOfOursMappedAfterIt) {
  const int width = swayTree().value("rect", nlohmann::json::object()).value("width", 0);
  ASSERT_GT(width, 0);
  NoticeCenter center;
  center.show(waitingCard());
  QRect card;
  ASSERT_TRUE(processEventsUntil([&] {
    card = placeOf(swayTree(), "Waiting card");
    return !card.isEmpty() && std::abs(card.right() + 1 - (width - 12)) <= 4 && std::abs(card.top() - 12) <= 4;
  }, std::chrono::seconds(20))) << card.x() << "," << card.y();
  // Of a fixed size, so sway floats it, and nearly as wide as the output, so it lies under the card.
  QWidget guide;
  guide.setWindowTitle(QStringLiteral("Guide after the card"));
  guide.setFixedSize(width - 40, 400);
  guide.show();
  std::vector<std::string> order;
  QRect stands;
  EXPECT_TRUE(processEventsUntil([&] {
    order.clear();
    const nlohmann::json tree = swayTree();
    drawingOrder(tree, order);
    stands = placeOf(tree, "Waiting card");
    const auto at = [&](const char* name) { return std::ranges::find(order, std::string(name)) - order.begin(); };
    return at("Guide after the card") < at("Waiting card") && at("Waiting card") < std::ssize(order) && stands == card;
  }, std::chrono::seconds(20))) << "drawn, the last on top: " << ::testing::PrintToString(order) << "; the card at "
                                << stands.x() << "," << stands.y() << " " << stands.width() << "x" << stands.height();
}

// Cards that go again before sway showed them (each replaced at once, as the next failed capture replaces the
// last one's card, or set aside for a capture) hold up no later card: the last one comes into the corner, where
// each gone card held it up for the whole wait for its window before (5 s), in the middle where sway maps it.
TEST_F(NoticeCardsWaylandTest, CardsGoneBeforeSwayShowedThemHoldUpNoLaterCard) {
  const int width = swayTree().value("rect", nlohmann::json::object()).value("width", 0);
  ASSERT_GT(width, 0);
  Notice notice;
  notice.title = QStringLiteral("Couldn't do it");
  notice.message = QStringLiteral("Stays until it is answered.");
  notice.actions = {{QStringLiteral("OK"), true, [] {}}};
  notice.key = QStringLiteral("test.failed");
  NoticeCenter center;
  for (int i = 0; i < 6; ++i) center.show(notice);
  QRect shown;
  EXPECT_TRUE(processEventsUntil([&] {
    shown = placeOf(swayTree(), "Couldn't do it");
    return !shown.isEmpty() && std::abs(shown.right() + 1 - (width - 12)) <= 4 && std::abs(shown.top() - 12) <= 4;
  }, std::chrono::seconds(20))) << "the card stands at " << shown.x() << "," << shown.y();
}

}  // namespace
}  // namespace pictavo
