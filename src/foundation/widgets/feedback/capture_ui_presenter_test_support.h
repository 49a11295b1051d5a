#pragma once

// For tests of what CaptureUI shows: the widget presenter, on main timers the test advances by hand.

#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "foundation/widgets/timing/main_timers.h"

#include <gtest/gtest.h>

namespace pictavo::testsupport {

// CaptureUI presents through the widgets for the test's length; `timers` runs the main timers.
class WidgetPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainTimers::setShared(&timers);
    CaptureUI::setPresenter(widgetPresenter());
  }
  void TearDown() override {
    CaptureUI::setPresenter({});
    MainTimers::setShared(nullptr);
  }
  ManualMainTimers timers;
};

}  // namespace pictavo::testsupport
