#pragma once

#include "platform/notifications/notification_center.h"
#include "sharing/shared_link.h"

#include <QPointer>
#include <QWidget>

#include <set>

namespace pictavo {

class CaptureStore;
class SharedLinkStore;

// The shared links of the Sharing settings page, newest first (at most 100 rows), each with copy, open and
// delete, and "Delete All…" for the whole list. Rebuilt whenever the list announces a change. Main thread.
class SharedLinksSection : public QWidget {
  Q_OBJECT

 public:
  static constexpr int maximumRows = 100;

  SharedLinksSection(CaptureStore& store, SharedLinkStore& links, QWidget* parent = nullptr);

  void reload();
  QWidget* makeRow(const SharedLink& link);
  void confirmDeleteAll();
  QWidget* group() const { return group_; }

 private:
  CaptureStore& store_;
  SharedLinkStore& links_;
  QPointer<QWidget> group_;
  bool reloading_ = false;
  bool reloadAgain_ = false;
  std::set<QString> deleting_;
  NotificationCenter::Observation observer_;
};

namespace Sharing {
// The whole Sharing page: the explainer, then the links of the application's list. For the settings window.
QWidget* makeSettingsSection(CaptureStore& store);
}  // namespace Sharing

}  // namespace pictavo
