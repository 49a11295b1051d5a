#pragma once

// The phone window's own controls in the dark style of the recording bars: its colours and the device picker
// with the menu it opens.

#include "phone/phone_source.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>
#include <vector>

class QMenu;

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
QColor recordingFill();
QColor recordingText();
}  // namespace PhoneStyle

// The chosen phone's symbol, name and a dot that is green while it is live, with a chevron: it opens the
// device menu.
class PhoneDevicePicker final : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(double pressScale READ pressScale WRITE setPressScale)

 public:
  explicit PhoneDevicePicker(QWidget* parent = nullptr);

  // The name (or "No device"), the symbol of the phone's kind and whether it is live.
  void setDevice(const QString& title, const QString& symbolName, bool connected);
  const QString& symbolName() const { return symbolName_; }
  bool connected() const { return connected_; }
  QSize sizeHint() const override;

  double pressScale() const { return pressScale_; }
  void setPressScale(double scale);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString symbolName_ = QStringLiteral("iphone");
  bool connected_ = false;
  bool hovering_ = false;
  double pressScale_ = 1;
};

// The symbol the picker shows for a kind of phone.
QString phoneSymbolName(PhoneDevice::Kind kind);

// Fills `menu` with one item per phone, the shown one checked ("No phone connected", disabled, when there is
// none), a separator and "Android Setup…". Items carry the phone's id as their data.
void fillDeviceMenu(QMenu& menu, const std::vector<PhoneDevice>& devices, const std::optional<QString>& shownId,
                    std::function<void(const QString& id)> choose, std::function<void()> androidHelp);

}  // namespace pictavo
