#pragma once

#include "foundation/actions/capture_mode.h"
#include "guides/step_titles.h"
#include "guides/tutorial_document.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QImage;

namespace pictavo {

namespace display {
class DesktopCoordinates;
class DisplayServer;
}
class HUDPanel;
class StepRecorderHUD;

// One press or release of a mouse button anywhere on the screen, on the main thread.
struct StepMouseEvent {
  bool pressed = true;
  std::uint32_t button = 1;  // 1 left, 3 right
  QPoint pixel;              // the pointer on the root window, in its pixels, when the press or release was read
  bool onOwnWindow = false;  // the press landed on one of the application's windows
  std::uint32_t time = 0;    // milliseconds
  Qt::KeyboardModifiers modifiers;
};

// Turns the user's clicks into the steps of a guide. Main thread; a click's picture is grabbed, cropped and
// encoded on a queue of its own, and every write goes through the guide library's save queue.
class StepRecorder {
 public:
  static constexpr int maxPending = 8;
  static constexpr std::int64_t maxBytes = 268'435'456;

  struct Hooks {
    // Delivers the session's mouse buttons on the main thread while the returned handle lives; null when
    // clicks can't be watched.
    std::function<std::shared_ptr<void>(std::function<void(const StepMouseEvent&)>)> watchClicks;
    std::function<display::DisplayServer*()> display;
    // The screens with their scales (device pixels per point), which step pictures are measured by.
    std::function<display::DesktopCoordinates(display::DisplayServer&)> coordinates;
    // The application's own windows, left out of every picture.
    std::function<std::vector<std::uint32_t>()> ownWindows;
    std::function<bool()> canRecordScreen;
    // Whether step pictures show the pointer (the capture setting "Show cursor").
    std::function<bool()> showsCursor;
    std::function<bool()> isQuitting;
    std::function<std::expected<void, StoreError>(const TutorialDocument&)> saveGuide;
    // Shows a finished guide in its editor, replacing what an open editor holds.
    std::function<void(const TutorialDocument&)> openGuide;
    // Looks up the element under a click (root pixels) in the windows of a process; `done` hears its label
    // and kind on the main thread. False when the accessibility bus can't be asked.
    std::function<bool(QPoint, std::optional<std::uint32_t>,
                       std::function<void(std::optional<QString> label, std::optional<QString> noun)>)>
        describeElement;
    // Shows a guide that could not be written in an editor that will keep trying.
    std::function<void(const TutorialDocument&)> showUnsavedGuide;

    template <class V>
    void forEachHook(V&& visit) {
      visit("watchClicks", watchClicks);
      visit("display", display);
      visit("coordinates", coordinates);
      visit("ownWindows", ownWindows);
      visit("canRecordScreen", canRecordScreen);
      visit("showsCursor", showsCursor);
      visit("isQuitting", isQuitting);
      visit("saveGuide", saveGuide);
      visit("openGuide", openGuide);
      visit("describeElement", describeElement);
      visit("showUnsavedGuide", showUnsavedGuide);
    }
  };

  static StepRecorder& shared();
  StepRecorder();
  ~StepRecorder();

  Hooks hooks;

  void start(const std::optional<TutorialDocument>& continuing = std::nullopt);
  void togglePause();
  void stop();
  // Throws the session's steps away after asking when any would be lost; a continued guide goes back to how
  // it was.
  void discard();
  void prepareForQuit(std::function<void(bool)> reply);

  bool isRecording() const { return bool(monitor_); }
  bool isPaused() const { return paused_; }
  bool isFull() const { return full_; }
  bool isFinishing() const { return finishing_; }
  int pending() const { return pending_; }
  const TutorialDocument& guide() const { return guide_; }
  std::optional<CaptureActivity> activity() const;

  void handleMouseEvent(const StepMouseEvent& event);
  // Made on first use.
  StepRecorderHUD& hud();

 private:
  struct Place;
  void recordClick(const ClickStyle& style, QPoint pixel);
  void storeStep(const QUuid& session, TutorialStep step, std::optional<QByteArray> png, QImage thumbnail);
  void endPendingStep();
  void applyLateTitle(const QUuid& session, const QUuid& id, const QString& first, const QString& title);
  void finish();
  void finishForQuit();
  void markFull();
  void showLimitNotice();
  void showProblem(const QString& title, const QString& message);
  void dismissProblem();
  // Gives the HUD the state and, with `announce`, tells the application's activity too.
  void refresh(bool announce = true);
  void foldRunningSpan();
  double elapsed() const;
  void scheduleSave();
  bool atLimit() const;

  TutorialDocument guide_;
  std::shared_ptr<void> monitor_;
  QUuid session_ = QUuid::createUuid();
  std::int64_t sequence_ = 0;
  int pending_ = 0;
  bool paused_ = false;
  bool full_ = false;
  bool finishing_ = false;
  std::set<std::uint32_t> pressed_;
  // The last press of each button, to tell a double click from two clicks.
  struct Press {
    std::uint32_t time = 0;
    QPoint pixel;
    int count = 0;
    bool onOwnWindow = false;
  };
  std::map<std::uint32_t, Press> presses_;
  QPointer<HUDPanel> problemNotice_;
  std::int64_t totalBytes_ = 0;
  std::optional<TutorialDocument> original_;
  double accumulated_ = 0;
  std::optional<QDateTime> resumedAt_;
  std::optional<TutorialDocument> queuedSave_;
  std::mutex saveLock_;
  std::vector<std::function<void(bool)>> quitReplies_;
  bool quitSaveInFlight_ = false;
  // Titles from the accessibility bus for steps still pending.
  std::map<QUuid, QString> lateTitles_;
  std::unique_ptr<StepRecorderHUD> hud_;
  QTimer ticker_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
