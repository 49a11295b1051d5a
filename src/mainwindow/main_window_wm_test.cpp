// The main window on a desktop with a window manager, driven by the pointer and keyboard as a user would.

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "app/test_pictures.h"
#include "mainwindow/home_action_card.h"
#include "mainwindow/home_action_row.h"
#include "mainwindow/home_recording_card.h"
#include "mainui/capture_tile.h"
#include "mainwindow/home_view_controller.h"
#include "mainui/grid.h"
#include "mainwindow/library_history_page.h"
#include "mainui/nav_row.h"
#include "mainwindow/main_sidebar_view.h"
#include "mainwindow/main_window_test_support.h"
#include "mainwindow/pins_view_controller.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"
#include "pins/pin_window_controller.h"
#include "platform/testing/other_x_client.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QProcess>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MainWindowFixture;

void settleFor(int milliseconds) { processEventsUntil([] { return false; }, std::chrono::milliseconds(milliseconds)); }

void pointerClick(QWidget* target) {
  const QPoint spot = target->mapToGlobal(target->rect().center());
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(spot.x()), QString::number(spot.y()),
                                                          "click", "1"}),
            0);
  settleFor(200);
}

QString tool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished();
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

QString xwininfo(WId window) { return tool(QStringLiteral("xwininfo"), {"-id", QString::number(window)}); }

// The frame as the X server has it: "Absolute upper-left X/Y", "Width", "Height".
QRect serverFrame(WId window) {
  const QString info = xwininfo(window);
  auto number = [&](const QString& key) {
    const int at = info.indexOf(key);
    return at < 0 ? -1 : info.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
  };
  return QRect(number(QStringLiteral("Absolute upper-left X:")), number(QStringLiteral("Absolute upper-left Y:")),
               number(QStringLiteral("Width:")), number(QStringLiteral("Height:")));
}

QImage pinImage() {
  QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x30, 0x80, 0xD0));
  return image;
}

class MainWindowManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { PinManager::shared().closeAll(); }
};

TEST_F(MainWindowManagerTest, TheWindowIsANormalPictavoWindowThatTheCloseButtonOnlyHides) {
  MainWindowFixture fixture(0);
  MainWindowController& main = *fixture.main;
  main.show(MainPage::home);
  ASSERT_TRUE(processEventsUntil([&] { return main.window()->windowHandle()->isExposed(); }));
  settleFor(300);
  const WId id = main.window()->winId();
  const QString props = tool(QStringLiteral("xprop"), {"-id", QString::number(id), "WM_NAME", "_NET_WM_WINDOW_TYPE",
                                                        "WM_NORMAL_HINTS"});
  EXPECT_TRUE(props.contains(QStringLiteral("WM_NAME(STRING) = \"Pictavo\"")) ||
              props.contains(QStringLiteral("WM_NAME(UTF8_STRING) = \"Pictavo\"")))
      << props.toStdString();
  EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL"))) << props.toStdString();
  EXPECT_TRUE(props.contains(QStringLiteral("program specified minimum size: 860 by 580"))) << props.toStdString();
  const QRect before = serverFrame(id);

  // The window manager's close button sends _NET_CLOSE_WINDOW for the window.
  testing::OtherXClient wm;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(id);
  message.type = wm.atom("_NET_CLOSE_WINDOW");
  message.data.data32[1] = 2;
  xcb_send_event(wm.connection(), 0, wm.screen()->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  wm.sync();
  ASSERT_TRUE(processEventsUntil([&] { return !main.window()->isVisible(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(xwininfo(id).contains(QStringLiteral("IsUnMapped")));

  main.show(MainPage::home);
  ASSERT_TRUE(processEventsUntil([&] { return xwininfo(id).contains(QStringLiteral("IsViewable")); }, std::chrono::seconds(5)));
  settleFor(300);
  EXPECT_EQ(serverFrame(id), before);
}

TEST_F(MainWindowManagerTest, ThePagesAnswerTheSidebarThePinCardsAndTheSearch) {
  MainWindowFixture fixture(12, 0, true);
  ASSERT_TRUE(fixture.loadHistory());
  PinWindowController* first = PinManager::shared().pin(pinImage(), QSizeF(160, 90), {}, QRectF(900, 80, 160, 90));
  PinWindowController* second = PinManager::shared().pin(pinImage(), QSizeF(160, 90), {}, QRectF(900, 300, 160, 90));
  const WId firstWindow = first->window()->winId();
  MainWindowController& main = *fixture.main;
  main.window()->move(20, 20);
  main.show(MainPage::home);
  ASSERT_TRUE(processEventsUntil([&] { return main.window()->windowHandle()->isExposed(); }));
  settleFor(300);

  auto& home = static_cast<HomeViewController&>(main.pageController(MainPage::home));
  EXPECT_EQ(home.recentGrid()->items().size(), 5);
  EXPECT_EQ(home.recentAll()->title(), QStringLiteral("See all 12"));

  pointerClick(main.sidebar()->row(MainPage::library));
  EXPECT_EQ(main.page(), MainPage::library);
  EXPECT_EQ(main.sidebar()->row(MainPage::library)->trailingText(), QStringLiteral("12"));

  pointerClick(main.sidebar()->row(MainPage::pins));
  ASSERT_EQ(main.page(), MainPage::pins);
  auto& pins = static_cast<PinsViewController&>(main.pageController(MainPage::pins));
  ASSERT_EQ(pins.grid()->items().size(), 3);  // two pins and the card that explains pinning

  // "Lock" on the second card makes that pin let clicks through.
  pointerClick(pins.grid()->items()[1]->findChild<OBButton*>(QStringLiteral("pins.card.lock")));
  EXPECT_TRUE(second->isLocked());
  // "Close" on the first card takes its window off the X server.
  pointerClick(pins.grid()->items()[0]->findChild<OBButton*>(QStringLiteral("pins.card.close")));
  ASSERT_TRUE(processEventsUntil([&] { return PinManager::shared().controllers().size() == 1; }));
  ASSERT_TRUE(processEventsUntil([&] { return pins.grid()->items().size() == 2; }));
  const QString gone = xwininfo(firstWindow);
  EXPECT_TRUE(gone.contains(QStringLiteral("No such window")) || gone.contains(QStringLiteral("IsUnMapped")))
      << gone.toStdString();

  // On Home, a word typed into the search field and Return show it in History.
  pointerClick(main.sidebar()->row(MainPage::home));
  pointerClick(home.searchBox()->field());
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"type", "--delay", "30", "invoice"}), 0);
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "Return"}), 0);
  ASSERT_TRUE(processEventsUntil([&] { return main.page() == MainPage::library; }, std::chrono::seconds(5)));
  QLineEdit* historyField = static_cast<LibraryHistoryPage&>(main.library()).searchField();
  ASSERT_NE(historyField, nullptr);
  EXPECT_EQ(historyField->text(), QStringLiteral("invoice"));
  EXPECT_TRUE(historyField->hasFocus());
}

// Home at the window's default size on the display's own fonts, its scroll bar taking a little of the width:
// each card's shortcut still stands beside its title, and no description reaches the edge of its card.
TEST_F(MainWindowManagerTest, HomeFitsTheDefaultWindowWithEachShortcutBesideItsTitle) {
  MainWindowFixture fixture(12);
  ASSERT_TRUE(fixture.loadHistory());
  fixture.main->show(MainPage::home);
  QWidget* window = fixture.main->window();
  window->resize(1080, 700);
  window->show();
  ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow() && window->size() == QSize(1080, 700); }));
  settleFor(300);
  QWidget* page = fixture.main->pageController(MainPage::home).view();
  for (auto* card : page->findChildren<HomeActionCard*>()) {
    SCOPED_TRACE(card->objectName().toStdString());
    const QRect title(card->titleLabel()->mapTo(card, QPoint()), card->titleLabel()->size());
    const QRect accessory(card->accessory()->mapTo(card, QPoint()), card->accessory()->size());
    EXPECT_LT(accessory.top(), title.bottom()) << "the shortcut wraps under the title";
    const QRect subtitle(card->subtitleLabel()->mapTo(card, QPoint()), card->subtitleLabel()->size());
    EXPECT_GE(card->height() - subtitle.bottom(), 12) << "the description touches the card's edge";
  }
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
  shot.save(testing::picturePath(QStringLiteral("main-home-default-size.png")));
}

// Home on the display's own fonts at the window sizes people have, larger and smaller than the default: the page
// scrolls exactly when its content is taller than the window, and nothing on it is cut, overlapped or touching an
// edge, scrolled to its end when it scrolls. Pictures: main-home-<width>x<height>-light.png and -dark.png.
TEST_F(MainWindowManagerTest, HomeFitsEachWindowSizeOrScrollsWithNothingCut) {
  const struct Case {
    QSize size;
    // Whether the page must fit without a scroll bar, must scroll, or either as its content needs.
    std::optional<bool> scrolls;
  } cases[] = {{{1920, 1080}, false}, {{1366, 768}, {}}, {{1280, 720}, {}},
               {{1080, 700}, {}},     {{1024, 640}, {}}, {{860, 580}, true}};
  MainWindowFixture fixture(12);
  testsupport::writeChippedCaptures(fixture.folder);
  ASSERT_TRUE(fixture.loadHistory());
  fixture.main->show(MainPage::home);
  QWidget* window = fixture.main->window();
  auto* scroll = qobject_cast<QScrollArea*>(fixture.main->pageController(MainPage::home).view());
  ASSERT_NE(scroll, nullptr);
  QWidget* document = scroll->widget();
  for (const Case& c : cases) {
    const QString name = QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height());
    SCOPED_TRACE(name.toStdString());
    window->resize(c.size);
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow() && window->size() == c.size; }));
    // Laid out once the wrapped texts and the scroll bar have settled.
    processEventsUntil([&] { return layoutProblems(document).isEmpty(); }, std::chrono::seconds(5));
    settleFor(200);
    QScrollBar* bar = scroll->verticalScrollBar();
    const int needed = document->heightForWidth(scroll->width());
    const bool scrolls = bar->isVisible() && bar->maximum() > 0;
    EXPECT_EQ(scrolls, needed > scroll->viewport()->height()) << "needs " << needed;
    if (c.scrolls) {
      EXPECT_EQ(scrolls, *c.scrolls) << "needs " << needed;
    }
    const QStringList problems = layoutProblems(document);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QRect viewport = scroll->viewport()->rect();
    QList<QWidget*> items;
    for (auto* card : document->findChildren<MainUI::ClickableCard*>()) items << card;
    for (auto* card : document->findChildren<HomeRecordingCard*>()) items << card;
    for (auto* tile : document->findChildren<MainUI::CaptureTile*>()) items << tile;
    ASSERT_EQ(items.size(), 3 + 7 + 1 + 5);
    for (QWidget* item : items) {
      SCOPED_TRACE(item->objectName().toStdString());
      const QRect box(item->mapTo(scroll->viewport(), QPoint()), item->size());
      EXPECT_GE(box.left() - viewport.left(), 24) << "touches the left edge";
      EXPECT_GE(viewport.right() - box.right(), 24) << "touches the right edge or the scroll bar";
      // Scrolled to its end, the page shows the newest captures whole; unscrolled, it shows everything whole.
      if (!scrolls || qobject_cast<MainUI::CaptureTile*>(item)) {
        EXPECT_GE(box.top(), viewport.top()) << "cut at the top";
        EXPECT_GE(viewport.bottom() - box.bottom(), 12) << "cut at, or touching, the bottom";
      }
      if (auto* card = qobject_cast<HomeActionCard*>(item)) {
        const QRect subtitle(card->subtitleLabel()->mapTo(card, QPoint()), card->subtitleLabel()->size());
        EXPECT_GE(card->height() - subtitle.bottom(), 12) << "the description touches the card's edge";
      }
      for (auto* label : item->findChildren<Label*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const QRect text(label->mapTo(item, QPoint()), label->size());
        EXPECT_TRUE(item->rect().contains(text)) << label->text().toStdString() << " runs out of its card";
        if (label->maximumLines() != 1) {
          EXPECT_TRUE(showsWholeText(label, label->contentsRect().width())) << label->text().toStdString() << " is cut";
        }
      }
    }
    for (const bool dark : {false, true}) {
      forceAppearance(window, Appearance{dark, false});
      window->update();
      QCoreApplication::processEvents();
      bar->setValue(0);
      QCoreApplication::processEvents();
      // Drawn by the window itself: at the screen's own size its frame puts part of it past the screen.
      const QImage shot = window->grab().toImage();
      shot.save(testing::picturePath(
          QStringLiteral("main-home-%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
    forceAppearance(window, std::nullopt);
  }
}

}  // namespace
}  // namespace pictavo
