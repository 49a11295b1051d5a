#pragma once

#include "annotate/spoken_label_canvas.h"
#include "platform/notifications/notification_center.h"
#include "voice/spoken_label_placement.h"
#include "voice/spoken_label_session.h"
#include "voice/spoken_label_views.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace pictavo {

class AppSettings;

// "Speak After Each Shape" for one canvas: listens after each qualifying shape, shows the capsule, notes and
// the one-time tip, adds what was heard as a label beside the shape, and holds exports back while a label is
// being transcribed. Main thread.
class SpokenLabelController final : public QObject, public SpokenLabelControl {
 public:
  static constexpr std::chrono::milliseconds exportWait{3000};

  SpokenLabelController(SpokenLabelCanvas& canvas, AppSettings& settings, SpokenLabelServices services);
  ~SpokenLabelController() override;

  // The application's services: the microphone status and request are filled at start-up.
  static SpokenLabelServices& liveServices();
  static SpokenLabelControllerFactory factory();
  // Gets on-device speech ready for the shapes to come, as a new controller does, without making one.
  static void prepareAhead(const AppSettings& settings, const SpokenLabelServices& services);
  // "Microphone access needed", unless listing the sources again finds a microphone.
  static void showMicrophoneAlert(AppSettings& settings, const SpokenLabelServices& services = liveServices());
  // The settings switch turned the feature on.
  static void settingTurnedOn(AppSettings& settings);

  SpokenLabelAvailability availability() const override;
  void setOnAvailabilityChange(std::function<void(SpokenLabelAvailability)> handler) override;
  void toggle() override;
  bool waitForLabels(std::function<void()> then) override;
  void close() override;
  QWidget* toggleButton() override;

  void turnOn();
  void dismissTip();
  const std::vector<std::shared_ptr<SpokenLabelSession>>& sessions() const { return sessions_; }
  SpokenLabelOverlayView* overlay() const { return overlay_; }
  bool hasTip() const { return tip_.has_value(); }
  bool isResting() const { return resting_; }

  // For the canvas and tests: what the event monitors do.
  void shapeFinished(const AnnotationItem& item);
  bool handleEscape();
  void handlePress(const QPoint& globalPoint);
  void refreshOverlay();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Note {
    QString text;
    SpokenLabelPlacement::Anchor anchor;
    QDateTime until;
  };
  struct Tip {
    QUuid shapeID;
    SpokenLabelPlacement::Anchor anchor;
    std::optional<QRectF> stroke;
    QDateTime until;
  };

  static void showMicrophoneNotice(AppSettings& settings);
  bool speechUsable() const;
  void availabilityChanged();
  void startSession(const QUuid& shapeID);
  void sessionEnded(SpokenLabelSession* session, const SpokenLabelSession::Outcome& outcome);
  std::optional<AnnotationItem> labelFor(const AnnotationItem& shape, const QString& text) const;
  void sayPause(const SpokenLabelPlacement::Anchor& anchor);
  void sayUnusable(const SpokenLabelPlacement::Anchor& anchor);
  // The button shows that shapes cannot listen, until they can again.
  void markUnusable();
  // Setting on, no microphone: the shape says so, once per canvas.
  void sayNoMicrophone(const SpokenLabelPlacement::Anchor& anchor);
  // The voice service is set but rests after a refusal.
  bool relayPaused() const;
  QString whyUnusable() const;
  void addNote(const QString& text, const SpokenLabelPlacement::Anchor& anchor);
  void showTip(const AnnotationItem& item, const SpokenLabelPlacement::Anchor& anchor);
  void flushExports();
  bool takesGuide();
  void ensureMonitor();
  void dropMonitorIfIdle();
  std::optional<AnnotationItem> shape(const QUuid& id) const;

  SpokenLabelCanvas* canvas_;
  AppSettings& settings_;
  SpokenLabelServices services_;
  std::vector<std::shared_ptr<SpokenLabelSession>> sessions_;
  std::optional<Note> note_;
  int noteGeneration_ = 0;
  QString saidUnavailable_;  // the last "can't listen" note, said once per canvas and reason
  bool saidNoMicrophone_ = false;
  // A shape could not listen for want of a recogniser; the button shows it until one is usable.
  bool unusable_ = false;
  // A propagated event reaches the filter once per receiver; the last one seen, to act on each event once.
  std::tuple<const QEvent*, int, quint64> lastEvent_{};
  std::optional<Tip> tip_;
  bool guides_ = false;
  int restGeneration_ = 0;
  bool resting_ = false;
  bool monitoring_ = false;
  std::optional<QDateTime> saidPause_;
  std::vector<NotificationCenter::Observation> observers_;
  QPointer<SpokenLabelOverlayView> overlay_;
  // Watches the canvas and its scroll view for as long as the overlay lives.
  QPointer<QObject> overlayObservers_;
  std::vector<std::function<void()>> pendingExports_;
  bool closed_ = false;
  int exportGeneration_ = 0;
  bool exportBypass_ = false;
  std::function<void(SpokenLabelAvailability)> onAvailabilityChange_;
  QPointer<SpokenLabelToggle> toggle_;
  std::shared_ptr<SpokenLabelController*> self_;
};

}  // namespace pictavo
