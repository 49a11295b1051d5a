#pragma once

// The phone window's views: the bar with the phone picker and the capture buttons, the dark stage with the
// phone in its frame and the recording ring, the empty and failure messages, the settings panel, the card of
// the last screenshot and, in compact mode, the controls that show on hover. Built in code; every control
// has an identifier beginning "phone.".

#include "phone/phone_source.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QStackedWidget;

namespace pictavo {

class AppSettings;
class RecPillButton;
class PhoneDevicePicker;
class PhoneStageView;
class PhoneSettingsPanel;
class PhoneThumbnailCard;
class PhoneCompactControls;

class PhoneWindowView final : public QWidget {
 public:
  struct Actions {
    std::function<void()> screenshot;
    std::function<void()> record;
    std::function<void()> pause;
    std::function<void()> retry;
    std::function<void(const QString& id)> choose;
    std::function<void()> androidHelp;
    std::function<void()> toggleCompact;
    std::function<void()> toggleKeepOnTop;
    std::function<void()> settingsChanged;
    std::function<void()> editScreenshot;
    std::function<void()> copyScreenshot;
    std::function<void()> moved;
    std::function<void()> closed;
  };
  struct Controls {
    bool live = false;
    bool busy = false;  // a recording is starting or being stored
    bool recording = false;
    bool paused = false;
    bool canPause = false;
    double elapsed = 0;
  };

  explicit PhoneWindowView(AppSettings& settings);

  Actions actions;

  // The phones the device menu lists when it opens, and the one it checks.
  void setDevices(const std::vector<PhoneDevice>& devices, std::optional<QString> shownId);
  // The picker: the chosen phone (none: "No device") and whether it is live.
  void showDevice(const std::optional<PhoneDevice>& device, bool live);
  // Opens the device menu under the picker.
  void showDeviceMenu();
  QMenu* deviceMenu() const { return deviceMenu_; }
  void showMessage(const QString& title, const QString& message, std::optional<QString> action, bool adbHelp);
  void showStage(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame);
  void setControls(const Controls& controls);
  // The card of the last screenshot, for 5 s.
  void showThumbnail(const QImage& card);
  void setCompact(bool compact, const QString& deviceName, bool keepOnTop);
  bool isCompact() const { return compact_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // In compact mode a press anywhere but on a button moves the window, or resizes it from a corner, and a
  // double click goes back to the full window. Presses on the phone and the controls' bare parts reach here.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void layOutOverlays();

  AppSettings& settings_;
  QWidget* bar_;
  PhoneDevicePicker* picker_;
  QMenu* deviceMenu_;
  std::vector<PhoneDevice> devices_;
  std::optional<QString> shownId_;
  RecPillButton* settingsButton_;
  RecPillButton* compactButton_;
  RecPillButton* screenshot_;
  RecPillButton* record_;
  RecPillButton* pause_;
  QLabel* timer_;
  QStackedWidget* pages_;
  QLabel* title_;
  QLabel* body_;
  RecPillButton* action_;
  QLabel* adbHelp_;
  PhoneStageView* stage_;
  PhoneSettingsPanel* panel_;
  PhoneThumbnailCard* card_;
  PhoneCompactControls* compactControls_;
  QTimer cardTimer_;
  bool compact_ = false;
  // A drag in compact mode: where it began, the frame then, and the corner held, if any.
  std::optional<QPointF> dragStart_;
  QRect dragFrame_;
  std::optional<int> dragCorner_;
};

}  // namespace pictavo
