#pragma once

#include <QList>

class QWidget;

namespace pictavo {

class SettingsWindowController;

// The builders of the pages: each returns its page's groups in order and may add refreshers to the
// controller while it builds. One file each.
QList<QWidget*> generalPage(SettingsWindowController& controller);
QList<QWidget*> capturePage(SettingsWindowController& controller);
QList<QWidget*> recordingPage(SettingsWindowController& controller);
QList<QWidget*> shortcutsPage(SettingsWindowController& controller);
QList<QWidget*> annotationPage(SettingsWindowController& controller);
QList<QWidget*> historyPage(SettingsWindowController& controller);
QList<QWidget*> sharingPage(SettingsWindowController& controller);
QList<QWidget*> permissionsPage(SettingsWindowController& controller);
QList<QWidget*> automationPage(SettingsWindowController& controller);

}  // namespace pictavo
