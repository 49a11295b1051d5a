#pragma once

// For tests of what CaptureUI shows: the widget presenter, on main timers the test advances by hand.

#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pictavo::testsupport {

// CaptureUI presents through the widgets for the test's length; `timers` runs the main timers. The cards the
// test shows go with it.
class WidgetPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const NoticeCenter::Card& card : NoticeCenter::shared().cards()) cardsFound_.push_back(card.panel);
    MainTimers::setShared(&timers);
    CaptureUI::setPresenter(widgetPresenter());
  }
  void TearDown() override {
    std::vector<HUDPanel*> shown;
    for (const NoticeCenter::Card& card : NoticeCenter::shared().cards()) {
      if (std::find(cardsFound_.begin(), cardsFound_.end(), card.panel) == cardsFound_.end()) shown.push_back(card.panel);
    }
    for (HUDPanel* panel : shown) NoticeCenter::shared().dismiss(panel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CaptureUI::setPresenter({});
    MainTimers::setShared(nullptr);
  }
  ManualMainTimers timers;

 private:
  std::vector<HUDPanel*> cardsFound_;
};

}  // namespace pictavo::testsupport
