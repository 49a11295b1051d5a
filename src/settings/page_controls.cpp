#include "settings/page_controls.h"

#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace pictavo::PageControls {

QWidget* settingSwitchRow(AppSettings& settings, const SettingKey<bool>& key, const QString& title,
                          const QString& identifier, const std::optional<QString>& detail) {
  SwitchControl* control = SettingsUI::switchControl(identifier, title, settings.value(key),
                                                     [&settings, key](bool on) { settings.setValue(key, on); });
  // The switch shows what is stored: a write that failed (a full disk) is announced too, and puts it back.
  QPointer<SwitchControl> shown(control);
  const auto follow = std::make_shared<NotificationCenter::Observation>(settings.notificationCenter().addObserver(
      AppSettings::didChangeNotification(), [shown, &settings, key](const Notification&) {
        const auto showStored = [shown, &settings, key] {
          if (shown) shown->setOn(settings.value(key));
        };
        if (MainQueue::isMainThread()) showStored();
        else MainQueue::async(showStored);
      }));
  QObject::connect(control, &QObject::destroyed, [follow] { follow->reset(); });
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

QLineEdit* templateField(const QString& stored, const QString& placeholder, const QString& identifier,
                         std::function<void(const QString&)> edited) {
  auto* field = new ThemedLineEdit(stored);
  field->setFont(Theme::monoFont(12));
  field->setPlaceholderText(placeholder);
  field->setObjectName(identifier);
  field->setAccessibleName(text("File name"));
  field->setMinimumWidth(260);
  // A name wider than the field shows where it begins, not its end.
  field->setCursorPosition(0);
  QObject::connect(field, &QLineEdit::textEdited, field, std::move(edited));
  return field;
}

Label* tokensLabel(const QStringList& tokens) {
  return makeLabel(text("Tokens: %@", {tokens.join(u' ')}), 12, Theme::textPlaceholder());
}

}  // namespace pictavo::PageControls
