#include "app/desktop_appearance_watch.h"

#include "app/gnome_interface_settings.h"
#include "platform/log/log.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QWidget>

namespace pictavo {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Older portals wrap the value in a second variant.
std::optional<std::uint32_t> colorScheme(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  bool ok = false;
  const std::uint32_t scheme = value.toUInt(&ok);
  return ok ? std::optional(scheme) : std::nullopt;
}

}  // namespace

DesktopAppearanceWatch& DesktopAppearanceWatch::shared() {
  static auto* watch = new DesktopAppearanceWatch;
  return *watch;
}

void DesktopAppearanceWatch::start() {
  if (started_) return;
  started_ = true;
  settle_.setSingleShot(true);
  settle_.setInterval(150);
  connect(&settle_, &QTimer::timeout, this, &DesktopAppearanceWatch::refresh);
  connect(&files_, &QFileSystemWatcher::fileChanged, this, &DesktopAppearanceWatch::refreshSoon);
  connect(&files_, &QFileSystemWatcher::directoryChanged, this, &DesktopAppearanceWatch::refreshSoon);
  watchFiles();
  gnome_ = GnomeInterfaceSettings::watch([this] { refreshSoon(); });
  QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                                        SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  refresh();
  askPortal();
}

void DesktopAppearanceWatch::askPortal() {
  QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
  read << appearanceGroup << colorSchemeKey;
  auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read, 2000), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QVariant> reply = *call;
    // No portal, or one without the setting: the other places decide.
    if (reply.isError()) return;
    services_.portalColorScheme = colorScheme(reply.value());
    refresh();
  });
}

void DesktopAppearanceWatch::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != appearanceGroup || key != colorSchemeKey) return;
  services_.portalColorScheme = colorScheme(value.variant());
  refresh();
}

void DesktopAppearanceWatch::watchFiles() {
  // Folders too: a file replaced by a rename is no longer the one watched, and a new one must be seen.
  const std::filesystem::path home = DesktopAppearance::configHome();
  QStringList paths{QString::fromStdString(home.string())};
  for (const std::filesystem::path& file : DesktopAppearance::settingsFiles(home)) {
    paths << QString::fromStdString(file.parent_path().string()) << QString::fromStdString(file.string());
  }
  QStringList present;
  for (const QString& path : paths)
    if (QFileInfo::exists(path) && !files_.files().contains(path) && !files_.directories().contains(path))
      present << path;
  if (!present.isEmpty()) files_.addPaths(present);
}

void DesktopAppearanceWatch::refreshSoon() {
  watchFiles();
  settle_.start();
}

void DesktopAppearanceWatch::refresh() {
  const GnomeInterfaceSettings::Values gnome = GnomeInterfaceSettings::read();
  services_.gnomeColorScheme = gnome.colorScheme;
  services_.gnomeGtkTheme = gnome.gtkTheme;
  services_.gnomeEnableAnimations = gnome.enableAnimations;
  services_.gnomeHighContrast = gnome.highContrast;
  if (!DesktopAppearance::apply(services_)) return;
  Log(QStringLiteral("App")).info(QStringLiteral("desktop appearance: %1")
                                      .arg(SystemAppearance::current().dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light")));
  // Colours resolve as they are drawn: a redraw shows the new appearance.
  for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

}  // namespace pictavo
