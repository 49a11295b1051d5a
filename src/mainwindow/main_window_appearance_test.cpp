// The desktop's appearance changes while the main window is open: every page's text reads in the new one.
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "mainwindow/main_window_test_support.h"
#include "platform/testing/event_loop.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MainWindowFixture;
using namespace std::chrono_literals;

// As the desktop's appearance watch does: the new appearance, then a redraw of every widget.
void switchAppearance(bool dark) {
  SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
  for (QWidget* widget : QApplication::allWidgets()) widget->update();
  processEventsUntil([] { return false; }, 100ms);
}

// History is a stand-in here (its page is the library's, tested there).
TEST(MainWindowAppearanceTest, EveryPageReadsAfterTheAppearanceChangesWhileItIsOpen) {
  const SystemAppearance kept = SystemAppearance::current();
  for (const MainPage page : {MainPage::home, MainPage::tutorials, MainPage::pins}) {
    for (const bool dark : {true, false}) {
      SystemAppearance::setCurrent({.dark = !dark, .reduceMotion = true});
      MainWindowFixture fixture(12);
      ASSERT_TRUE(fixture.loadHistory());
      fixture.main->show(page);
      fixture.main->window()->resize(1080, 700);
      fixture.main->window()->show();
      ASSERT_TRUE(processEventsUntil([&] { return fixture.main->tutorialsLoaded(); }));
      processEventsUntil([] { return false; }, 200ms);
      switchAppearance(dark);
      EXPECT_EQ(contrastProblems(fixture.main->window()).join(u'\n').toStdString(), "")
          << "page " << int(page) << (dark ? ", dark" : ", light");
    }
  }
  SystemAppearance::setCurrent(kept);
}

}  // namespace
}  // namespace pictavo
