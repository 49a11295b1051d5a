#include "foundation/widgets/feedback/capture_ui_presenter.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/capture_ui_presenter_test_support.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class CaptureUIPresenterTest : public testsupport::WidgetPresenterTest {};

TEST_F(CaptureUIPresenterTest, DiskFullErrorsReplaceEachOtherAndOtherErrorsStack) {
  const std::size_t before = NoticeCenter::shared().cards().size();
  const PlatformError full = PlatformError::other("X", 1, "Write failed").causedBy(PlatformError::posix(28));
  CaptureUI::present(full);
  CaptureUI::present(full);
  EXPECT_EQ(NoticeCenter::shared().cards().size(), before + 1);
  EXPECT_EQ(NoticeCenter::shared().cards().back().panel->windowTitle(), "Not enough disk space");
  CaptureUI::present(PlatformError::other("X", 2, "One"));
  CaptureUI::present(PlatformError::other("X", 3, "Two"));
  EXPECT_EQ(NoticeCenter::shared().cards().size(), before + 3);
  CaptureUI::present(PlatformError::userCancelled());
  EXPECT_EQ(NoticeCenter::shared().cards().size(), before + 3);
}

TEST_F(CaptureUIPresenterTest, CaptureFailedOffersCloseAndTryAgainOnlyWithARetry) {
  CaptureUI::showCaptureFailed();
  HUDPanel* without = NoticeCenter::shared().cards().back().panel;
  QStringList titles;
  for (auto* button : without->findChildren<OBButton*>()) titles << button->text();
  EXPECT_EQ(titles, QStringList{"Close"});

  bool retried = false;
  CaptureUI::showCaptureFailed([&] { retried = true; });
  HUDPanel* with = NoticeCenter::shared().cards().back().panel;
  EXPECT_EQ(NoticeCenter::shared().cards().back().key, QString("capture.failed"));
  auto buttons = with->findChildren<OBButton*>();
  ASSERT_EQ(buttons.size(), 2);
  auto* tryAgain = buttons[0]->text() == "Try Again" ? buttons[0] : buttons[1];
  EXPECT_EQ(tryAgain->shortcut(), QKeySequence(Qt::Key_Return));
  tryAgain->click();
  EXPECT_TRUE(retried);
}

TEST_F(CaptureUIPresenterTest, ConfirmIsTrueOnlyForTheConfirmButton) {
  for (const QString& choice : {QString("Delete"), QString("Cancel")}) {
    QTimer::singleShot(0, [choice] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == choice) button->click();
      }
    });
    const bool confirmed = CaptureUI::confirm("Delete 3 captures?", "This can't be undone.", "Delete");
    EXPECT_EQ(confirmed, choice == "Delete");
  }
}

TEST_F(CaptureUIPresenterTest, TheQuestionIsWideEnoughForItsTitleBar) {
  int width = 0;
  int needed = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    width = box->width();
    // The title as the window manager shows it, with the application's name, beside three title-bar buttons.
    needed = box->fontMetrics().horizontalAdvance(box->windowTitle() + QStringLiteral(" \u2014 ") +
                                                  QGuiApplication::applicationDisplayName()) +
             3 * 24;
    box->reject();
  });
  CaptureUI::confirm("Delete this link?", "The file is removed from 127.0.0.1.", "Delete Link");
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace pictavo
