#pragma once

#include "foundation/widgets/feedback/notice.h"

#include <QString>

#include <functional>

namespace pictavo {

// The card that tells the user an assistant or the command line has started using the tools.
namespace MCPClientNotice {

inline constexpr const char* key = "mcp.client";

Notice make(const QString& clientName, std::function<void()> openSettings);
// Shows it through the shared notice center; main thread.
void showAssistantClientNotice(const QString& clientName, std::function<void()> openSettings);

}  // namespace MCPClientNotice
}  // namespace pictavo
