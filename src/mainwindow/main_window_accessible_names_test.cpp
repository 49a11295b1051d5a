// Every page of the main window as a screen reader reaches it: each control speaks a human name.
#include "foundation/widgets/layout/accessibility_audit.h"
#include "mainwindow/main_window_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(MainWindowAccessibleNames, EveryPageNamesItsControls) {
  testsupport::MainWindowFixture fixture(12, 2, true);
  ASSERT_TRUE(fixture.loadHistory());
  for (const MainPage page : {MainPage::home, MainPage::library, MainPage::tutorials, MainPage::pins}) {
    fixture.main->show(page);
    QCoreApplication::processEvents();
    EXPECT_EQ(accessibilityProblems(fixture.main->window()).join(u'\n').toStdString(), "") << int(page);
  }
}

}  // namespace
}  // namespace pictavo
