#pragma once

#include "mainwindow/main_page_refreshable.h"
#include "platform/notifications/notification_center.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

class MainWindowController;
class OBButton;
class PageHeaderView;
class PinWindowController;
namespace MainUI {
class Grid;
}

// The "Pins on Screen" page: a card per live pin with its preview, state and buttons, a card explaining how to
// pin another capture, the page-wide buttons and an empty state. It only reads the pin manager and calls it;
// the manager's change announcement rebuilds the page.
class PinsViewController : public QObject, public MainPageRefreshable {
  Q_OBJECT

 public:
  explicit PinsViewController(MainWindowController& main);
  ~PinsViewController() override;

  QWidget* view() override;
  void refreshPage() override { rebuild(); }
  void stopObserving() override { observers_.clear(); }
  void rebuild();

  // "Opacity 50%" for a pin below 0.99, rounded half away from zero; none for an opaque one.
  static std::optional<QString> opacityChipText(double opacity);

  MainUI::Grid* grid() const { return grid_; }
  PageHeaderView* header() const { return header_; }
  OBButton* unlockAllButton() const { return unlockAll_; }
  OBButton* closeAllButton() const { return closeAll_; }
  OBButton* pinClipboardButton() const { return pinClipboardButton_; }
  QWidget* emptyHolder() const { return emptyHolder_; }
  QWidget* scroll() const { return scroll_; }

 private:
  void loadView();
  bool isShown() const;
  QWidget* makeCard(PinWindowController* pin, const QString& title);
  QWidget* makeAnotherCard(const std::optional<QString>& shortcut);

  MainWindowController& main_;
  QPointer<QWidget> view_;
  bool loaded_ = false;
  MainUI::Grid* grid_ = nullptr;
  QWidget* emptyHolder_ = nullptr;
  QWidget* scroll_ = nullptr;
  OBButton* unlockAll_ = nullptr;
  OBButton* pinClipboardButton_ = nullptr;
  OBButton* closeAll_ = nullptr;
  PageHeaderView* header_ = nullptr;
  std::vector<NotificationCenter::Observation> observers_;
};

}  // namespace pictavo
