#pragma once

// A user on sway mixing captures with ordinary use, shared by the end-to-end test and the benchmark: History,
// Settings and editors opening and closing, area overlays closed with Escape after a drag or given Return twice,
// a capture's card sliding into the quick overlay, Capture Text through the overlay and the window it opens, the
// assistant's screenshot while an overlay stands, notices.
// Each step does one such thing and then captures as the user would next; what the user met is counted.

#include "app/built_application.h"
#include "app/shortcut_command.h"
#include "app/test_pictures.h"
#include "app/tk_window.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/virtual_pointer.h"
#include "recording/session/recording_settings.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRect>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace pictavo::testsupport {

// What one capture of the mix gave the user.
struct MixCapture {
  enum class Outcome { taken, refused, failed };
  Outcome outcome = Outcome::failed;
  std::string what;    // the use before it and the capture
  std::string detail;  // why it failed, or what the picture held
  double ms = 0;
};

class SwayMix {
 public:
  // The refusal every kind of capture names when our windows kept showing.
  static constexpr const char* kRefusedCard = "Couldn't capture this screen";
  static constexpr const char* kRefusedAnswer = "couldn't be captured without Pictavo's own windows";
  static constexpr int kCycle = 13;

  // `desktop`: the screen as it stands without any window of ours; `words`: where another program shows `word`
  // large enough to read.
  SwayMix(RunningApplication& running, testing::VirtualPointer& pointer, QImage desktop, QRect words, QString word)
      : running_(running), pointer_(pointer), desktop_(std::move(desktop)), words_(words), word_(std::move(word)) {}

  // Sway binds the keys of the overlay's captures to the commands the application shows for them.
  bool bindKeys() {
    for (const AppAction action : {AppAction::captureArea, AppAction::captureFullscreen, AppAction::captureText}) {
      const std::optional<QString> line = ShortcutCommand::bindsym(*defaultShortcut(action), action, builtApplication());
      if (!line || !runTool(QStringLiteral("swaymsg"), {*line}).ok) return false;
      keys_[int(action)] = line->section(u' ', 1, 1);
    }
    return true;
  }

  // The `n`th step of the cycle: one use, then the capture that follows it.
  MixCapture step(int n) {
    switch (n % kCycle) {
      case 0: return use("History opening", {QStringLiteral("open"), QStringLiteral("history")}, [&] { return screenshot(); }, "History");
      case 1: return use("Settings opening", {QStringLiteral("open"), QStringLiteral("settings")}, [&] { return area(1); }, "Settings");
      case 2: {
        const QString id = newestCapture();
        return use("an editor opening", {QStringLiteral("edit"), QStringLiteral("--capture"), id}, [&] { return screenshot(); }, "an editor");
      }
      case 3: return after("an overlay closed with Escape after a drag", [&] { return escapedArea(); }, [&] { return screenshot(); });
      case 4: return after("the windows closing", [&] { return closeOurWindows(); }, [&] { return area(2); });
      // Sway drawn without a GPU shares no screen, so no recording's card: a capture's card slides in instead.
      case 5: return after("the windows standing", [] { return std::string(); }, [&] { return fullScreen(); });
      case 6: return after("its card sliding into the quick overlay", [] { return std::string(); }, [&] { return screenshot(); });
      case 7: return after("the cards standing", [] { return std::string(); }, [&] { return text(); });
      case 8: return use("a notice", {QStringLiteral("--shortcut"), QStringLiteral("recordSteps")}, [&] { return fullScreen(); }, nullptr, true);
      case 9: return use("History opening", {QStringLiteral("open"), QStringLiteral("history")}, [&] { return text(); }, "History");
      case 10: return use("Settings opening", {QStringLiteral("open"), QStringLiteral("settings")}, [&] { return area(2); }, "Settings");
      case 11: return after("the windows closing", [&] { return closeOurWindows(); }, [&] { return screenshot(); });
      default: return screenshotOverOverlay();
    }
  }

  // One capture of each kind with nothing else going on: whether anything was left stuck.
  std::vector<MixCapture> everyKindOnce() {
    std::vector<MixCapture> done;
    for (auto capture : {&SwayMix::screenshotNothing, &SwayMix::areaNothing, &SwayMix::fullScreenNothing, &SwayMix::textNothing})
      done.push_back((this->*capture)());
    return done;
  }

  const std::string& lastUse() const { return lastUse_; }

 private:
  using Capture = std::function<MixCapture()>;

  // `arguments` given to the application as a user types them, opening the window `opens` names, then `capture`.
  MixCapture use(const char* what, const QStringList& arguments, const Capture& capture, const char* opens,
                 bool launch = false) {
    if (opens) opened_.insert(opens);
    return after(what, [&] {
      const ToolRun run = launch ? runTool(builtApplication(), arguments)
                                 : runTool(builtApplication(), QStringList{QStringLiteral("--cli")} + arguments);
      return run.ok ? std::string() : "`" + arguments.join(u' ').toStdString() + "` failed: " + run.output.toStdString();
    }, capture);
  }

  MixCapture after(const char* what, const std::function<std::string()>& before, const Capture& capture) {
    lastUse_ = what;
    const std::string fault = before();
    MixCapture done = capture();
    done.what = std::string(what) + ", then " + done.what;
    if (!fault.empty()) done.detail = fault + "; " + done.detail;
    return done;
  }

  // The assistant's screenshot through the command line, compared with the desktop without us.
  MixCapture screenshot() {
    MixCapture done{MixCapture::Outcome::failed, "the assistant's screenshot", {}, 0};
    QElapsedTimer timer;
    timer.start();
    const ToolRun run = runTool(builtApplication(), {QStringLiteral("--cli"), QStringLiteral("capture"), QStringLiteral("screen")}, 120'000);
    done.ms = timer.elapsed();
    if (!run.ok) {
      done.outcome = run.output.contains(kRefusedAnswer) ? MixCapture::Outcome::refused : MixCapture::Outcome::failed;
      done.detail = run.output.trimmed().toStdString();
      return done;
    }
    const QImage picture(QString::fromUtf8(run.output.trimmed()));
    done.outcome = MixCapture::Outcome::taken;
    if (const int unlike = testing::unlikePixels(picture, desktop_); unlike > 1500)
      done.detail = "the picture holds " + std::to_string(unlike) + " pixels of something of ours";
    return done;
  }

  // An area through the overlay, dragged over the words and filed with `returns` presses of Return.
  MixCapture area(int returns) {
    MixCapture done{MixCapture::Outcome::failed, returns > 1 ? "an area given Return twice" : "an area", {}, 0};
    const std::size_t filed = filedCount();
    QElapsedTimer timer;
    timer.start();
    if (!overlay(AppAction::captureArea, done)) return done;
    pointer_.drag(words_.left() - 20, words_.top() - 20, words_.right() + 20, words_.bottom() + 20);
    QStringList presses;
    for (int i = 0; i < returns; ++i) presses << QStringLiteral("-k") << QStringLiteral("Return");
    runTool(QStringLiteral("wtype"), presses);
    awaitFiled(filed, done);
    done.ms = timer.elapsed();
    return done;
  }

  // The assistant's screenshot while the area overlay stands: the overlay comes back and files the area.
  MixCapture screenshotOverOverlay() {
    lastUse_ = "the assistant's screenshot over the area overlay";
    MixCapture done{MixCapture::Outcome::failed, lastUse_, {}, 0};
    if (!overlay(AppAction::captureArea, done)) return done;
    MixCapture shot = screenshot();
    shot.what = lastUse_;
    if (shot.outcome != MixCapture::Outcome::taken) return shot;
    const std::size_t filed = filedCount();
    if (!eventually([&] { return overlayShown(); }, std::chrono::seconds(20))) {
      shot.outcome = MixCapture::Outcome::failed;
      shot.detail += "the overlay did not come back; sway shows:" + windowsShown(swayTree());
      return shot;
    }
    pointer_.drag(words_.left() - 20, words_.top() - 20, words_.right() + 20, words_.bottom() + 20);
    runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")});
    if (!eventually([&] { return filedCount() > filed; }, std::chrono::seconds(30))) {
      shot.outcome = MixCapture::Outcome::failed;
      shot.detail += "the overlay came back but filed nothing";
    }
    return shot;
  }

  std::string escapedArea() {
    MixCapture done;
    if (!overlay(AppAction::captureArea, done)) return "the overlay: " + done.detail;
    pointer_.drag(words_.left(), words_.top(), words_.right(), words_.bottom());
    runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Escape")});
    return eventually([&] { return !overlayShown(); }, std::chrono::seconds(20)) ? std::string() : "Escape left the overlay";
  }

  // The full screen through sway's key, filed.
  MixCapture fullScreen() {
    MixCapture done{MixCapture::Outcome::failed, "the full screen key", {}, 0};
    const std::size_t filed = filedCount();
    clearRefusedCards();
    QElapsedTimer timer;
    timer.start();
    runTool(QStringLiteral("wtype"), wtypePresses(keys_[int(AppAction::captureFullscreen)]));
    awaitFiled(filed, done);
    done.ms = timer.elapsed();
    return done;
  }

  // Capture Text through its overlay, dragged over the words: the window of the recognized text opens.
  MixCapture text() {
    MixCapture done{MixCapture::Outcome::failed, "Capture Text", {}, 0};
    // The last one closed first, once it stands, so the one that comes is this capture's.
    if (opened_.erase(kRecognizedText)) {
      if (!eventually([&] { return recognizedTextShown(); }, std::chrono::seconds(30)))
        done.detail = "the last recognized text never stood again; ";
      runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Recognized Text\"] kill")});
      if (!eventually([&] { return !recognizedTextShown(); }, std::chrono::seconds(30))) {
        done.detail += "the last recognized text did not close; sway shows:" + windowsShown(swayTree());
        return done;
      }
    }
    QElapsedTimer timer;
    timer.start();
    if (!overlay(AppAction::captureText, done)) return done;
    pointer_.drag(words_.left() - 20, words_.top() - 20, words_.right() + 20, words_.bottom() + 20);
    if (!eventually([&] { return recognizedTextShown() || refusedCardShown(); }, std::chrono::seconds(60)))
      done.detail += "no recognized text came; sway shows:" + windowsShown(swayTree());
    else if (recognizedTextShown()) {
      done.outcome = MixCapture::Outcome::taken;
      opened_.insert(kRecognizedText);
    } else {
      refusedBy(done);
    }
    done.ms = timer.elapsed();
    return done;
  }

  bool recognizedTextShown() { return hasWindow(swayTree(), [](const nlohmann::json& n) { return titled(n, "Recognized Text"); }); }

  MixCapture screenshotNothing() { closeOurWindows(); return screenshot(); }
  MixCapture areaNothing() { closeOurWindows(); return area(1); }
  MixCapture fullScreenNothing() { closeOurWindows(); return fullScreen(); }
  MixCapture textNothing() { closeOurWindows(); return text(); }

  // Presses the action's key and waits for its overlay to paint the frozen desktop; false with `done` saying
  // why it did not.
  bool overlay(AppAction action, MixCapture& done) {
    clearRefusedCards();
    const std::size_t painted = paintedOverlays();
    runTool(QStringLiteral("wtype"), wtypePresses(keys_[int(action)]));
    if (!eventually([&] { return paintedOverlays() > painted || refusedCardShown(); }, std::chrono::seconds(30))) {
      done.detail = "no overlay came; sway shows:" + windowsShown(swayTree());
      return false;
    }
    if (paintedOverlays() > painted && overlayShown()) return true;
    if (refusedCardShown()) {
      refusedBy(done);
      return false;
    }
    // Painted and gone again before sway listed it: it stands once sway lists it.
    if (eventually([&] { return overlayShown(); }, std::chrono::seconds(10))) return true;
    done.detail = "the overlay painted but never stood on the screen; sway shows:" + windowsShown(swayTree());
    return false;
  }

  // Waits for a capture filed after the `filed` there were, or the refusal's card.
  void awaitFiled(std::size_t filed, MixCapture& done) {
    if (!eventually([&] { return filedCount() > filed || refusedCardShown(); }, std::chrono::seconds(30)))
      done.detail = "nothing was filed";
    else if (filedCount() > filed)
      done.outcome = MixCapture::Outcome::taken;
    else
      refusedBy(done);
  }

  void refusedBy(MixCapture& done) {
    done.outcome = MixCapture::Outcome::refused;
    done.detail = std::string("\"") + kRefusedCard + "\"";
  }

  std::size_t paintedOverlays() {
    const std::string said = running_.output();
    std::size_t count = 0;
    for (std::size_t at = said.find("draw.frozen"); at != std::string::npos; at = said.find("draw.frozen", at + 1)) ++count;
    return count;
  }

  // Our History, Settings and editors closed as sway's kill binding closes them, once each the mix opened stands
  // (a capture sets them aside and shows them again after; a kill sent meanwhile misses them); empty once none
  // is left.
  std::string closeOurWindows() {
    std::vector<std::string> standing;
    std::string fault;
    if (!eventually([&] { return (standing = ourTiled(swayTree())).size() >= opened_.size(); }, std::chrono::seconds(30))) {
      fault = "not all of";
      for (const std::string& kind : opened_) fault += " " + kind + ",";
      fault += " came to stand; sway tiled:" + joined(standing) + "\n";
    }
    opened_.clear();
    runTool(QStringLiteral("swaymsg"), {QStringLiteral("[class=\"Pictavo\" window_type=\"normal\"] kill")});
    std::vector<std::string> left;
    if (eventually([&] { return (left = ourTiled(swayTree())).empty(); }, std::chrono::seconds(30))) return fault;
    return fault + "our windows did not close; at the kill sway tiled:" + joined(standing) + "\n and still tiles:" + joined(left);
  }

  void clearRefusedCards() {
    runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^") + QString::fromLatin1(kRefusedCard) + QStringLiteral("\"] kill")});
  }

  bool refusedCardShown() { return hasWindow(swayTree(), [](const nlohmann::json& n) { return titled(n, kRefusedCard); }); }

  // The overlay stands as the user sees it: the desktop without us, dimmed, at points in each quarter clear of
  // the words, the cards' corner and the bars; the loupe beside the arrow may cover one.
  bool overlayShown() {
    const QImage now = waylandScreen();
    if (now.size() != desktop_.size()) return false;
    const int w = desktop_.width(), h = desktop_.height();
    int dimmed = 0;
    for (const QPoint probe : {QPoint(w / 4, h / 4), QPoint(w * 9 / 16, h * 3 / 8), QPoint(w / 4, h * 7 / 8),
                               QPoint(w * 9 / 16, h * 5 / 8)}) {
      const QRgb shown = now.pixel(probe), under = desktop_.pixel(probe);
      const auto strongest = [](QRgb c) { return qRed(c) >= qGreen(c) && qRed(c) >= qBlue(c) ? 0 : qGreen(c) >= qBlue(c) ? 1 : 2; };
      dimmed += qGray(shown) + 15 < qGray(under) && strongest(shown) == strongest(under);
    }
    return dimmed >= 3;
  }

  // The windows sway shows, for a failure's message.
  static std::string windowsShown(const nlohmann::json& node) {
    std::string said;
    if (node.contains("pid")) {
      const nlohmann::json& r = node.value("rect", nlohmann::json::object());
      said = "\n  \"" + (node.value("name", nlohmann::json()).is_string() ? node["name"].get<std::string>() : "") + "\" " +
             node.value("type", std::string()) + " " + std::to_string(r.value("x", 0)) + "," +
             std::to_string(r.value("y", 0)) + " " + std::to_string(r.value("width", 0)) + "x" +
             std::to_string(r.value("height", 0)) + (node.value("fullscreen_mode", 0) ? " full screen" : "") +
             (node.value("visible", true) ? "" : " hidden");
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
      if (!node.contains(children)) continue;
      for (const nlohmann::json& child : node[children]) said += windowsShown(child);
    }
    return said;
  }

  static bool titled(const nlohmann::json& node, const char* prefix) {
    return node.value("name", nlohmann::json()).is_string() && node["name"].get<std::string>().rfind(prefix, 0) == 0;
  }

  static bool hasWindow(const nlohmann::json& node, const std::function<bool(const nlohmann::json&)>& wanted) {
    if (node.contains("pid") && wanted(node)) return true;
    for (const char* children : {"nodes", "floating_nodes"}) {
      if (!node.contains(children)) continue;
      for (const nlohmann::json& child : node[children])
        if (hasWindow(child, wanted)) return true;
    }
    return false;
  }

  // Tiled windows of ours (History, Settings, editors, the guide), each as windowsShown says it.
  static std::vector<std::string> ourTiled(const nlohmann::json& node) {
    if (node.value("type", std::string()) == "con" && node.contains("pid") &&
        node.value("window_properties", nlohmann::json::object()).value("class", std::string()) == "Pictavo")
      return {windowsShown(node)};
    std::vector<std::string> said;
    if (node.contains("nodes"))
      for (const nlohmann::json& child : node["nodes"])
        for (std::string& one : ourTiled(child)) said.push_back(std::move(one));
    return said;
  }

  static std::string joined(const std::vector<std::string>& said) {
    std::string all;
    for (const std::string& one : said) all += one;
    return all;
  }

  static nlohmann::json swayTree() {
    const ToolRun run = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return run.ok ? nlohmann::json::parse(run.output.toStdString(), nullptr, false) : nlohmann::json::object();
  }

  static std::size_t filedCount() { return filesNamed(AppPaths::applicationSupport() / "Captures", "image.png").size(); }

  static QString newestCapture() {
    const ToolRun listed = runTool(builtApplication(), {QStringLiteral("--cli"), QStringLiteral("history"), QStringLiteral("--json")});
    const nlohmann::json history = nlohmann::json::parse(listed.output.toStdString(), nullptr, false);
    const nlohmann::json entries = history.is_array() ? history : history.value("captures", nlohmann::json::array());
    return entries.empty() ? QString() : QString::fromStdString(entries.front().value("id", std::string()));
  }

  RunningApplication& running_;
  testing::VirtualPointer& pointer_;
  QImage desktop_;
  QRect words_;
  QString word_;
  std::map<int, QString> keys_;
  std::string lastUse_;
  static constexpr const char* kRecognizedText = "the recognized text";
  std::set<std::string> opened_;  // the windows of ours the mix opened since it last closed them
};

// The desktop the mix runs on: the settings its user has, another program's words floating where none of our
// cards stand, a pointer, and the application started as a user starts it with its keys bound by sway and the
// launch's notice closed. Settings and filed captures are the caller's to keep and remove.
class SwayMixDesk {
 public:
  // Empty once the mix can run; else why not.
  std::string start() {
    AppSettings& settings = AppSettings::shared();
    settings.setCopyAfterCapture(false);
    CompressionSettings::setCompressImages(settings, false);
    settings.setAllowMCP(true);
    settings.setAllowMCPRecording(true);
    settings.setShowQuickOverlay(true);
    settings.setRecordingShowsQuickOverlay(true);
    settings.setRecordingSavesToFolder(false);
    RecordingOptions options;
    options.countdown = 0;
    options.recordsSystemAudio = false;
    options.microphoneID.reset();
    options.showsCamera = false;
    RecordingSettings::setRecordingOptions(settings, options);
    forgetShownShortcutNotice(settings.defaults());

    const QImage wallpaper = waylandWallpaper();
    if (wallpaper.isNull()) return "the desktop names no wallpaper";
    const QRect words(120, 300, 460, 120);
    if (!other_.start(QStringLiteral("Words"),
                      "wm title . Words\nlabel .l -text HARBOUR -font {Helvetica 54 bold} -bg white -fg black\n"
                      "pack .l -fill both -expand 1\n", false))
      return other_.error;
    if (!runTool(QStringLiteral("swaymsg"),
                 {QStringLiteral("[title=\"^Words$\"] floating enable, resize set %1 %2, move absolute position %3 %4")
                      .arg(words.width()).arg(words.height()).arg(words.x()).arg(words.y())}).ok)
      return "sway did not place the words";
    std::string error;
    pointer_ = testing::VirtualPointer::attach(wallpaper.width(), wallpaper.height(), &error);
    if (!pointer_) return error;
    if (!pointer_->moveTo(wallpaper.width() / 2 + 200, wallpaper.height() - 60)) return "the pointer did not move";
    QImage desktop, last;
    if (!eventually([&] {
          desktop = waylandScreen();
          const bool still = !desktop.isNull() && desktop == last && desktop != wallpaper;
          last = desktop;
          return still;
        }, std::chrono::seconds(20)))
      return "the desktop with the words never settled";

    if (!running_.start({})) return "the application did not start: " + running_.output();
    mix_ = std::make_unique<SwayMix>(running_, *pointer_, desktop, words, QStringLiteral("HARBOUR"));
    if (!mix_->bindKeys()) return "sway did not bind the capture keys";
    if (!closeShortcutNotice()) return "the launch's shortcut notice never came: " + running_.output();
    return {};
  }

  SwayMix& mix() { return *mix_; }
  RunningApplication& running() { return running_; }

 private:
  TkWindow other_;
  std::unique_ptr<testing::VirtualPointer> pointer_;
  RunningApplication running_;
  std::unique_ptr<SwayMix> mix_;
};

}  // namespace pictavo::testsupport
