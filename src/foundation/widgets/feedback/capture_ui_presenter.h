#pragma once

#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/notice.h"

#include <functional>

namespace pictavo {

// The interface half of the error presenter: its notices go to the notice centre and its destructive
// confirmation is a modal warning alert, blocking or answered later. The application shell adds the permission prompt and the
// telemetry report and installs the result with CaptureUI::setPresenter.
CaptureUI::Presenter widgetPresenter(std::function<void(const PermissionPromptRequest&)> permissionPrompt = {},
                                     std::function<void(const PlatformError&)> report = {});

// The notice card a presenter notice becomes.
Notice noticeFor(const CaptureNotice& notice);

// A modal warning alert: `title` as its text, `message` below it, the destructive `confirmTitle` button
// first and `cancelTitle` second. True only when the confirm button was chosen.
bool runDestructiveConfirmation(const QString& title, const QString& message, const QString& confirmTitle,
                                const QString& cancelTitle);

// The same alert, application-modal but without a loop of its own: `answered` runs from the main loop once it
// is closed, true only for the confirm button.
void openDestructiveConfirmation(const QString& title, const QString& message, const QString& confirmTitle,
                                 const QString& cancelTitle, std::function<void(bool)> answered);

}  // namespace pictavo
