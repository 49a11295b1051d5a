#include "app/damaged_settings.h"

#include "app/shell_services.h"
#include "app/shell_text.h"
#include "capture/store/capture_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"

namespace pictavo {

void observeDamagedSettings(UserDefaults& defaults) {
  // Any thread may be the one that read the file; the notice goes up on the interface thread.
  defaults.onDamagedFileKept([](const std::filesystem::path& keptAs) {
    const QString path = QString::fromStdString(keptAs.string());
    MainQueue::async([path] {
      Notice notice;
      notice.style = Notice::Style::warning;
      notice.title = shellText("Settings were reset");
      notice.message = shellText("Pictavo couldn't read its settings file, so every setting is back to its default. "
                                 "The unreadable file was kept as %1.")
                           .arg(path);
      notice.actions = {{shellText("OK"), true, [] {}}};
      notice.key = QStringLiteral("settings.reset");
      showNotice(notice);
    });
  });
}

void observeDamagedHistoryItems(CaptureStore& store) {
  store.onDamagedEntryKept([](const std::filesystem::path& keptAs) {
    const QString path = QString::fromStdString(keptAs.string());
    MainQueue::async([path] {
      Notice notice;
      notice.style = Notice::Style::warning;
      notice.title = shellText("A history item was repaired");
      notice.message = shellText("Pictavo couldn't read the details of an item in its history, so they were rebuilt "
                                 "from the item's files. The unreadable file was kept as %1.")
                           .arg(path);
      notice.actions = {{shellText("OK"), true, [] {}}};
      notice.key = QStringLiteral("history.itemRepaired");
      showNotice(notice);
    });
  });
}

}  // namespace pictavo
