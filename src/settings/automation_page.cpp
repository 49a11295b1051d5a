#include "assistant/server/command_line_installer.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "assistant/server/mcp_service.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "settings/page_controls.h"
#include "settings/settings_pages.h"
#include "settings/settings_services.h"
#include "settings/settings_window_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace pictavo {
namespace {

using PageControls::settingSwitchRow;
using PageControls::text;

void copy(const QString& content, const QString& title, const QString& detail, const QString& symbol) {
  ClipboardHandOver::putText(content);
  Toast::show(title, detail, symbol);
}

// A monospaced text with a line under it and a Copy button.
QWidget* copyRow(const QString& shown, const QString& under, const QString& identifier, const QString& label,
                 std::function<void()> action) {
  Label* code = makeLabel(shown, 12, Theme::textPrimary(), 0, true);
  code->setFont(Theme::monoFont(12));
  code->setWordWrap(true);
  OBButton* button = SettingsUI::button(text("Copy"), OBButton::Style::secondary, identifier, std::move(action));
  button->setAccessibleName(label);
  return SettingsUI::wrap(hStack({vStack({code, makeLabel(under, 12, Theme::textSecondary())}, 2, StackView::Alignment::fill),
                                  new Spacer, button},
                                 12));
}

QWidget* urlGroup(AppSettings& settings) {
  QList<QWidget*> rows{
      settingSwitchRow(settings, AppSettingsKeys::allowURLAutomation,
                       text("Allow other apps to start captures with pictavo:// links"),
                       QStringLiteral("settings.urlAutomation"),
                       text("Scripts, launchers and shortcuts can then capture and choose what happens next.")),
      settingSwitchRow(settings, AppSettingsKeys::confirmUnattendedURLActions, text("Ask before sensitive links run"),
                       QStringLiteral("settings.urlAutomation.confirm"),
                       text("Links that capture the full screen, record steps, pin the clipboard or open History ask "
                            "you first.")),
  };
  const auto& examples = SettingsServices::shared().urlExamples;
  int position = 0;
  for (const auto& [link, description] : examples ? examples() : std::vector<std::pair<QString, QString>>{}) {
    rows << copyRow(link, description, QStringLiteral("settings.automation.copy.%1").arg(position++), text("Copy link"),
                    [link] { copy(link, text("Link copied"), link, QStringLiteral("link")); });
  }
  return SettingsUI::group(text("URL Scheme"), nullptr, rows,
                           text("Add then=copy, save, pin or edit to choose what happens after the capture. Links do "
                                "nothing while this is off. Full-screen, recording, clipboard-pin and history links "
                                "ask first unless you turn that off."));
}

void showInstallOutcome(const CommandLineInstaller::Outcome& outcome) {
  using Kind = CommandLineInstaller::Outcome::Kind;
  if (outcome.kind == Kind::system) {
    Toast::show(text("Command line tool installed"), text("Run pictavo help in a terminal to get started."),
                QStringLiteral("terminal"));
    return;
  }
  Notice notice;
  notice.key = QStringLiteral("cli.install");
  if (outcome.kind == Kind::user) {
    const QString line = QString::fromStdString(CommandLineInstaller::pathLine);
    notice.style = Notice::Style::info;
    notice.title = text("Command line tool installed in your home folder");
    notice.message = text("It's in %@. If your shell doesn't find pictavo, add this line to ~/.profile: %@",
                          {QStringLiteral("~/.local/bin"), line});
    notice.actions = {NoticeAction{text("Close"), false, nullptr},
                      NoticeAction{text("Copy Line"), true, [line] { ClipboardHandOver::putText(line); }}};
  } else {
    notice.style = Notice::Style::error;
    notice.title = text("The command line tool couldn't be installed");
    notice.message = QString::fromStdString(outcome.message);
    notice.actions = {NoticeAction{text("Close"), false, nullptr}};
  }
  NoticeCenter::shared().show(notice);
}

QWidget* assistantsGroup(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  const std::string executable = MCPService::executablePath();
  auto* recording = PageControls::settingSwitch(
      settings, QStringLiteral("settings.mcp.recording"), text("Allow screen recording from AI assistants"),
      [&settings] { return settings.allowMCPRecording(); }, [&settings](bool on) { settings.setAllowMCPRecording(on); });
  QWidget* recordingRow = SettingsUI::row(text("Allow screen recording from AI assistants"),
                                          text("Recordings show Pictavo's recording frame and controls, so you "
                                               "always see them."),
                                          Theme::textTertiary(), recording);
  auto* allow = PageControls::settingSwitch(
      settings, QStringLiteral("settings.mcp"), text("Allow AI assistants and the command line"),
      [&settings] { return settings.allowMCP(); }, [&settings](bool on) { settings.setAllowMCP(on); });
  QPointer<SwitchControl> weakRecording(recording);
  QPointer<QWidget> weakRow(recordingRow);
  const auto refresh = [&settings, weakRecording, weakRow] {
    if (!weakRecording || !weakRow) return;
    weakRecording->setEnabled(settings.allowMCP());
    SettingsUI::setDimmed(!settings.allowMCP(), weakRow);
  };
  controller.addRefresher(refresh);
  PageControls::followStored(settings, allow, refresh);
  refresh();

  // The button disables itself until the outcome arrives, so a second press starts nothing.
  auto weakInstall = std::make_shared<QPointer<OBButton>>();
  OBButton* install = SettingsUI::button(text("Install Command Line Tool"), OBButton::Style::secondary,
                                         QStringLiteral("settings.mcp.install"), [weakInstall, executable] {
                                           if (!*weakInstall || !(*weakInstall)->isEnabled()) return;
                                           (*weakInstall)->setEnabled(false);
                                           CommandLineInstaller::install(
                                               executable, [weakInstall](const CommandLineInstaller::Outcome& outcome) {
                                                 if (*weakInstall) (*weakInstall)->setEnabled(true);
                                                 showInstallOutcome(outcome);
                                               });
                                         });
  *weakInstall = install;
  const QString command = QString::fromStdString(CommandLineInstaller::manualCommand(executable));
  // The folders go with it: an assistant starts the helper with few variables of its own.
  const std::expected<std::string, std::string> written =
      MCPService::clientConfiguration(executable, MCPService::configurationEnvironment());
  const QString configuration = QString::fromStdString(written.value_or(std::string()));
  OBButton* copyConfiguration = SettingsUI::button(text("Copy Configuration"), OBButton::Style::secondary,
                                                   QStringLiteral("settings.mcp.copy"), [configuration] {
                                                     copy(configuration, text("Configuration copied"),
                                                          text("Paste it into your AI assistant's MCP settings."),
                                                          QStringLiteral("doc.on.doc"));
                                                   });
  copyConfiguration->setEnabled(written.has_value());
  return SettingsUI::group(
      text("AI Assistants and Command Line"), nullptr,
      {SettingsUI::row(text("Allow AI assistants and the command line"),
                       text("Claude, Cursor and other assistants, and the pictavo command, can then capture your screen "
                            "and read the text on it. You're told the first time each one does."),
                       Theme::textTertiary(), allow),
       recordingRow,
       SettingsUI::row(text("Assistant configuration"),
                       written ? text("Paste it into the MCP settings of Claude Desktop, Cursor or a similar app.")
                               : QString::fromStdString(written.error()),
                       Theme::textTertiary(), copyConfiguration),
       SettingsUI::row(text("Command line tool"),
                       text("Adds the pictavo command to /usr/local/bin. Pictavo asks for your password."),
                       Theme::textTertiary(), install),
       copyRow(command, text("Or run this in a terminal yourself."), QStringLiteral("settings.mcp.command.copy"),
               text("Copy command"),
               [command] { copy(command, text("Command copied"), text("Paste it into a terminal."), QStringLiteral("terminal")); })},
      text("Captures made by assistants appear in your history. Screen access stays with Pictavo, not the assistant."));
}

}  // namespace

QList<QWidget*> automationPage(SettingsWindowController& controller) {
  return {urlGroup(controller.settings()), assistantsGroup(controller)};
}

}  // namespace pictavo
