#include "phone/phone_window_controls.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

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
// The record buttons' red, deep enough that their white titles read at 4.5:1, hovered too.
QColor recordFill() { return ColorCode::fromRgb(0xB73A3E); }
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

const QFont& barTitleFont() {
  static const QFont font = Theme::font(13.5, Theme::FontWeight::semibold);
  return font;
}

const QFont& hintFont() {
  static const QFont font = Theme::font(11, Theme::FontWeight::medium);
  return font;
}

double widthOf(const QString& text, const QFont& font) { return RecordingBarButton::textWidth(text, font); }

QColor blended(QColor color, const QColor& toward, double amount) {
  return QColor::fromRgbF(float(color.redF() + (toward.redF() - color.redF()) * amount),
                          float(color.greenF() + (toward.greenF() - color.greenF()) * amount),
                          float(color.blueF() + (toward.blueF() - color.blueF()) * amount), color.alphaF());
}

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(color.alphaF() * alpha));
  return color;
}

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

// Pressed: 20 % toward black; hovered: `hover` toward white.
QColor tinted(const QColor& color, bool pressed, bool hovered, double hover = 0.12) {
  if (pressed) return blended(color, Qt::black, 0.2);
  if (hovered) return blended(color, Qt::white, hover);
  return color;
}

void drawTitle(QPainter& painter, const QString& title, const QFont& font, const QColor& color, double x, double h) {
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(x, (h - metrics.height()) / 2, widthOf(title, font) + 1, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, title);
}

void drawSymbol(QPainter& painter, const std::optional<QString>& name, double pointSize, double weight,
                const QColor& color, double slotX, double slotWidth, double h) {
  if (!name) return;
  const auto symbol = symbolImage(*name, pointSize, weight);
  if (!symbol) return;
  const QSizeF size = symbol->size();
  symbol->draw(painter, QPointF(std::round(slotX + (slotWidth - size.width()) / 2), std::round((h - size.height()) / 2)),
               color);
}

// The key hints read as this desktop writes them.
QString shownKey(const QString& key) {
  QString text = key;
  text.replace(QStringLiteral("⇧"), QStringLiteral("Shift+"));
  text.replace(QStringLiteral("⌘"), QStringLiteral("Ctrl+"));
  return text;
}

// A screen reader hears the chip as text whose value is the time, or "Paused".
class PhoneTimerAccessible final : public QAccessibleWidget {
 public:
  explicit PhoneTimerAccessible(PhoneTimerChip* chip) : QAccessibleWidget(chip, QAccessible::StaticText) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value || kind == QAccessible::Description) {
      return static_cast<const PhoneTimerChip*>(widget())->accessibleValue();
    }
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* timerAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("pictavo::PhoneTimerChip") || !object || !object->isWidgetType()) return nullptr;
  return new PhoneTimerAccessible(static_cast<PhoneTimerChip*>(object));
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

PhoneButtonBase::PhoneButtonBase(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PhoneButtonBase::setPressScale(double scale) {
  pressScale_ = scale;
  update();
}

void PhoneButtonBase::enterEvent(QEnterEvent* event) {
  if (!hovering_) {
    RecordingMotion::crossFade(this, 0.12);
    hovering_ = true;
    update();
  }
  QAbstractButton::enterEvent(event);
}

void PhoneButtonBase::leaveEvent(QEvent* event) {
  if (hovering_) {
    RecordingMotion::crossFade(this, 0.18);
    hovering_ = false;
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void PhoneButtonBase::hideEvent(QHideEvent* event) {
  // A button that comes back does not start hovered.
  hovering_ = false;
  QAbstractButton::hideEvent(event);
}

void PhoneButtonBase::mousePressEvent(QMouseEvent* event) {
  if (isEnabled() && event->button() == Qt::LeftButton) animatePress(this, true);
  QAbstractButton::mousePressEvent(event);
}

void PhoneButtonBase::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractButton::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) animatePress(this, false);
}

void PhoneButtonBase::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

PhoneBarButton::PhoneBarButton(Kind kind, const QString& title, std::optional<QString> symbolName,
                               std::optional<QString> key, QWidget* parent)
    : PhoneButtonBase(parent), kind_(kind), symbolName_(std::move(symbolName)), key_(std::move(key)) {
  setText(title);
  setAccessibleName(title);
  if (key_) setToolTip(title + QStringLiteral("  ") + shownKey(*key_));
}

void PhoneBarButton::setKind(Kind kind) {
  if (kind == kind_) return;
  RecordingMotion::crossFade(this, 0.16);
  kind_ = kind;
  updateGeometry();
  update();
}

void PhoneBarButton::setTitle(const QString& title) {
  if (title == text()) return;
  setText(title);
  setAccessibleName(title);
  if (key_) setToolTip(title + QStringLiteral("  ") + shownKey(*key_));
  updateGeometry();
  update();
}

void PhoneBarButton::setSymbolName(std::optional<QString> name) {
  if (name == symbolName_) return;
  symbolName_ = std::move(name);
  updateGeometry();
  update();
}

int PhoneBarButton::fittingWidth() const {
  const double hint = key_ ? 8 + widthOf(shownKey(*key_), hintFont()) + 12 : 0;
  const double title = widthOf(text(), barTitleFont());
  if (kind_ != Kind::neutral) return int(15 + 19 + title + hint + 18);
  return int(16 + (symbolName_ ? 25 : 0) + title + hint + 16);
}

void PhoneBarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale());
  const double e = strength();
  const bool pressed = isDown();
  const double h = height();
  QColor fill;
  switch (kind_) {
    case Kind::neutral:
      fill = pressed ? RecordingBarStyle::activeFill() : hovered() ? RecordingBarStyle::hoverFill() : white(0.08);
      break;
    case Kind::record: fill = tinted(PhoneStyle::recordFill(), pressed, hovered(), 0.10); break;
    case Kind::stop: fill = tinted(PhoneStyle::stopFill(), pressed, hovered()); break;
  }
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 12, 12);
  painter.fillPath(shape, withAlpha(fill, e));
  const bool onColour = kind_ != Kind::neutral;
  const QColor content = withAlpha(onColour ? QColor(Qt::white) : RecordingBarStyle::text(), e);
  double titleX = 16;
  painter.setPen(Qt::NoPen);
  painter.setBrush(content);
  if (kind_ == Kind::record) {
    painter.drawEllipse(QRectF(15, (h - 11) / 2, 11, 11));
    titleX = 34;
  } else if (kind_ == Kind::stop) {
    painter.drawRoundedRect(QRectF(15, (h - 11) / 2, 11, 11), 2, 2);
    titleX = 34;
  } else if (symbolName_) {
    drawSymbol(painter, symbolName_, 14, Theme::FontWeight::semibold, content, 16, 17, h);
    titleX = 41;
  }
  drawTitle(painter, text(), barTitleFont(), content, titleX, h);
  if (!key_) return;
  const QString key = shownKey(*key_);
  const QRectF capsule(titleX + widthOf(text(), barTitleFont()) + 8, (h - 19) / 2, widthOf(key, hintFont()) + 12, 19);
  painter.setPen(Qt::NoPen);
  painter.setBrush(white((onColour ? 0.2 : 0.08) * e));
  painter.drawRoundedRect(capsule, 5, 5);
  painter.setFont(hintFont());
  painter.setPen(withAlpha(onColour ? QColor(Qt::white) : RecordingBarStyle::tertiaryText(), e));
  painter.drawText(capsule, Qt::AlignCenter, key);
}

PhoneCompactButton::PhoneCompactButton(Style style, std::optional<QString> symbolName, const QString& title,
                                       std::optional<QString> label, QWidget* parent)
    : PhoneButtonBase(parent), style_(style), symbolName_(std::move(symbolName)) {
  setText(title);
  setAccessibleName(label.value_or(title));
}

void PhoneCompactButton::setStyle(Style style) {
  if (style == style_) return;
  RecordingMotion::crossFade(this, 0.16);
  style_ = style;
  updateGeometry();
  update();
}

void PhoneCompactButton::setSymbolName(std::optional<QString> name) {
  if (name == symbolName_) return;
  symbolName_ = std::move(name);
  update();
}

void PhoneCompactButton::setLabel(const QString& label) { setAccessibleName(label); }

void PhoneCompactButton::setTitle(const QString& title) {
  if (title == text()) return;
  setText(title);
  if (!title.isEmpty()) setAccessibleName(title);
  updateGeometry();
  update();
}

void PhoneCompactButton::setOn(bool on) {
  if (on == on_) return;
  RecordingMotion::crossFade(this, 0.16);
  on_ = on;
  update();
}

QSize PhoneCompactButton::sizeHint() const {
  switch (style_) {
    case Style::round: return {28, 28};
    case Style::well: return {symbolName_ == QStringLiteral("camera.viewfinder") ? 44 : 38, 34};
    case Style::record:
    case Style::stop: return {int(widthOf(text(), Theme::font(13, Theme::FontWeight::semibold))) + 42, 34};
    case Style::accent: break;
  }
  return {int(widthOf(text(), Theme::font(12, Theme::FontWeight::semibold))) + 43, 32};
}

void PhoneCompactButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale());
  const double f = strength();
  const bool pressed = isDown();
  const double w = width();
  const double h = height();
  const double radius = style_ == Style::accent ? 9 : h / 2;
  QColor fill;
  QColor content = RecordingBarStyle::text();
  switch (style_) {
    case Style::round:
      fill = tinted(Theme::translucent(on_ ? 0x1F5BFF : 0x181A1F, on_ ? 0.85 : 0.86), pressed, hovered());
      if (on_) content = Qt::white;
      break;
    case Style::well: fill = pressed ? RecordingBarStyle::activeFill() : white(hovered() ? 0.14 : 0.08); break;
    case Style::record:
      fill = tinted(PhoneStyle::recordFill(), pressed, hovered());
      content = Qt::white;
      break;
    case Style::stop:
      fill = tinted(PhoneStyle::stopFill(), pressed, hovered());
      content = Qt::white;
      break;
    case Style::accent:
      fill = ColorCode::fromRgb(0x1F5BFF, pressed ? 0.30 : hovered() ? 0.24 : 0.16);
      content = ColorCode::fromRgb(0xB9CCFF);
      break;
  }
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(shape, withAlpha(fill, f));
  if (style_ == Style::accent) {
    painter.setPen(QPen(ColorCode::fromRgb(0x8FB0FF, 0.45 * f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
  }
  content.setAlphaF(float(f));
  const QFont titleFont = Theme::font(style_ == Style::accent ? 12 : 13, Theme::FontWeight::semibold);
  switch (style_) {
    case Style::round:
    case Style::well: {
      const double size = style_ == Style::round ? 12 : symbolName_ == QStringLiteral("camera.viewfinder") ? 16 : 13;
      drawSymbol(painter, symbolName_, size, Theme::FontWeight::semibold, content, 0, w, h);
      return;
    }
    case Style::record:
    case Style::stop:
      painter.setPen(Qt::NoPen);
      painter.setBrush(content);
      if (style_ == Style::record) {
        painter.drawEllipse(QRectF(13, (h - 9) / 2, 9, 9));
      } else {
        painter.drawRoundedRect(QRectF(13, (h - 9) / 2, 9, 9), 2, 2);
      }
      return drawTitle(painter, text(), titleFont, content, 29, h);
    case Style::accent:
      drawSymbol(painter, symbolName_, 13, Theme::FontWeight::semibold, content, 10, 16, h);
      return drawTitle(painter, text(), titleFont, content, 33, h);
  }
}

PhoneTimerChip::PhoneTimerChip(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
  static const bool factoryInstalled = (QAccessible::installFactory(timerAccessibleFactory), true);
  (void)factoryInstalled;
  setObjectName(compact ? QStringLiteral("phone.compact.timer") : QStringLiteral("phone.timer"));
  setAccessibleName(L10n::localized(QStringLiteral("Recording time")));
  setAccessibleDescription(text_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString PhoneTimerChip::text(double seconds) {
  const std::int64_t s = std::max<std::int64_t>(0, std::int64_t(std::isfinite(seconds) ? seconds : 0));
  if (s >= 3600) {
    return QString::asprintf("%lld:%02lld:%02lld", (long long)(s / 3600), (long long)(s / 60 % 60), (long long)(s % 60));
  }
  return QString::asprintf("%02lld:%02lld", (long long)(s / 60), (long long)(s % 60));
}

QFont PhoneTimerChip::font() const { return Theme::digitsFont(compact_ ? 12 : 13, Theme::FontWeight::semibold); }

QString PhoneTimerChip::accessibleValue() const {
  return paused_ ? L10n::localized(QStringLiteral("Paused")) : text_;
}

void PhoneTimerChip::setSeconds(double seconds) {
  seconds_ = seconds;
  const QString next = text(seconds);
  if (next == text_) return;
  const bool resized = next.size() != text_.size();
  text_ = next;
  if (resized) updateGeometry();
  setAccessibleDescription(accessibleValue());
  update();
}

void PhoneTimerChip::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  refreshPulse();
}

QSize PhoneTimerChip::sizeHint() const {
  const QString model = seconds_ >= 3600 ? QStringLiteral("0:00:00") : QStringLiteral("00:00");
  return {int(widthOf(model, font())) + (compact_ ? 23 : 25) + 14, compact_ ? 26 : 28};
}

void PhoneTimerChip::refreshPulse() {
  delete pulse_;
  pulse_ = nullptr;
  dotOpacity_ = 1;
  setAccessibleDescription(accessibleValue());
  if (isVisible() && !paused_ && !RecordingMotion::isReduced()) {
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(1.0);
    pulse_->setKeyValueAt(0.5, 0.35);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(1400);
    pulse_->setLoopCount(-1);
    QObject::connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      dotOpacity_ = value.toDouble();
      update();
    });
    pulse_->start();
  }
  update();
}

void PhoneTimerChip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshPulse();
}

void PhoneTimerChip::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refreshPulse();
}

void PhoneTimerChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double h = height();
  QPainterPath shape;
  if (compact_) {
    shape.addRoundedRect(QRectF(rect()), h / 2, h / 2);
    painter.fillPath(shape, Theme::translucent(0x181A1F, 0.88).resolve());
  } else {
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, PhoneStyle::recordingFill());
  }
  const double d = compact_ ? 7 : 8;
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(RecordingBarStyle::recordRed(), dotOpacity_));
  painter.drawEllipse(QRectF(10, (h - d) / 2, d, d));
  const double x = compact_ ? 23 : 25;
  painter.setFont(font());
  painter.setPen(PhoneStyle::recordingText());
  painter.drawText(QRectF(x, 0, std::max(width() - x - 8, 0.0), h), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

PhoneDevicePicker::PhoneDevicePicker(QWidget* parent) : PhoneButtonBase(parent) {
  setObjectName(QStringLiteral("phone.device"));
  setAccessibleName(L10n::localized(QStringLiteral("Phone")));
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

QSize PhoneDevicePicker::sizeHint() const { return QSize(int(widthOf(text(), pickerFont())) + 75, 32); }

void PhoneDevicePicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale());
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 9, 9);
  painter.fillPath(shape, isDown()      ? RecordingBarStyle::activeFill()
                          : hovered() ? RecordingBarStyle::hoverFill()
                                      : RecordingBarStyle::wellFill());
  const double h = height();
  drawSymbol(painter, symbolName_, 13, Theme::FontWeight::medium, RecordingBarStyle::text(), 10, 15, h);
  drawTitle(painter, text(), pickerFont(), RecordingBarStyle::text(), 33, h);
  const double dotX = 33 + widthOf(text(), pickerFont()) + 8;
  painter.setPen(Qt::NoPen);
  painter.setBrush(connected_ ? PhoneStyle::liveDot() : PhoneStyle::idleDot());
  painter.drawEllipse(QRectF(dotX, (h - 7) / 2, 7, 7));
  drawSymbol(painter, QStringLiteral("chevron.down"), 8, Theme::FontWeight::bold, RecordingBarStyle::secondaryText(),
             dotX + 15, 9, h);
}

void styleDarkMenu(QMenu& menu) {
  menu.setStyleSheet(QStringLiteral(
      "QMenu { background: #26282D; color: #E6E8EC; border: 1px solid rgba(255,255,255,26); padding: 4px; } "
      "QMenu::item { padding: 5px 20px 5px 26px; border-radius: 5px; } "
      "QMenu::item:selected { background: rgba(255,255,255,36); } QMenu::item:disabled { color: #8F949C; } "
      "QMenu::separator { height: 1px; background: rgba(255,255,255,26); margin: 4px 8px; }"));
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
