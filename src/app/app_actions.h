#pragma once

#include "foundation/actions/app_action.h"
#include "foundation/actions/capture_mode.h"
#include "app/shell_settings.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pictavo {

// Where a user action turns into work, and the automation links that reach the same work after a gate.
namespace AppActions {

// Carries out an action from a shortcut, a menu or a window; records "feature_invoked" first.
void perform(AppAction action);
void capture(CaptureMode mode, std::optional<AfterCapture> then, double delay);
void editLastCapture();
void restoreRecentlyClosed();
void setDesktopIconsHidden(bool hidden, ShellSettings& settings);

// ---- Automation links ----

// The accepted schemes, lower case.
const std::set<QString>& schemes();

struct AutomationRequest {
  enum class Kind {
    capture,
    open,
    capturePreviousArea,
    selfTimer,
    recordSteps,
    recordScreen,
    pinClipboard,
    history,
    restoreRecentlyClosed,
    togglePins,
    hidePins,
    showPins,
    editLastCapture,
    toggleDesktopIcons,
    hideDesktopIcons,
    showDesktopIcons,
    openClipboard,
  };
  struct Action {
    Kind kind = Kind::capture;
    CaptureMode mode = CaptureMode::area;  // capture only
    std::optional<QString> file;            // open only: an absolute, standardised path
    bool operator==(const Action&) const = default;

    static Action capture(CaptureMode mode) { return {Kind::capture, mode, std::nullopt}; }
    static Action open(std::optional<QString> file) { return {Kind::open, CaptureMode::area, std::move(file)}; }
    static Action of(Kind kind) { return {kind, CaptureMode::area, std::nullopt}; }
  };

  Action action;
  double delay = 0;  // seconds, 0 to 10
  std::optional<AfterCapture> then;
  bool operator==(const AutomationRequest&) const = default;
};

// The request a link asks for, or, when it is not one of ours or breaks the grammar, what is wrong with it in
// the user's words. Pure.
std::expected<AutomationRequest, QString> parse(const QUrl& url);

struct ConfirmationQuestion {
  QString title;
  QString message;
  bool operator==(const ConfirmationQuestion&) const = default;
};

std::optional<ConfirmationQuestion> confirmationQuestion(const AutomationRequest::Action& action);
// True when the link was taken (run, or waiting for the user's answer).
bool handle(const QUrl& url, ShellSettings& settings);
void run(const AutomationRequest& request, ShellSettings& settings);

struct URLExample {
  QString url;
  QString description;
};
const std::vector<URLExample>& urlExamples();

// How long "Allow" stays inactive after a confirmation appears.
inline constexpr std::chrono::milliseconds confirmationArmDelay{1000};
// The clock the confirmation reads; tests replace it.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;
void setClockForTesting(SteadyNow now);

}  // namespace AppActions
}  // namespace pictavo
