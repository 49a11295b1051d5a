#pragma once

// The phone window's own controls in the dark style of the recording bars: its colours and the device picker
// with the menu it opens.

#include "phone/phone_source.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>
#include <vector>

class QMenu;
class QVariantAnimation;

namespace pictavo {

namespace PhoneStyle {
QColor background();
QColor stageGlow();
QColor barFill();
QColor hairline();
QColor liveDot();
QColor idleDot();
QColor accentFill();
QColor accentText();
QColor stopFill();
QColor recordFill();
QColor recordingFill();
QColor recordingText();
}  // namespace PhoneStyle

// What the phone window's self-drawn buttons share: a hover that cross-fades, a press that shrinks them a little
// (not while disabled) and a 40 % look while disabled.
class PhoneButtonBase : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(double pressScale READ pressScale WRITE setPressScale)

 public:
  explicit PhoneButtonBase(QWidget* parent);
  bool hovering() const { return hovering_; }
  double pressScale() const { return pressScale_; }
  void setPressScale(double scale);

 protected:
  // 1 while enabled, 0.4 while disabled.
  double strength() const { return isEnabled() ? 1.0 : 0.4; }
  bool hovered() const { return hovering_ && isEnabled(); }
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool hovering_ = false;
  double pressScale_ = 1;
};

// A button of the full window's bottom bar: neutral (a symbol, a title), record (a red button with a white dot)
// or stop (dark grey with a white square), with the key that presses it in a small capsule after the title.
class PhoneBarButton final : public PhoneButtonBase {
  Q_OBJECT

 public:
  enum class Kind { neutral, record, stop };

  PhoneBarButton(Kind kind, const QString& title, std::optional<QString> symbolName, std::optional<QString> key,
                 QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  void setKind(Kind kind);
  void setTitle(const QString& title);
  void setSymbolName(std::optional<QString> name);
  const std::optional<QString>& key() const { return key_; }
  int fittingWidth() const;
  QSize sizeHint() const override { return {fittingWidth(), 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  std::optional<QString> symbolName_;
  std::optional<QString> key_;
};

// The buttons of compact mode, drawn over the phone, and the full window's way into it.
class PhoneCompactButton final : public PhoneButtonBase {
  Q_OBJECT

 public:
  enum class Style { round, well, record, stop, accent };

  PhoneCompactButton(Style style, std::optional<QString> symbolName, const QString& title,
                     std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);

  Style style() const { return style_; }
  void setStyle(Style style);
  const std::optional<QString>& symbolName() const { return symbolName_; }
  void setSymbolName(std::optional<QString> name);
  // The label screen readers hear, also when the button has no title.
  void setLabel(const QString& label);
  void setTitle(const QString& title);
  bool isOn() const { return on_; }
  void setOn(bool on);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style style_;
  std::optional<QString> symbolName_;
  bool on_ = false;
};

// The recording time with a red dot that pulses while it runs; "Paused" to a screen reader while paused. Its
// width follows a template ("00:00", "0:00:00") so the bar holds still while the digits change.
class PhoneTimerChip final : public QWidget {
  Q_OBJECT

 public:
  explicit PhoneTimerChip(bool compact, QWidget* parent = nullptr);

  static QString text(double seconds);
  void setSeconds(double seconds);
  void setPaused(bool paused);
  bool paused() const { return paused_; }
  const QString& shownText() const { return text_; }
  // What a screen reader reads: the time, or "Paused".
  QString accessibleValue() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshPulse();
  QFont font() const;

  bool compact_;
  bool paused_ = false;
  double seconds_ = 0;
  QString text_ = QStringLiteral("00:00");
  double dotOpacity_ = 1;
  QVariantAnimation* pulse_ = nullptr;
};

// The chosen phone's symbol, name and a dot that is green while it is live, with a chevron: it opens the
// device menu.
class PhoneDevicePicker final : public PhoneButtonBase {
  Q_OBJECT

 public:
  explicit PhoneDevicePicker(QWidget* parent = nullptr);

  // The name (or "No device"), the symbol of the phone's kind and whether it is live.
  void setDevice(const QString& title, const QString& symbolName, bool connected);
  const QString& symbolName() const { return symbolName_; }
  bool connected() const { return connected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbolName_ = QStringLiteral("iphone");
  bool connected_ = false;
};

// The symbol the picker shows for a kind of phone.
QString phoneSymbolName(PhoneDevice::Kind kind);

// The phone window's menus are dark like the bars they open from, whatever the desktop's theme.
void styleDarkMenu(QMenu& menu);

// Fills `menu` with one item per phone, the shown one checked ("No phone connected", disabled, when there is
// none), a separator and "Android Setup…". Items carry the phone's id as their data.
void fillDeviceMenu(QMenu& menu, const std::vector<PhoneDevice>& devices, const std::optional<QString>& shownId,
                    std::function<void(const QString& id)> choose, std::function<void()> androidHelp);

}  // namespace pictavo
