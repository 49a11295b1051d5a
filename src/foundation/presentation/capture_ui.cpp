#include "foundation/presentation/capture_ui.h"

#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/onboarding_prompts.h"
#include "platform/log/log.h"

#include <algorithm>

namespace pictavo::CaptureUI {
namespace {

Presenter& presenter() {
  static Presenter installed;
  return installed;
}

const Log& presentationLog() {
  static const Log log(QStringLiteral("Presentation"));
  return log;
}

void show(const CaptureNotice& notice) {
  if (presenter().showNotice) {
    presenter().showNotice(notice);
  } else {
    presentationLog().info(QStringLiteral("notice: %1 — %2").arg(notice.title, notice.message));
  }
}

// Errors wrap each other in chains; a chain longer than this is not followed further.
constexpr int deepestUnderlyingError = 16;

}  // namespace

void setPresenter(Presenter installed) { presenter() = std::move(installed); }

bool isDiskFull(const PlatformError& error) {
  const PlatformError* current = &error;
  for (int depth = 0; current && depth < deepestUnderlyingError; ++depth) {
    if (current->is(PlatformError::cocoaDomain, PlatformError::fileWriteOutOfSpaceCode)) return true;
    if (current->is(PlatformError::posixDomain, 28)) return true;
    current = current->underlying.get();
  }
  return false;
}

void present(const PlatformError& error) {
  if (error.is(PlatformError::cocoaDomain, PlatformError::userCancelledCode)) return;
  if (error.is(videoExportErrorDomain, videoExportCancelledCode)) return;
  if (presenter().report) presenter().report(error);
  CaptureNotice notice;
  notice.style = CaptureNotice::Style::error;
  if (isDiskFull(error)) {
    notice.title = L10n::localized(QStringLiteral("Not enough disk space"));
    notice.message = L10n::localized(
        QStringLiteral("There isn't enough space to save it. Free up some space on the disk, then try again."));
    notice.autoDismiss = 12;
    notice.key = QStringLiteral("disk.full");
  } else {
    notice.title = L10n::localized(QStringLiteral("Something went wrong"));
    notice.message = error.description;
    notice.autoDismiss = 8;
  }
  show(notice);
}

void showError(const QString& title, const QString& message) {
  CaptureNotice notice;
  notice.style = CaptureNotice::Style::error;
  notice.title = title;
  notice.message = message;
  notice.autoDismiss = 8;
  show(notice);
}

bool confirm(const QString& title, const QString& message, const QString& confirmTitle) {
  if (!presenter().confirm) return false;
  return presenter().confirm(title, message, confirmTitle, L10n::localized(QStringLiteral("Cancel")));
}

void ask(const QString& title, const QString& message, const QString& confirmTitle,
         std::function<void(bool)> answered) {
  if (!presenter().ask) return answered(false);
  presenter().ask(title, message, confirmTitle, L10n::localized(QStringLiteral("Cancel")), std::move(answered));
}

void showScreenRecordingNotice(bool openSettings) {
  const QString permission = QStringLiteral("screenRecording");
  if (openSettings) OnboardingPrompts::markShown(Permission::screenRecording, AppSettings::shared());
  PermissionPromptRequest request{
      permission,
      L10n::localized(QStringLiteral("Screen capture permission needed")),
      L10n::localized(QStringLiteral(
          "Without it Pictavo can't capture the screen. Allow it when the desktop asks, then try again.")),
      L10n::localized(QStringLiteral("Not Now")),
      QStringLiteral("permission.screen"),
      &AppSettings::shared(),
      [] {},
  };
  if (presenter().presentPermissionPrompt) {
    presenter().presentPermissionPrompt(request);
  } else {
    presentationLog().info(QStringLiteral("permission prompt: %1").arg(request.title));
  }
}

void showCaptureFailed(std::function<void()> retry) {
  CaptureNotice notice;
  notice.style = CaptureNotice::Style::error;
  notice.title = L10n::localized(QStringLiteral("Couldn't capture this screen"));
  notice.message = L10n::localized(
      QStringLiteral("The display may have changed while capturing. Your clipboard and history were not changed."));
  notice.actions.push_back({L10n::localized(QStringLiteral("Close")), false, [] {}});
  if (retry) notice.actions.push_back({L10n::localized(QStringLiteral("Try Again")), true, std::move(retry)});
  notice.key = QStringLiteral("capture.failed");
  show(notice);
}

}  // namespace pictavo::CaptureUI
