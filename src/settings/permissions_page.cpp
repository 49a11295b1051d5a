#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "mainui/dot.h"
#include "settings/page_controls.h"
#include "settings/settings_pages.h"
#include "settings/settings_services.h"
#include "settings/settings_window_controller.h"

#include <QFontMetricsF>
#include <QPointer>

#include <cmath>
#include <map>

namespace pictavo {
namespace {

using PageControls::text;
using P = SettingsPermission;

QString key(P permission) {
  switch (permission) {
    case P::screenRecording: return QStringLiteral("screen");
    case P::eventControl: return QStringLiteral("events");
    case P::microphone: return QStringLiteral("microphone");
    case P::camera: return QStringLiteral("camera");
    case P::inputMonitoring: return QStringLiteral("input");
  }
  return {};
}

QString permissionTitle(P permission) {
  const auto& title = SettingsServices::shared().permissionTitle;
  return title ? title(permission) : key(permission);
}

// What is missing, in the desktop's terms: there is no privacy pane to send anyone to.
QString missing(P permission, const PermissionStatus& status) {
  if (status.unavailable) return text("This desktop doesn't let applications do this.");
  switch (permission) {
    case P::screenRecording: return text("The desktop hasn't allowed a screenshot yet.");
    case P::microphone: return text("No microphone answers. Connect one, or check the sound settings.");
    case P::camera:
      return text("No camera can be opened. Connect one, and make sure your account is in the video group.");
    case P::eventControl:
    case P::inputMonitoring: return text("The desktop doesn't allow it.");
  }
  return {};
}

QWidget* permissionRow(SettingsWindowController& controller, P permission, const PermissionStatus& status,
                       const QString& explanation) {
  auto* dot = new MainUI::Dot(10);
  dot->setColor(status.granted ? Theme::success() : Theme::warning());
  dot->setObjectName(QStringLiteral("settings.permission.%1.status").arg(key(permission)));
  dot->setAccessibleName(status.granted ? text("On") : text("Off"));
  QList<QWidget*> texts{makeLabel(permissionTitle(permission), 13.5, Theme::textPrimary(), 1, false, Theme::FontWeight::medium),
                        makeLabel(explanation, 12, Theme::textTertiary(), 0)};
  if (!status.granted) texts << makeLabel(missing(permission, status), 12, Theme::warningText(), 0);
  QList<QWidget*> line{dot, vStack(texts, 2, StackView::Alignment::fill), new Spacer};
  if (!status.granted && status.canAsk) {
    QPointer<SettingsWindowController> weak(&controller);
    line << SettingsUI::button(text("Turn On…"), OBButton::Style::primary,
                               QStringLiteral("settings.permission.%1").arg(key(permission)), [weak, permission] {
                                 if (const auto& act = SettingsServices::shared().permissionAction) act(permission);
                                 if (weak) weak->showCurrentPage(false);
                               });
  }
  return SettingsUI::wrap(hStack(line, 14), 12, 52);
}

QWidget* featureRow(const QString& name, const QString& needs, bool available, int statusWidth) {
  Label* status = makeLabel(available ? text("Available") : text("Needs permission"), 12,
                            available ? Theme::successText() : Theme::warningText(), 1, false, Theme::FontWeight::semibold);
  status->setFixedWidth(statusWidth);
  Label* needsLabel = makeLabel(needs, 12, Theme::textSecondary(), 3);
  needsLabel->setFixedWidth(150);
  return SettingsUI::wrap(hStack({makeLabel(name, 13, Theme::textPrimary(), 3), new Spacer, needsLabel, status}, 12), 6, 44);
}

}  // namespace

QList<QWidget*> permissionsPage(SettingsWindowController& controller) {
  std::map<P, PermissionStatus> statuses;
  const auto& statusOf = SettingsServices::shared().permissionStatus;
  for (const P permission : {P::screenRecording, P::eventControl, P::microphone, P::camera, P::inputMonitoring})
    statuses[permission] = statusOf ? statusOf(permission) : PermissionStatus{};
  const auto granted = [&](P permission) { return statuses[permission].granted; };

  QPointer<SettingsWindowController> weak(&controller);
  OBButton* refresh = SettingsUI::button(text("Check Again"), OBButton::Style::link,
                                         QStringLiteral("settings.permission.refresh"), [weak] {
                                           if (const auto& snapshot = SettingsServices::shared().snapshotPermissions) snapshot();
                                           if (weak) weak->showCurrentPage(false);
                                         });
  const QFontMetricsF metrics(Theme::font(12, Theme::FontWeight::semibold));
  const int statusWidth = int(std::ceil(
      std::max(metrics.horizontalAdvance(text("Available")), metrics.horizontalAdvance(text("Needs permission")))));
  const QString screen = permissionTitle(P::screenRecording);
  struct Feature {
    const char* name;
    QString needs;
    bool available;
  };
  const Feature features[] = {
      {"Area, window and full-screen captures", screen, granted(P::screenRecording)},
      {"Scrolling capture, scrolling by hand", screen, granted(P::screenRecording)},
      {"Automatic scrolling", text("%@ + %@", {screen, permissionTitle(P::eventControl)}),
       granted(P::screenRecording) && granted(P::eventControl)},
      {"Recording steps", screen, granted(P::screenRecording)},
      {"Screen recording", screen, granted(P::screenRecording)},
      {"Your voice in recordings", permissionTitle(P::microphone), granted(P::screenRecording) && granted(P::microphone)},
      {"Camera in recordings", permissionTitle(P::camera), granted(P::screenRecording) && granted(P::camera)},
      {"Keystrokes in recordings", permissionTitle(P::inputMonitoring),
       granted(P::screenRecording) && granted(P::inputMonitoring)},
      {"Spoken labels for shapes", permissionTitle(P::microphone), granted(P::microphone)},
      {"iPhone and iPad screens", permissionTitle(P::camera), granted(P::camera)},
      {"Text recognition, pins and history", text("No permission"), true},
  };
  QList<QWidget*> featureRows;
  for (const Feature& feature : features)
    featureRows << featureRow(text(feature.name), feature.needs, feature.available, statusWidth);

  return {
      SettingsUI::group(
          text("Screen and Events"), refresh,
          {permissionRow(controller, P::screenRecording, statuses[P::screenRecording],
                         text("Needed for every capture. Without it, only the desktop background can be captured.")),
           permissionRow(controller, P::eventControl, statuses[P::eventControl],
                         text("Lets scrolling capture scroll the page for you. Pictavo never records what you type."))},
          text("On X11 both are always on. On Wayland the desktop asks before the first capture, and no application "
               "can post events.")),
      SettingsUI::group(
          text("Recording, Spoken Labels and Phones"), nullptr,
          {permissionRow(controller, P::microphone, statuses[P::microphone],
                         text("Records your voice with a screen recording, and hears spoken labels for shapes.")),
           permissionRow(controller, P::camera, statuses[P::camera],
                         text("Shows you in a camera bubble while recording.")),
           permissionRow(controller, P::inputMonitoring, statuses[P::inputMonitoring],
                         text("Shows the keys you press in a recording. Plain keys are held back whenever Pictavo "
                              "can't tell that you aren't typing a password, and no keys are recorded on Wayland."))},
          text("Only needed for the features each one lists. Everything else works without them.")),
      SettingsUI::group(text("What Each Feature Needs"), nullptr, featureRows),
  };
}

}  // namespace pictavo
