#pragma once

#include "foundation/actions/capture_mode.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace pictavo {

class Label;

namespace MainUI {
class NavRow;
class PermissionSummary;
}  // namespace MainUI

// The main window's sidebar: the application's name and version, a row per page with its count, the
// permission summary and the Settings row. It only calls back; the window controller decides.
class MainSidebarView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 240;

  explicit MainSidebarView(QWidget* parent = nullptr);

  std::function<void(MainPage)> onSelect;
  std::function<void()> onSettings;
  std::function<void()> onPermissions;
  std::function<void()> onAllowAccess;

  MainUI::NavRow* row(MainPage page) const { return rows_.at(page); }
  MainUI::NavRow* settingsRow() const { return settingsRow_; }
  MainUI::PermissionSummary* permissionBox() const { return permissionBox_; }
  Label* versionLabel() const { return version_; }

  // Marks the selected page, shows the three counts (none for 0) and the current grants.
  void update(MainPage page, int history, int tutorials, int pins);

  // The trailing text of a count: none for 0 or less.
  static std::optional<QString> countText(int count);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::map<MainPage, MainUI::NavRow*> rows_;
  MainUI::NavRow* settingsRow_;
  MainUI::PermissionSummary* permissionBox_;
  Label* version_;
};

}  // namespace pictavo
