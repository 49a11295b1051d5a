#pragma once

#include "foundation/theme/desktop_appearance.h"

#include <QDBusVariant>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <memory>

namespace pictavo {

// Follows the desktop's appearance: reads it at start, then again whenever the settings portal announces a
// change, GNOME's interface settings change or a desktop settings file is written, and redraws every window
// when the appearance changed. Main thread.
class DesktopAppearanceWatch : public QObject {
  Q_OBJECT

 public:
  static DesktopAppearanceWatch& shared();
  // Reads the files and GNOME's settings now and asks the portal without waiting for it.
  void start();

 private Q_SLOTS:
  void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void askPortal();
  void watchFiles();
  // Reads again shortly: a settings file is often written in several steps.
  void refreshSoon();
  void refresh();

  DesktopAppearance::Services services_;
  QFileSystemWatcher files_;
  QTimer settle_;
  std::shared_ptr<void> gnome_;
  bool started_ = false;
};

}  // namespace pictavo
