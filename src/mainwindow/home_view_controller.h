#pragma once

#include "capture/store/capture_entry.h"
#include "foundation/actions/app_action.h"
#include "foundation/widgets/label/themed_rich_label.h"
#include "foundation/widgets/status/status_views.h"
#include "mainwindow/main_page_refreshable.h"
#include "mainwindow/main_window_services.h"
#include "platform/notifications/notification_center.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QSpacerItem;
class QVBoxLayout;

namespace pictavo {

class Label;
class MainWindowController;
class OBButton;
class SearchBox;
namespace MainUI {
class Grid;
}

// The home page: every way to start a capture with its shortcut, what's new, and the latest captures. It
// rebuilds its cards only when the shortcuts changed and its tiles only when the latest captures did.
class HomeViewController : public QObject, public MainPageRefreshable {
  Q_OBJECT

 public:
  using Destination = MainWindowServices::WhatsNewItem::Destination;
  // Where a What's New row leads; replaceable for tests.
  static std::function<void(const MainWindowServices::WhatsNewItem&, MainWindowController&)>& destinationHandler();
  static void openDestination(const MainWindowServices::WhatsNewItem& item, MainWindowController& main);

  explicit HomeViewController(MainWindowController& main);
  ~HomeViewController() override;

  QWidget* view() override;
  void refreshPage() override;
  void stopObserving() override { observers_.clear(); }
  void focusSearch();
  // The search field's action: hands the trimmed text to the History page.
  void search();

  // The text a search hands over: trimmed of white space and line breaks; none when nothing is left.
  static std::optional<QString> searchText(const QString& typed);

  SearchBox* searchBox() const { return searchBox_; }
  ThemedRichLabel* hint() const { return hint_; }
  MainUI::Grid* screenshotGrid() const { return screenshotGrid_; }
  MainUI::Grid* groupsGrid() const { return groupsGrid_; }
  MainUI::Grid* recentGrid() const { return recentGrid_; }
  Label* recentEmpty() const { return recentEmpty_; }
  OBButton* recentAll() const { return recentAll_; }
  QWidget* whatsNew() const { return whatsNew_; }
  // How many times the cards and groups, and the recent tiles, were built.
  int cardBuilds() const { return cardBuilds_; }
  int tileBuilds() const { return tileBuilds_; }

 private:
  void loadView();
  bool isShown() const;
  std::optional<QString> shortcutText(AppAction action) const;
  QWidget* shortcutAccessory(AppAction action, KeyCapView::Style style, bool large) const;
  void perform(AppAction action);
  void buildCards();
  void buildWhatsNew(bool hasRecording);
  void buildTiles(const std::vector<CaptureEntry>& shown, const std::vector<QString>& times);
  QWidget* makeActionRow(AppAction action, const QString& title, const QString& subtitle);
  QWidget* makeDelayRow();
  // A hidden view takes no room and no gap, and the last one shown has none after it.
  void spaceShownViews();

  MainWindowController& main_;
  QPointer<QWidget> view_;
  SearchBox* searchBox_ = nullptr;
  ThemedRichLabel* hint_ = nullptr;
  MainUI::Grid* screenshotGrid_ = nullptr;
  MainUI::Grid* groupsGrid_ = nullptr;
  MainUI::Grid* recentGrid_ = nullptr;
  Label* recentEmpty_ = nullptr;
  OBButton* recentAll_ = nullptr;
  QWidget* recentHeader_ = nullptr;
  QWidget* whatsNew_ = nullptr;
  QVBoxLayout* stack_ = nullptr;
  struct Gap {
    QWidget* view;
    QSpacerItem* spacer;
    int height;
  };
  // The gap after each view of the page, in order.
  std::vector<Gap> gaps_;
  std::optional<bool> whatsNewHasRecording_;
  std::vector<NotificationCenter::Observation> observers_;
  std::optional<std::vector<std::optional<KeyCombo>>> displayedShortcuts_;
  std::optional<std::set<AppAction>> displayedConflicts_;
  std::optional<std::vector<CaptureEntry>> displayedCaptures_;
  std::vector<QString> displayedTimes_;
  int cardBuilds_ = 0;
  int tileBuilds_ = 0;
};

}  // namespace pictavo
