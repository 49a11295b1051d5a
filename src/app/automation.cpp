#include "app/app_actions.h"

#include "app/shell_services.h"
#include "app/shell_text.h"
#include "foundation/l10n/l10n.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrlQuery>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>

namespace pictavo::AppActions {
namespace {

using Kind = AutomationRequest::Kind;

struct CommandWord {
  std::set<QString> keys;
  std::optional<Kind> kind;           // fixed action, unless the word is "capture"
  std::optional<CaptureMode> mode;    // for capture words
};

const std::map<QString, CommandWord>& commandWords() {
  static const std::map<QString, CommandWord> words = [] {
    const std::set<QString> captureKeys = {"mode", "then", "action", "delay"};
    const std::set<QString> shotKeys = {"then", "action", "delay"};
    std::map<QString, CommandWord> table;
    table["capture"] = {captureKeys, std::nullopt, std::nullopt};
    table["capture-previous-area"] = {captureKeys, Kind::capturePreviousArea, std::nullopt};
    table["capture-area"] = {shotKeys, Kind::capture, CaptureMode::area};
    table["capture-window"] = {shotKeys, Kind::capture, CaptureMode::window};
    table["capture-fullscreen"] = {shotKeys, Kind::capture, CaptureMode::fullscreen};
    table["scrolling-capture"] = {shotKeys, Kind::capture, CaptureMode::scrolling};
    table["self-timer"] = {{"then", "action"}, Kind::selfTimer, std::nullopt};
    for (const char* word : {"ocr", "text", "capture-text"}) table[word] = {{"delay"}, Kind::capture, CaptureMode::text};
    table["record"] = {{}, Kind::recordSteps, std::nullopt};
    table["record-screen"] = {{}, Kind::recordScreen, std::nullopt};
    for (const char* word : {"pick-color", "color"}) table[word] = {{}, Kind::capture, CaptureMode::colorPicker};
    table["pin-clipboard"] = {{}, Kind::pinClipboard, std::nullopt};
    for (const char* word : {"history", "open-history"}) table[word] = {{}, Kind::history, std::nullopt};
    for (const char* word : {"restore", "restore-recently-closed"})
      table[word] = {{}, Kind::restoreRecentlyClosed, std::nullopt};
    table["toggle-pins"] = {{}, Kind::togglePins, std::nullopt};
    table["hide-pins"] = {{}, Kind::hidePins, std::nullopt};
    table["show-pins"] = {{}, Kind::showPins, std::nullopt};
    for (const char* word : {"open", "open-annotate"}) table[word] = {{"path", "filepath"}, Kind::open, std::nullopt};
    table["open-from-clipboard"] = {{}, Kind::openClipboard, std::nullopt};
    table["edit-last-capture"] = {{}, Kind::editLastCapture, std::nullopt};
    table["toggle-desktop-icons"] = {{}, Kind::toggleDesktopIcons, std::nullopt};
    table["hide-desktop-icons"] = {{}, Kind::hideDesktopIcons, std::nullopt};
    table["show-desktop-icons"] = {{}, Kind::showDesktopIcons, std::nullopt};
    return table;
  }();
  return words;
}

// A plain decimal number: no hex, no "inf" or "nan", no sign other than a leading minus, no spaces.
std::optional<double> plainDecimal(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("^-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  const std::string bytes = text.toStdString();
  double value = 0;
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<QString> standardisedPath(QString path) {
  if (path == QLatin1StringView("~") || path.startsWith(QLatin1StringView("~/")))
    path = QString::fromStdString(AppPaths::home().string()) + path.mid(1);
  if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) return std::nullopt;
  return QDir::cleanPath(path);
}

std::optional<AfterCapture> afterCaptureFrom(const QString& value) {
  return enumFromRaw<AfterCapture>(value);
}

SteadyNow& clock() {
  static SteadyNow now = [] { return std::chrono::steady_clock::now(); };
  return now;
}

}  // namespace

const std::set<QString>& schemes() {
  static const std::set<QString> accepted = {QStringLiteral("pictavo"), QStringLiteral("orbeni")};
  return accepted;
}

std::expected<AutomationRequest, QString> parse(const QUrl& url) {
  const auto refuse = [](const QString& reason) { return std::unexpected(reason); };
  if (url.scheme().isEmpty() || !schemes().contains(url.scheme().toLower()))
    return refuse(shellText("This isn't a Pictavo link."));
  if (!url.isValid()) return refuse(shellText("The link isn't written correctly."));

  QString word = url.host().isEmpty() ? url.path(QUrl::FullyDecoded) : url.host(QUrl::FullyDecoded);
  word = word.toLower();
  while (word.startsWith(QLatin1Char('/'))) word.remove(0, 1);
  while (word.endsWith(QLatin1Char('/'))) word.chop(1);

  const auto found = commandWords().find(word);
  if (word.isEmpty()) return refuse(shellText("The link names no action, such as “capture”."));
  if (found == commandWords().end()) return refuse(L10n::localized(QStringLiteral("Pictavo has no action “%@”."), {word}));
  const CommandWord& command = found->second;

  std::map<QString, QString> values;
  if (url.hasQuery()) {
    const QUrlQuery query(url);
    for (const auto& [rawName, rawValue] : query.queryItems(QUrl::FullyDecoded)) {
      const QString name = rawName.toLower();
      if (!command.keys.contains(name)) return refuse(L10n::localized(QStringLiteral("“%@” takes no “%@”."), {word, name}));
      if (values.contains(name)) return refuse(L10n::localized(QStringLiteral("“%@” is given twice."), {name}));
      values[name] = name == QLatin1StringView("path") || name == QLatin1StringView("filepath") ? rawValue
                                                                                               : rawValue.toLower();
    }
    // A query of just "?" or "?&" names no key at all.
  }
  if (values.contains("then") && values.contains("action"))
    return refuse(shellText("Give “then” or “action”, not both."));
  if (values.contains("path") && values.contains("filepath"))
    return refuse(shellText("Give “path” or “filepath”, not both."));

  AutomationRequest request;
  if (values.contains("then") || values.contains("action")) {
    const bool then = values.contains("then");
    QString choice = then ? values["then"] : values["action"];
    if (!then && choice == QLatin1StringView("annotate")) choice = QStringLiteral("edit");
    request.then = afterCaptureFrom(choice);
    if (!request.then)
      return refuse(then ? shellText("“then” must be copy, save, pin or edit.")
                         : shellText("“action” must be copy, save, pin, edit or annotate."));
  }

  std::optional<QString> file;
  if (values.contains("path") || values.contains("filepath")) {
    const QString key = values.contains("path") ? QStringLiteral("path") : QStringLiteral("filepath");
    file = standardisedPath(values[key]);
    if (!file) return refuse(L10n::localized(QStringLiteral("“%@” must be a full path, such as ~/Pictures/Shot.png."), {key}));
  }

  if (values.contains("delay")) {
    const std::optional<double> delay = plainDecimal(values["delay"]);
    if (!delay) return refuse(shellText("“delay” must be a number of seconds, such as 3 or 2.5."));
    request.delay = std::clamp(*delay, 0.0, 10.0);
  }

  const QString badMode =
      shellText("“mode” must be area, window, fullscreen, scrolling, text, colorpicker, region or previous.");
  if (word == QLatin1StringView("capture")) {
    const QString mode = values.contains("mode") ? values["mode"] : QStringLiteral("area");
    if (mode == QLatin1StringView("previous")) {
      request.action = AutomationRequest::Action::of(Kind::capturePreviousArea);
    } else if (mode == QLatin1StringView("region")) {
      request.action = AutomationRequest::Action::capture(CaptureMode::area);
    } else {
      std::optional<CaptureMode> chosen;
      for (CaptureMode candidate : allCases<CaptureMode>())
        if (pictavo::rawValue(candidate).toLower() == mode) {
          chosen = candidate;
          break;
        }
      if (!chosen) return refuse(badMode);
      request.action = AutomationRequest::Action::capture(*chosen);
    }
  } else if (word == QLatin1StringView("capture-previous-area")) {
    if (values.contains("mode")) return refuse(L10n::localized(QStringLiteral("“%@” takes no “%@”."), {word, QStringLiteral("mode")}));
    request.action = AutomationRequest::Action::of(Kind::capturePreviousArea);
  } else if (*command.kind == Kind::capture) {
    request.action = AutomationRequest::Action::capture(*command.mode);
  } else if (*command.kind == Kind::open) {
    request.action = AutomationRequest::Action::open(file);
  } else {
    request.action = AutomationRequest::Action::of(*command.kind);
  }
  return request;
}

std::optional<ConfirmationQuestion> confirmationQuestion(const AutomationRequest::Action& action) {
  auto ask = [](const char* title, const char* message) {
    return ConfirmationQuestion{shellText(title), shellText(message)};
  };
  ShellServices& services = ShellServices::shared();
  switch (action.kind) {
    case Kind::capture:
      if (action.mode != CaptureMode::fullscreen) return std::nullopt;
      return ask("Capture the whole screen?",
                 "Another app or a web page asked Pictavo to capture everything on your screen. Allow it only if "
                 "you started this.");
    case Kind::open: {
      if (!action.file || !services.canOpen || !services.canOpen(*action.file)) return std::nullopt;
      return ConfirmationQuestion{
          L10n::localized(QStringLiteral("Open “%@” in Pictavo?"), {QFileInfo(*action.file).fileName()}),
          shellText("Another app or a web page asked Pictavo to open this file from your computer in the editor "
                    "and keep it in History. Allow it only if you started this.")};
    }
    case Kind::capturePreviousArea:
      return ask("Capture the area you selected last?",
                 "Another app or a web page asked Pictavo to capture the area of your screen you selected last. "
                 "Allow it only if you started this.");
    case Kind::recordSteps:
      return ask("Start recording steps?",
                 "Another app or a web page asked Pictavo to take a screenshot at each of your clicks. Allow it "
                 "only if you started this.");
    case Kind::pinClipboard:
      return ask("Show the clipboard image?",
                 "Another app or a web page asked Pictavo to pin the image on your clipboard to the screen. Allow "
                 "it only if you started this.");
    case Kind::history:
      return ask("Open your capture history?",
                 "Another app or a web page asked Pictavo to show your past captures. Allow it only if you started "
                 "this.");
    case Kind::restoreRecentlyClosed:
      return ask("Show the captures you closed last?",
                 "Another app or a web page asked Pictavo to show the captures you last closed in the quick "
                 "overlay. Allow it only if you started this.");
    case Kind::togglePins:
    case Kind::showPins:
      if (!services.pinsHidden || !services.pinsHidden()) return std::nullopt;
      return ask("Show your hidden pins?",
                 "Another app or a web page asked Pictavo to show the screenshots you pinned and then hid. Allow it "
                 "only if you started this.");
    case Kind::editLastCapture:
      return ask("Open your last capture?",
                 "Another app or a web page asked Pictavo to show the capture you took last in the editor. Allow it "
                 "only if you started this.");
    case Kind::openClipboard:
      return ask("Open the clipboard image?",
                 "Another app or a web page asked Pictavo to open the image on your clipboard in the editor and "
                 "keep it in History. Allow it only if you started this.");
    case Kind::selfTimer:
    case Kind::recordScreen:
    case Kind::hidePins:
    case Kind::toggleDesktopIcons:
    case Kind::hideDesktopIcons:
    case Kind::showDesktopIcons:
      return std::nullopt;
  }
  return std::nullopt;
}

bool handle(const QUrl& url, ShellSettings& settings) {
  if (url.scheme().isEmpty() || !schemes().contains(url.scheme().toLower())) return false;
  if (!settings.allowURLAutomation()) {
    Notice notice;
    notice.style = Notice::Style::warning;
    notice.title = shellText("URL automation is off");
    notice.message = shellText(
        "Another app asked Pictavo to take a screenshot. Turn on URL automation in Settings to allow this.");
    notice.actions = {{shellText("Not Now"), false, [] {}},
                      {shellText("Open Settings"), true, [] {
                         ShellServices::shared().showSettings(QStringLiteral("settings.section.automation"));
                       }}};
    notice.key = QStringLiteral("automation.off");
    showNotice(notice);
    return false;
  }
  const std::expected<AutomationRequest, QString> request = parse(url);
  if (!request) {
    // A mistyped link says what is wrong rather than doing nothing.
    Notice notice;
    notice.style = Notice::Style::warning;
    notice.title = shellText("Pictavo can't follow this link");
    notice.message = request.error();
    notice.key = QStringLiteral("automation.invalid");
    showNotice(notice);
    return false;
  }
  const std::optional<ConfirmationQuestion> question = confirmationQuestion(request->action);
  if (!question || !settings.confirmUnattendedURLActions()) {
    run(*request, settings);
    return true;
  }
  // "Allow" only counts once the card has been on screen for the arming delay: a page that swaps the
  // question just before a click gets nothing from that click.
  const auto shownAt = clock()();
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.title = question->title;
  notice.message = question->message;
  notice.actions = {{shellText("Cancel"), false, [] {}},
                    {shellText("Allow"), true, [request = *request, &settings, shownAt] {
                       if (clock()() - shownAt < confirmationArmDelay) return;
                       run(request, settings);
                     }}};
  notice.autoDismiss = 30;
  // Each link its own card: a second one waiting for an answer stacks above the first instead of dropping it.
  notice.key = QStringLiteral("automation.confirm ") + url.toString(QUrl::FullyEncoded);
  notice.primaryArmDelay = confirmationArmDelay;
  showNotice(notice);
  return true;
}

void run(const AutomationRequest& request, ShellSettings& settings) {
  ShellServices& services = ShellServices::shared();
  auto call = [](const std::function<void()>& hook, AppAction action) {
    if (hook) hook();
    else notAvailable(title(action));
  };
  const AutomationRequest::Action& action = request.action;
  switch (action.kind) {
    case Kind::capture: return capture(action.mode, request.then, request.delay);
    case Kind::open:
      if (!action.file) return call(services.showOpenPanel, AppAction::openImage);
      if (services.openFile) services.openFile(*action.file);
      else notAvailable(title(AppAction::openImage));
      return;
    case Kind::capturePreviousArea:
      if (services.capturePreviousArea) services.capturePreviousArea(request.then, request.delay);
      else notAvailable(title(AppAction::capturePreviousArea));
      return;
    case Kind::selfTimer: return capture(CaptureMode::area, request.then, settings.selfTimerDelay());
    case Kind::recordSteps: return call(services.startStepRecording, AppAction::recordSteps);
    case Kind::recordScreen:
      // A link may start a recording, never stop one.
      if (services.recordingBusy && services.recordingBusy()) return;
      return call(services.toggleRecording, AppAction::recordScreen);
    case Kind::pinClipboard: return call(services.pinClipboard, AppAction::pinClipboard);
    case Kind::history:
      if (services.showMainWindow) services.showMainWindow(MainPage::library);
      else notAvailable(title(AppAction::openHistory));
      return;
    case Kind::restoreRecentlyClosed: return restoreRecentlyClosed();
    case Kind::togglePins: return call(services.togglePinsHidden, AppAction::togglePins);
    case Kind::hidePins:
    case Kind::showPins:
      if (services.setPinsHidden) services.setPinsHidden(action.kind == Kind::hidePins);
      else notAvailable(title(AppAction::togglePins));
      return;
    case Kind::editLastCapture: return editLastCapture();
    case Kind::toggleDesktopIcons: return setDesktopIconsHidden(!settings.hideDesktopIcons(), settings);
    case Kind::hideDesktopIcons: return setDesktopIconsHidden(true, settings);
    case Kind::showDesktopIcons: return setDesktopIconsHidden(false, settings);
    case Kind::openClipboard: return call(services.openClipboard, AppAction::openClipboard);
  }
}

const std::vector<URLExample>& urlExamples() {
  static const std::vector<URLExample> examples = {
      {QStringLiteral("pictavo://capture?mode=area&then=copy"), shellText("Capture an area, then copy")},
      {QStringLiteral("pictavo://capture?mode=window&then=save"), shellText("Capture a window, then save")},
      {QStringLiteral("pictavo://ocr"), shellText("Select an area and copy its text")},
  };
  return examples;
}

void setClockForTesting(SteadyNow now) {
  clock() = now ? std::move(now) : SteadyNow([] { return std::chrono::steady_clock::now(); });
}

}  // namespace pictavo::AppActions
