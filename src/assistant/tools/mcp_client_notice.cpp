#include "assistant/tools/mcp_client_notice.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/feedback/notice_center.h"

namespace pictavo::MCPClientNotice {

Notice make(const QString& clientName, std::function<void()> openSettings) {
  Notice notice;
  notice.style = Notice::Style::info;
  notice.title = L10n::localized(QStringLiteral("%@ is using Pictavo"), {clientName});
  notice.message = L10n::localized(
      QStringLiteral("It can capture your screen and read the text on it. You can turn this off in Settings › Automation."));
  // The card's own × closes it: a "Close" button beside it said the same twice.
  notice.actions.push_back({L10n::localized(QStringLiteral("Open Settings")), true, std::move(openSettings)});
  notice.key = QString::fromLatin1(key);
  return notice;
}

void showAssistantClientNotice(const QString& clientName, std::function<void()> openSettings) {
  NoticeCenter::shared().show(make(clientName, std::move(openSettings)));
}

}  // namespace pictavo::MCPClientNotice
