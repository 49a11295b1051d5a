#pragma once

#include "annotate/spoken_label_canvas.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "platform/notifications/notification_center.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class AppSettings;
class OBButton;
class SpokenLabelSession;
class SymbolButton;

// The fixed geometry of a listening capsule (overlay points, y up).
namespace SpokenLabelControls {
inline constexpr QSizeF capsuleSize{104, 30};
inline constexpr int barCount = 5;
inline constexpr double wavePeriod = 1.2;  // seconds
QRectF cancelRect(const QRectF& r);
QRectF stopRect(const QRectF& r);
double barHeight(int index, double level, const QRectF& r);
double normalizedLevel(double level);
QRectF transcribingRect(const QRectF& r);
// The transcribing glow of bar `index` at `time`: its height and how far it blends toward the accent.
std::pair<double, double> barShape(int index, bool reduced, double time);
}  // namespace SpokenLabelControls

// A listening capsule: five level bars with cancel and done, or a narrow glow while the words are added.
class SpokenLabelCapsuleView : public QWidget {
 public:
  // What one bar shows now: its height in points and how far it blends toward the accent.
  struct Bar {
    double height = 3;
    double blend = 0;
  };
  // Under these keys in the animation registry: the glow repeats while transcribing; a level change eases the
  // bars to their new heights.
  static const QString glowKey;
  static const QString barsKey;

  explicit SpokenLabelCapsuleView(QWidget* parent);
  std::function<void()> onCancel;
  std::function<void()> onStop;
  // `frame` in the parent's own coordinates.
  void update(const QRect& frame, bool transcribing);
  void setLevel(double normalized);
  double level() const { return level_; }
  bool isTranscribing() const { return transcribing_; }
  std::array<Bar, SpokenLabelControls::barCount> bars() const;
  SymbolButton* cancelButton() const { return cancel_; }
  SymbolButton* stopButton() const { return stop_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRectF reference() const;
  void updateBars(bool animated);
  void startGlow();
  double level_ = 0;
  bool transcribing_ = false;
  // Listening bars: the heights shown, eased from `barsFrom_` toward the level's.
  std::array<double, SpokenLabelControls::barCount> barsFrom_{};
  std::array<double, SpokenLabelControls::barCount> barsShown_{};
  std::optional<double> glowTime_;  // seconds into the glow's period while it runs
  SymbolButton* cancel_;
  SymbolButton* stop_;
};

// Capsules, note pills, the tip and the live preview text over a canvas. Clicks pass through everywhere but
// on capsules and the tip.
class SpokenLabelOverlayView : public QWidget {
 public:
  struct Capsule {
    SpokenLabelSession* session = nullptr;
    QRectF frame;  // overlay points, y up
    bool transcribing = false;
    double level = 0;  // raw
  };
  struct Pill {
    QString text;
    QRectF frame;
    bool operator==(const Pill&) const = default;
  };
  struct Content {
    QTransform transform;  // canvas to overlay points
    std::vector<AnnotationItem> previews;  // canvas coordinates
    std::vector<Capsule> capsules;
    std::vector<Pill> pills;
    std::optional<QRectF> tip;
  };

  // Over `host`; the controller keeps its frame.
  explicit SpokenLabelOverlayView(QWidget* host);
  ~SpokenLabelOverlayView() override;

  std::function<void(SpokenLabelSession*)> onCancel;
  std::function<void(SpokenLabelSession*)> onStop;
  std::function<void()> onTurnOn;
  std::function<void()> onDismissTip;

  void apply(const Content& content);
  void setLevel(double level, SpokenLabelSession* session);
  // A global point on a capsule, its buttons or the tip.
  bool hitsControl(const QPoint& globalPoint) const;
  // Overlay points (y up) to the widget's own and back.
  QRectF widgetRect(const QRectF& overlayRect) const;

  static QSizeF pillSize(const QString& text);
  static QSizeF tipSize();
  SpokenLabelCapsuleView* capsule(SpokenLabelSession* session) const;
  const std::vector<QPointer<QWidget>>& pillViews() const { return pills_; }
  QWidget* tipView() const { return tip_; }
  // What was applied last.
  const Content& content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Content content_;
  // Siblings on the canvas: the canvas may delete them first when it goes.
  std::map<SpokenLabelSession*, QPointer<SpokenLabelCapsuleView>> capsules_;
  std::vector<QPointer<QWidget>> pills_;
  QPointer<QWidget> tip_;
};

// The on/off button of "Speak After Each Shape" for a tool strip, with a dot when the microphone is missing.
class SpokenLabelToggle : public QWidget {
 public:
  explicit SpokenLabelToggle(std::function<void()> action, QWidget* parent = nullptr);
  void setAvailability(SpokenLabelAvailability availability);
  const std::optional<SpokenLabelAvailability>& availability() const { return availability_; }
  SymbolButton* button() const { return button_; }
  QWidget* dot() const { return dot_; }

 private:
  SymbolButton* button_;
  QWidget* dot_;
  std::optional<SpokenLabelAvailability> availability_;
};

// The settings window's switch for "Speak After Each Shape": follows the setting, and turning it on asks for
// the microphone when that is still undecided.
class SpokenLabelSettingsSwitch : public SwitchControl {
 public:
  explicit SpokenLabelSettingsSwitch(AppSettings& settings, QWidget* parent = nullptr);
  ~SpokenLabelSettingsSwitch() override;

 private:
  void switched(bool on);
  AppSettings& settings_;
  NotificationCenter::Observation observer_;
};

}  // namespace pictavo
