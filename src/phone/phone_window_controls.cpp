#include "phone/phone_window_controls.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictavo {

namespace PhoneStyle {
QColor background() { return ColorCode::fromRgb(0x17181C); }
QColor stageGlow() { return ColorCode::fromRgb(0x23252B); }
QColor barFill() { return ColorCode::fromRgb(0x1B1C21); }
QColor hairline() { return QColor::fromRgbF(1, 1, 1, 0.07f); }
QColor liveDot() { return ColorCode::fromRgb(0x4CC27A); }
QColor idleDot() { return ColorCode::fromRgb(0x6B7280); }
QColor accentFill() {
  QColor c = ColorCode::fromRgb(0x1F5BFF);
  c.setAlphaF(0.14f);
  return c;
}
QColor accentText() { return ColorCode::fromRgb(0x8FB0FF); }
QColor stopFill() { return ColorCode::fromRgb(0x3A3B41); }
QColor recordingFill() {
  QColor c = ColorCode::fromRgb(0xE5484D);
  c.setAlphaF(0.16f);
  return c;
}
QColor recordingText() { return ColorCode::fromRgb(0xFF8A8E); }
}  // namespace PhoneStyle

namespace {

const QFont& pickerFont() {
  static const QFont font = Theme::font(13, Theme::FontWeight::semibold);
  return font;
}

}  // namespace

QString phoneSymbolName(PhoneDevice::Kind kind) {
  switch (kind) {
    case PhoneDevice::Kind::iPad: return QStringLiteral("ipad");
    case PhoneDevice::Kind::android: return QStringLiteral("smartphone");
    case PhoneDevice::Kind::iPhone: break;
  }
  return QStringLiteral("iphone");
}

PhoneDevicePicker::PhoneDevicePicker(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("phone.device"));
  setAccessibleName(L10n::localized(QStringLiteral("Phone")));
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PhoneDevicePicker::setDevice(const QString& title, const QString& symbolName, bool connected) {
  if (title == text() && symbolName == symbolName_ && connected == connected_) return;
  const bool resized = title != text();
  setText(title);
  setAccessibleDescription(title);
  symbolName_ = symbolName;
  connected_ = connected;
  if (resized) updateGeometry();
  update();
}

QSize PhoneDevicePicker::sizeHint() const {
  return QSize(int(RecordingBarButton::textWidth(text(), pickerFont())) + 75, 32);
}

void PhoneDevicePicker::setPressScale(double scale) {
  pressScale_ = scale;
  update();
}

void PhoneDevicePicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale_);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 9, 9);
  painter.fillPath(shape, isDown()     ? RecordingBarStyle::activeFill()
                          : hovering_ ? RecordingBarStyle::hoverFill()
                                      : RecordingBarStyle::wellFill());
  const double h = height();
  if (const auto symbol = symbolImage(symbolName_, 13, Theme::FontWeight::medium)) {
    const QSizeF size = symbol->size();
    symbol->draw(painter, QPointF(10 + (15 - size.width()) / 2, (h - size.height()) / 2), RecordingBarStyle::text());
  }
  const QFontMetricsF metrics(pickerFont());
  const double titleWidth = RecordingBarButton::textWidth(text(), pickerFont());
  painter.setFont(pickerFont());
  painter.setPen(RecordingBarStyle::text());
  painter.drawText(QRectF(33, (h - metrics.height()) / 2, titleWidth + 1, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
  const double dotX = 33 + titleWidth + 8;
  painter.setPen(Qt::NoPen);
  painter.setBrush(connected_ ? PhoneStyle::liveDot() : PhoneStyle::idleDot());
  painter.drawEllipse(QRectF(dotX, (h - 7) / 2, 7, 7));
  if (const auto chevron = symbolImage(QStringLiteral("chevron.down"), 8, Theme::FontWeight::bold)) {
    const QSizeF size = chevron->size();
    chevron->draw(painter, QPointF(dotX + 15, (h - size.height()) / 2), RecordingBarStyle::secondaryText());
  }
}

void PhoneDevicePicker::enterEvent(QEnterEvent* event) {
  if (!hovering_) {
    RecordingMotion::crossFade(this, 0.12);
    hovering_ = true;
    update();
  }
  QAbstractButton::enterEvent(event);
}

void PhoneDevicePicker::leaveEvent(QEvent* event) {
  if (hovering_) {
    RecordingMotion::crossFade(this, 0.18);
    hovering_ = false;
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void PhoneDevicePicker::hideEvent(QHideEvent* event) {
  hovering_ = false;
  QAbstractButton::hideEvent(event);
}

void PhoneDevicePicker::mousePressEvent(QMouseEvent* event) {
  if (isEnabled() && event->button() == Qt::LeftButton) animatePress(this, true);
  QAbstractButton::mousePressEvent(event);
}

void PhoneDevicePicker::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractButton::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) animatePress(this, false);
}

void fillDeviceMenu(QMenu& menu, const std::vector<PhoneDevice>& devices, const std::optional<QString>& shownId,
                    std::function<void(const QString& id)> choose, std::function<void()> androidHelp) {
  menu.clear();
  for (const PhoneDevice& device : devices) {
    QAction* item = menu.addAction(device.name);
    item->setData(device.id);
    item->setCheckable(true);
    item->setChecked(shownId == device.id);
    QObject::connect(item, &QAction::triggered, &menu, [choose, id = device.id] {
      if (choose) choose(id);
    });
  }
  if (devices.empty()) menu.addAction(L10n::localized(QStringLiteral("No phone connected")))->setEnabled(false);
  menu.addSeparator();
  QObject::connect(menu.addAction(L10n::localized(QStringLiteral("Android Setup…"))), &QAction::triggered, &menu,
                   [androidHelp] {
                     if (androidHelp) androidHelp();
                   });
}

}  // namespace pictavo
