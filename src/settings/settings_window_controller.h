#pragma once

#include "platform/notifications/notification_center.h"
#include "settings/settings_grid.h"
#include "settings/settings_section.h"
#include "settings/system_screenshot_shortcut.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pictavo {

class AppSettings;
class CaptureIndex;
class CaptureStore;
class HotKeys;
class SettingsSectionRow;

// The settings window: a sidebar of nine sections and the page of the chosen one. Pages are built on first
// show and cached per section; a settings, shortcut or permission change empties the cache, a history change
// drops the pages that show history figures. Created hidden on first use and kept until quit. Main thread
// only.
class SettingsWindowController : public QObject {
  Q_OBJECT

 public:
  using Refresher = std::function<void()>;

  // Over the shared settings, the shell's shortcuts and the shared history.
  static SettingsWindowController& shared();
  SettingsWindowController(AppSettings& settings, HotKeys& hotKeys, CaptureStore& store);
  ~SettingsWindowController() override;

  QWidget* window() const { return window_; }
  SettingsSection section() const { return section_; }
  // Opens the window at `section`, built afresh.
  void show(SettingsSection section);
  // The same for a section's identifier; an unknown one opens General and says so in the log.
  void show(const QString& identifier);
  void select(SettingsSection section);
  void showCurrentPage(bool useCache);
  void stopShortcutRecording();
  void updateKeyViewLoop();
  int sidebarWidth() const { return sidebarWidth_; }

  // What pages use.
  AppSettings& settings() const { return settings_; }
  HotKeys& hotKeys() const { return hotKeys_; }
  CaptureStore& store() const { return store_; }
  const std::shared_ptr<CaptureIndex>& index() const { return index_; }
  void addRefresher(Refresher refresher);
  void addStorageRefresher(Refresher refresher);
  void runRefreshers() const;
  std::vector<SystemScreenshotShortcut>& shownScreenshotShortcuts() { return shownScreenshotShortcuts_; }
  // Asks for a folder (the recordings folder or the save folder) and stores the choice.
  void chooseFolder(bool forRecordings);
  // Creates the folder when missing and opens it in the file manager.
  static void showFolder(const std::filesystem::path& folder);

  QWidget* page() const { return page_; }
  SettingsGrid* grid() const { return grid_; }
  SettingsSectionRow* row(SettingsSection section) const { return rows_.at(section); }
  bool isCached(SettingsSection section) const { return cachedPages_.contains(section); }

  // How the folder chooser asks (tests answer it): the chosen folder, or none.
  std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& start)> folderPanel;

 private:
  struct CachedPage {
    QPointer<QWidget> view;
    QPointer<SettingsGrid> grid;
    std::vector<Refresher> refreshers;
    std::vector<Refresher> storageRefreshers;
  };

  void buildWindow();
  void observe();
  void updatePermissionsAttention();
  void moveSelection(SettingsSection from, int step);
  bool isRecordingShortcut() const;
  QList<QWidget*> buildGroups(SettingsSection section);
  void dropCache();
  bool dropCached(const CachedPage& cached) const;
  bool isCachedView(const QWidget* view) const;

  AppSettings& settings_;
  HotKeys& hotKeys_;
  CaptureStore& store_;
  std::shared_ptr<CaptureIndex> index_;
  SettingsSection section_ = SettingsSection::general;
  QWidget* window_ = nullptr;
  QWidget* content_ = nullptr;
  std::map<SettingsSection, SettingsSectionRow*> rows_;
  QPointer<QWidget> page_;
  QPointer<SettingsGrid> grid_;
  std::vector<Refresher> refreshers_;
  std::vector<Refresher> storageRefreshers_;
  std::map<SettingsSection, CachedPage> cachedPages_;
  std::vector<SystemScreenshotShortcut> shownScreenshotShortcuts_;
  int sidebarWidth_ = 230;
  std::vector<NotificationCenter::Observation> observers_;
};

}  // namespace pictavo
