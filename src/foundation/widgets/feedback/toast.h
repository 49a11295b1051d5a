#pragma once

#include "foundation/widgets/feedback/notice.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pictavo {

class HUDPanel;

// The one short-lived confirmation capsule near the bottom of the screen under the pointer. One panel is
// reused: a new toast replaces the visible one in place. Main thread only.
namespace Toast {

// Shows a toast and returns its token. A toast with buttons stays at least 6 s.
std::int64_t show(const QString& title, const std::optional<QString>& detail = std::nullopt,
                  const QString& symbol = QStringLiteral("checkmark"), double duration = 2,
                  const std::vector<NoticeAction>& actions = {});
// Changes the detail of the toast with `token` and restarts its time; false (and nothing done) when that
// toast is no longer showing.
bool update(std::int64_t token, const std::optional<QString>& detail, double duration);
// Removes the toast at once, without fading, and invalidates every token so far.
void hide();

// The toast window, once one was shown (for the application's own window checks and tests).
HUDPanel* panel();

}  // namespace Toast
}  // namespace pictavo
