#include "foundation/presentation/capture_ui.h"

#include "foundation/settings/app_settings.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct ExportFailure {
  QString sentence;
  QString message() const { return sentence; }
};

class CaptureUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureUI::setPresenter({
        .showNotice = [this](const CaptureNotice& notice) { notices_.push_back(notice); },
        .confirm = [this](const QString&, const QString&, const QString& confirmTitle, const QString& cancelTitle) {
          buttons_ = {confirmTitle, cancelTitle};
          return answer_;
        },
        .presentPermissionPrompt = [this](const PermissionPromptRequest& request) { prompts_.push_back(request); },
        .report = [this](const PlatformError& error) { reports_.push_back(error); },
    });
  }
  void TearDown() override { CaptureUI::setPresenter({}); }

  std::vector<CaptureNotice> notices_;
  std::vector<PermissionPromptRequest> prompts_;
  std::vector<PlatformError> reports_;
  QStringList buttons_;
  bool answer_ = false;
};

TEST_F(CaptureUITest, CancellationsShowAndReportNothing) {
  CaptureUI::present(PlatformError::userCancelled());
  CaptureUI::present(PlatformError::other(CaptureUI::videoExportErrorDomain, CaptureUI::videoExportCancelledCode,
                                          QStringLiteral("The export was cancelled.")));
  EXPECT_TRUE(notices_.empty());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(CaptureUITest, OtherErrorsAreReportedAndShownWithTheirSentence) {
  CaptureUI::present(ExportFailure{QStringLiteral("This file has no video to export.")});
  ASSERT_EQ(notices_.size(), 1u);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(notices_[0].title, QStringLiteral("Something went wrong"));
  EXPECT_EQ(notices_[0].message, QStringLiteral("This file has no video to export."));
  EXPECT_EQ(notices_[0].autoDismiss, 8);
  EXPECT_FALSE(notices_[0].key);
  EXPECT_TRUE(notices_[0].actions.empty());
}

TEST_F(CaptureUITest, AFullDiskIsFoundThroughUnderlyingErrors) {
  const PlatformError wrapped = PlatformError::other(QStringLiteral("A"), 1, QStringLiteral("a"))
                                    .causedBy(PlatformError::other(QStringLiteral("B"), 2, QStringLiteral("b"))
                                                  .causedBy(PlatformError::posix(28)));
  EXPECT_TRUE(CaptureUI::isDiskFull(wrapped));
  EXPECT_TRUE(CaptureUI::isDiskFull(PlatformError::fileWriteOutOfSpace("/x")));
  EXPECT_FALSE(CaptureUI::isDiskFull(PlatformError::posix(5)));
  CaptureUI::present(wrapped);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].title, QStringLiteral("Not enough disk space"));
  EXPECT_EQ(notices_[0].autoDismiss, 12);
  EXPECT_EQ(notices_[0].key, QStringLiteral("disk.full"));

  // A chain deeper than anything real is not followed to its end.
  PlatformError deep = PlatformError::posix(28);
  for (int i = 0; i < 40; ++i) deep = PlatformError::posix(5).causedBy(deep);
  EXPECT_FALSE(CaptureUI::isDiskFull(deep));
}

TEST_F(CaptureUITest, AFailedWriteOfAFullDiskIsTheDiskCardAndOtherFailuresKeepTheirCode) {
  CaptureUI::present(PosixError{ENOSPC, "write", "/home/a/.config/Orbeni/settings.json"});
  CaptureUI::present(PosixError{EROFS, "write", "/home/a/.config/Orbeni/settings.json"});
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[0].title, QStringLiteral("Not enough disk space"));
  EXPECT_EQ(notices_[0].key, QStringLiteral("disk.full"));
  EXPECT_EQ(notices_[1].title, QStringLiteral("Something went wrong"));
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_TRUE(reports_[0].is(PlatformError::cocoaDomain, PlatformError::fileWriteOutOfSpaceCode));
  EXPECT_TRUE(reports_[1].is(PlatformError::posixDomain, EROFS));
}

TEST_F(CaptureUITest, ConfirmationIsDestructiveAndDefaultsToNo) {
  answer_ = true;
  EXPECT_TRUE(CaptureUI::confirm(QStringLiteral("Delete?"), QStringLiteral("Gone for good."), QStringLiteral("Delete")));
  EXPECT_EQ(buttons_, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
  CaptureUI::setPresenter({});
  EXPECT_FALSE(CaptureUI::confirm(QStringLiteral("Delete?"), {}, QStringLiteral("Delete")));
}

TEST_F(CaptureUITest, CaptureFailedOffersRetryOnlyWhenGiven) {
  CaptureUI::showCaptureFailed();
  int retries = 0;
  CaptureUI::showCaptureFailed([&] { ++retries; });
  ASSERT_EQ(notices_.size(), 2u);
  ASSERT_EQ(notices_[0].actions.size(), 1u);
  EXPECT_EQ(notices_[0].actions[0].title, QStringLiteral("Close"));
  ASSERT_EQ(notices_[1].actions.size(), 2u);
  EXPECT_FALSE(notices_[1].actions[0].isPrimary);
  EXPECT_TRUE(notices_[1].actions[1].isPrimary);
  notices_[1].actions[1].handler();
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(notices_[1].key, QStringLiteral("capture.failed"));
  EXPECT_FALSE(notices_[1].autoDismiss);
}

TEST_F(CaptureUITest, ScreenRecordingNoticeRecordsThePromptFirst) {
  CaptureUI::showScreenRecordingNotice(false);
  EXPECT_FALSE(AppSettings::shared().stored(QStringLiteral("OnboardingPrompted")));
  CaptureUI::showScreenRecordingNotice();
  EXPECT_EQ(AppSettings::shared().stored(QStringLiteral("OnboardingPrompted")),
            UserDefaults::Value{QStringList{QStringLiteral("screenRecording")}});
  ASSERT_EQ(prompts_.size(), 2u);
  EXPECT_EQ(prompts_[1].key, QStringLiteral("permission.screen"));
  EXPECT_EQ(prompts_[1].title, QStringLiteral("Screen capture permission needed"));
  EXPECT_EQ(
      prompts_[1].message,
      QStringLiteral("Without it Pictavo can't capture the screen. Allow it when the desktop asks, then try again."));
  EXPECT_EQ(prompts_[1].dismissTitle, QStringLiteral("Not Now"));
}

}  // namespace
}  // namespace pictavo
