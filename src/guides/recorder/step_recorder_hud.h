#pragma once

#include "foundation/widgets/timing/main_timers.h"

#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScreen;
class QWidget;

namespace pictavo {

class HUDPanel;
class Label;
class RecPillButton;
class RecPulseDot;
class SymbolButton;
class TutorialThumbView;

// What the user sees while steps are recorded: a capsule at the top of the screen with the state, the time,
// the step count and Pause, Stop & Edit and Discard, and below it a short-lived card confirming each step.
// It only shows state and forwards the buttons. Main thread; geometry in Qt's global points (y down).
class StepRecorderHUD {
 public:
  static constexpr int capsuleHeight = 44;
  // The see-through room around the capsule's body that its drop shadow falls in: wide at the sides and below,
  // where the shadow spreads and drops; above, only the gap the placement leaves to the top of the screen.
  static constexpr QMargins capsuleShadowMargins{29, 14, 29, 39};
  static constexpr int cardHeight = 68;
  static constexpr double stepCardSeconds = 2.6;
  static constexpr double hintSeconds = 4;

  StepRecorderHUD();
  ~StepRecorderHUD();
  StepRecorderHUD(const StepRecorderHUD&) = delete;
  StepRecorderHUD& operator=(const StepRecorderHUD&) = delete;

  std::function<void()> onPause;
  std::function<void()> onFinish;
  std::function<void()> onDiscard;

  // Brings the capsule onto the screen under the pointer.
  void show();
  void hide();
  void update(int steps, bool paused, int pending, bool finishing, bool full, double elapsed);
  // The card of a step just recorded, numbered from 1.
  void showStep(int number, const QString& title, const std::optional<QString>& appName, const QImage& image);
  void showHint(bool continuing);
  // A click ripple (below) that goes at the latest with the HUD.
  void showRipple(const QColor& color, int number, bool rightClick, QPointF at);

  HUDPanel* capsule() const { return capsule_; }
  // Where the capsule's visible body lies, in global points: what placement and the card go by.
  QRect capsuleBody() const;
  HUDPanel* card() const { return card_; }
  RecPulseDot* dot() const { return dot_; }
  QString statusText() const;
  QString timerText() const;
  QString countText() const { return countPlain_; }
  // The digits drawn bold and monospaced in the count, empty when the text holds none.
  QString countDigits() const { return countDigits_; }
  QString cardTitleText() const;
  QString cardDetailText() const;
  RecPillButton* pauseButton() const { return pauseButton_; }
  RecPillButton* finishButton() const { return finishButton_; }
  SymbolButton* discardButton() const { return discardButton_; }
  TutorialThumbView* thumbnail() const { return thumbnail_; }
  std::uint64_t cardGeneration() const { return cardGeneration_; }

 private:
  void build();
  void buildCard();
  void fit(HUDPanel* panel, int height);
  void place();
  void shape(HUDPanel* panel);
  void showCard(double seconds);
  void dismissCard();
  void fadeOutCard(double seconds);

  QPointer<HUDPanel> capsule_;
  QPointer<HUDPanel> card_;
  RecPulseDot* dot_ = nullptr;
  Label* status_ = nullptr;
  Label* timer_ = nullptr;
  QLabel* count_ = nullptr;
  RecPillButton* pauseButton_ = nullptr;
  RecPillButton* finishButton_ = nullptr;
  SymbolButton* discardButton_ = nullptr;
  TutorialThumbView* thumbnail_ = nullptr;
  Label* cardTitle_ = nullptr;
  Label* cardDetail_ = nullptr;
  QWidget* cardRow_ = nullptr;
  MainTimers::Handle hideCard_;
  std::uint64_t cardGeneration_ = 0;
  QString capsuleLayoutKey_;
  QString countPlain_;
  QString countDigits_;
  QPointer<QScreen> screen_;
  std::vector<QPointer<QWidget>> ripples_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The feedback at a recorded click: two rings spreading from the pointer, the inner one dashed for a right
// click, and the number the new step will carry. Each lives under a second, apart from the HUD.
namespace ClickRipple {
// `at` in global points. Returns the window (for tests); it closes itself.
QWidget* show(const QColor& color, int number, bool rightClick, QPointF at);
}  // namespace ClickRipple

}  // namespace pictavo
