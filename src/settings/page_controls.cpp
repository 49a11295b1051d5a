#include "settings/page_controls.h"

#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace pictavo::PageControls {

void followStored(AppSettings& settings, QObject* control, std::function<void()> show) {
  QPointer<QObject> alive(control);
  const auto follow = std::make_shared<NotificationCenter::Observation>(settings.notificationCenter().addObserver(
      AppSettings::didChangeNotification(), [alive, show = std::move(show)](const Notification&) {
        const auto showStored = [alive, show] {
          if (alive) show();
        };
        if (MainQueue::isMainThread()) showStored();
        else MainQueue::async(showStored);
      }));
  QObject::connect(control, &QObject::destroyed, [follow] { follow->reset(); });
}

SwitchControl* settingSwitch(AppSettings& settings, const QString& identifier, const QString& label,
                             std::function<bool()> stored, std::function<void(bool)> write) {
  SwitchControl* control = SettingsUI::switchControl(identifier, label, stored(), std::move(write));
  QPointer<SwitchControl> shown(control);
  followStored(settings, control, [shown, stored = std::move(stored)] { shown->setOn(stored()); });
  return control;
}

SegmentedControl* settingSegmented(AppSettings& settings, const QStringList& labels, const QString& identifier,
                                   const QString& label, std::function<int()> stored, std::function<void(int)> write) {
  SegmentedControl* control = SettingsUI::segmented(labels, stored(), identifier, label, std::move(write));
  QPointer<SegmentedControl> shown(control);
  followStored(settings, control, [shown, stored = std::move(stored)] { shown->setSelectedSegment(stored()); });
  return control;
}

QComboBox* settingPopUp(AppSettings& settings, const QStringList& titles, const QString& identifier,
                        const QString& label, std::function<int()> stored, std::function<void(int)> write) {
  QComboBox* control = SettingsUI::popUp(titles, stored(), identifier, label, std::move(write));
  QPointer<QComboBox> shown(control);
  followStored(settings, control, [shown, stored = std::move(stored)] { shown->setCurrentIndex(stored()); });
  return control;
}

QWidget* settingSwitchRow(AppSettings& settings, const SettingKey<bool>& key, const QString& title,
                          const QString& identifier, const std::optional<QString>& detail) {
  SwitchControl* control = settingSwitch(
      settings, identifier, title, [&settings, key] { return settings.value(key); },
      [&settings, key](bool on) { settings.setValue(key, on); });
  return SettingsUI::row(title, detail, Theme::textTertiary(), control);
}

QWidget* unavailableSwitchRow(const QString& title, const QString& identifier, const QString& reason) {
  SwitchControl* control = SettingsUI::switchControl(identifier, title, false, [](bool) {});
  control->setEnabled(false);
  QWidget* row = SettingsUI::row(title, reason, Theme::textTertiary(), control);
  SettingsUI::setDimmed(true, row);
  return row;
}

QString abbreviatedPath(const std::filesystem::path& path) {
  const QString text = QString::fromStdString(path.string());
  const QString home = QDir::homePath();
  if (text == home) return QStringLiteral("~");
  if (text.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + text.mid(home.size());
  return text;
}

Label* folderLabel() {
  Label* label = makeLabel(QString(), 12, Theme::textSecondary());
  label->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setMinimumWidth(60);
  return label;
}

void showFolderIn(Label* label, const std::filesystem::path& folder) {
  label->setText(abbreviatedPath(folder));
  label->setToolTip(QString::fromStdString(folder.string()));
}

QLineEdit* templateField(AppSettings& settings, std::function<QString()> stored, const QString& placeholder,
                         const QString& identifier, std::function<void(const QString&)> write) {
  auto* field = new ThemedLineEdit(stored());
  field->setFont(Theme::monoFont(12));
  field->setPlaceholderText(placeholder);
  field->setObjectName(identifier);
  field->setAccessibleName(text("File name"));
  field->setMinimumWidth(260);
  // A name wider than the field shows where it begins, not its end.
  field->setCursorPosition(0);
  QObject::connect(field, &QLineEdit::textEdited, field, std::move(write));
  QPointer<QLineEdit> shown(field);
  followStored(settings, field, [shown, placeholder, stored = std::move(stored)] {
    const QString kept = stored();
    // Setting the same text again would move the cursor of someone typing.
    if (shown->text() == kept || (shown->text().isEmpty() && kept == placeholder)) return;
    shown->setText(kept);
  });
  return field;
}

Label* tokensLabel(const QStringList& tokens) {
  return makeLabel(text("Tokens: %@", {tokens.join(u' ')}), 12, Theme::textPlaceholder());
}

}  // namespace pictavo::PageControls
