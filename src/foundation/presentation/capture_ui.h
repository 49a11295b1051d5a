#pragma once

#include "foundation/errors/platform_error.h"

#include <QString>

#include <concepts>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

class AppSettings;

// A notice the presenter asks the interface to show.
struct CaptureNotice {
  enum class Style { error, permission };
  struct Action {
    QString title;
    bool isPrimary = false;
    std::function<void()> handler;
  };

  Style style = Style::error;
  QString title;
  QString message;
  std::vector<Action> actions;
  std::optional<double> autoDismiss;  // seconds; none: stays until answered
  std::optional<QString> key;         // a newer notice with the same key replaces the card
};

// The permission prompt the presenter asks the application shell for.
struct PermissionPromptRequest {
  QString permission;  // "screenRecording"
  QString title;
  QString message;
  QString dismissTitle;
  QString key;
  AppSettings* settings = nullptr;
  std::function<void()> onDismiss;
};

// The one way failures and destructive questions reach the user. The logic lives here; the interface and
// the telemetry facade install how notices, alerts and prompts are shown and where errors are reported
// (setPresenter). Main thread only.
namespace CaptureUI {

struct Presenter {
  std::function<void(const CaptureNotice&)> showNotice;
  // A modal alert whose first button is destructive; true when it was chosen.
  std::function<bool(const QString& title, const QString& message, const QString& confirmTitle,
                     const QString& cancelTitle)>
      confirm;
  // The same alert, shown without waiting for it; `answered` runs on the main thread when it is closed.
  std::function<void(const QString& title, const QString& message, const QString& confirmTitle,
                     const QString& cancelTitle, std::function<void(bool)> answered)>
      ask;
  std::function<void(const PermissionPromptRequest&)> presentPermissionPrompt;
  std::function<void(const PlatformError&)> report;
};
void setPresenter(Presenter presenter);

// The capture errors convert with this domain, their case as code.
inline constexpr const char* captureErrorDomain = "Orbeni.CaptureError";
// The export error of the video subsystem converts with this domain; its `cancelled` case has this code.
inline constexpr const char* videoExportErrorDomain = "Orbeni.VideoExportError";
inline constexpr std::int64_t videoExportCancelledCode = 1;
inline constexpr std::int64_t videoExportWouldOverwriteSourceCode = 3;

// Drops cancellations, reports every other error, then shows "Not enough disk space" (key "disk.full", 12 s)
// for a full disk, else "Something went wrong" with the error's sentence (8 s).
void present(const PlatformError& error);

// Any other error: through toPlatformError(error) when its area offers one, else by its message().
template <typename E>
  requires requires(const E& error) { { toPlatformError(error) } -> std::convertible_to<PlatformError>; }
void present(const E& error) {
  present(PlatformError(toPlatformError(error)));
}
template <typename E>
  requires(!requires(const E& error) { toPlatformError(error); }) &&
          requires(const E& error) { { error.message() } -> std::convertible_to<QString>; }
void present(const E& error) {
  present(PlatformError::other(QStringLiteral("Orbeni.Error"), 0, QString(error.message())));
}

// Out of space (file write 640, POSIX 28), also as an underlying error a few levels down.
bool isDiskFull(const PlatformError& error);

// The destructive confirmation; false when no interface is installed.
bool confirm(const QString& title, const QString& message, const QString& confirmTitle);

// The destructive confirmation without a nested loop, for questions asked from a callback: `answered(confirmed)`
// runs later on the main thread, or at once with false when no interface is installed.
void ask(const QString& title, const QString& message, const QString& confirmTitle,
         std::function<void(bool)> answered);

// An error notice with a title of its own, for a failure the user can act on (8 s).
void showError(const QString& title, const QString& message);

void showScreenRecordingNotice(bool openSettings = true);
void showCaptureFailed(std::function<void()> retry = {});

}  // namespace CaptureUI
}  // namespace pictavo
