#pragma once

// The phone window: a top bar with the phone picker, a status line, the recording timer and the compact and
// settings buttons; the stage with the phone, or how to connect one, or what went wrong; a bottom bar with
// Screenshot, Record and Pause. In compact mode only the phone shows, with controls over it under the pointer.
// Built in code; every control has an identifier beginning "phone.".

#include "phone/phone_source.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace pictavo {

class AppSettings;
class PhoneBarButton;
class PhoneCompactButton;
class PhoneCompactControls;
class PhoneDevicePicker;
class PhoneEmptyView;
class PhoneFailureView;
class PhoneSettingsPanel;
class PhoneStageView;
class PhoneThumbnailCard;
class PhoneTimerChip;
class SymbolButton;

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
  enum class Page { empty, failed, connecting, live };
  struct Controls {
    bool live = false;
    bool busy = false;  // a recording is starting or being stored
    bool recording = false;
    bool paused = false;
    bool canPause = false;
    double elapsed = 0;
    bool keepOnTop = true;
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
  // What the stage shows, and the line under the picker.
  void showPage(Page page, const QString& subtitle, const std::optional<PhoneError>& error);
  // The live picture, the phone's kind and its frame (none: drawn without one).
  void showStage(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame);
  void setControls(const Controls& controls);
  // The recording clocks of both modes.
  void setElapsed(double seconds);
  // The card of the last screenshot, for 5 s (longer while the pointer is on it); never in compact mode.
  void showThumbnail(const QImage& card);
  void flash();
  void setCompact(bool compact, bool keepOnTop);
  bool isCompact() const { return compact_; }
  // Where the phone picture is on the screen, in global coordinates; none while no phone is shown.
  std::optional<QRect> phoneOnScreen() const;
  // The compact controls show when the pointer is already on the window (after a switch).
  void refreshHover();
  bool settingsShown() const;
  void hideSettings();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // In compact mode a press anywhere but on a button moves the window, or resizes it from a corner, and a
  // double click goes back to the full window. Presses on the phone and the controls' bare parts reach here.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void layoutControls();
  void layoutStage();
  void hideThumbnailLater();

  AppSettings& settings_;
  PhoneDevicePicker* picker_;
  QMenu* deviceMenu_;
  std::vector<PhoneDevice> devices_;
  std::optional<QString> shownId_;
  QLabel* subtitle_;
  PhoneTimerChip* timer_;
  SymbolButton* settingsButton_;
  PhoneCompactButton* compactButton_;
  PhoneBarButton* screenshot_;
  PhoneBarButton* record_;
  PhoneBarButton* pause_;
  PhoneStageView* stage_;
  PhoneEmptyView* emptyView_;
  PhoneFailureView* failureView_;
  PhoneSettingsPanel* panel_;
  PhoneThumbnailCard* card_;
  PhoneCompactControls* compactControls_;
  QTimer cardTimer_;
  Page page_ = Page::empty;
  bool compact_ = false;
  // A drag in compact mode: where it began, the frame then, and the corner held, if any.
  std::optional<QPointF> dragStart_;
  QRect dragFrame_;
  std::optional<int> dragCorner_;
};

}  // namespace pictavo
