#include "phone/phone_compact_controls.h"

#include "foundation/widgets/accessibility/accessible_element.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "phone/phone_window_controls.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace pictavo {

namespace {

const QFont& pillFont() {
  static const QFont font = Theme::font(11.5, Theme::FontWeight::semibold);
  return font;
}

int capsuleButtonWidth(const PhoneCompactButton* button) { return button->sizeHint().width(); }

}  // namespace

// The fading part: a scrim that darkens the top and bottom of the screen under the controls.
class PhoneCompactControls::Group final : public QWidget {
 public:
  explicit Group(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("phone.compact.scrim")); }
  double radius = 40;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    QLinearGradient scrim(0, 0, 0, height());
    scrim.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.28f));
    scrim.setColorAt(0.22, QColor::fromRgbF(0, 0, 0, 0));
    scrim.setColorAt(0.72, QColor::fromRgbF(0, 0, 0, 0));
    scrim.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.34f));
    painter.fillPath(shape, scrim);
  }
};

class PhoneCompactControls::Pill final : public QWidget {
 public:
  explicit Pill(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phone.compact.name"));
    setAccessibleRole(this, QAccessible::StaticText);
  }
  QString name;
  bool connected = true;
  int preferredWidth() const { return int(RecordingBarButton::textWidth(name, pillFont())) + 30; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), h / 2, h / 2);
    painter.fillPath(pill, Theme::translucent(0x181A1F, 0.86).resolve());
    painter.setPen(Qt::NoPen);
    painter.setBrush(connected ? PhoneStyle::liveDot() : PhoneStyle::idleDot());
    painter.drawEllipse(QRectF(9, (h - 6) / 2, 6, 6));
    const QFontMetricsF metrics(pillFont());
    const double room = std::max(width() - 30.0, 0.0);
    painter.setFont(pillFont());
    painter.setPen(RecordingBarStyle::text());
    painter.drawText(QRectF(21, (h - metrics.height()) / 2, room, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(name, Qt::ElideRight, room));
  }
};

class PhoneCompactControls::Capsule final : public QWidget {
 public:
  // No drop shadow of its own: it lies in the fading group, and an effect inside an effect is not drawn.
  explicit Capsule(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = height() / 2.0;
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(pill, Theme::translucent(0x181A1F, 0.92).resolve());
    painter.setPen(QPen(RecordingBarStyle::border(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
  }
};

PhoneCompactControls::PhoneCompactControls(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("phone.compact.controls"));
  group_ = new Group(this);
  pill_ = new Pill(group_);
  capsule_ = new Capsule(group_);
  using Style = PhoneCompactButton::Style;
  const QString keepOnTop = L10n::localized(QStringLiteral("Keep on top"));
  const QString fullWindow = L10n::localized(QStringLiteral("Full window"));
  const QString screenshot = L10n::localized(QStringLiteral("Screenshot"));
  const QString record = L10n::localized(QStringLiteral("Record"));
  pin_ = new PhoneCompactButton(Style::round, QStringLiteral("pin.fill"), QString(), keepOnTop, group_);
  full_ = new PhoneCompactButton(Style::round, QStringLiteral("arrow.up.left.and.arrow.down.right"), QString(),
                                 fullWindow, group_);
  screenshot_ = new PhoneCompactButton(Style::well, QStringLiteral("camera.viewfinder"), QString(), screenshot, capsule_);
  record_ = new PhoneCompactButton(Style::record, std::nullopt, record, record, capsule_);
  pause_ = new PhoneCompactButton(Style::well, QStringLiteral("pause.fill"), QString(),
                                  L10n::localized(QStringLiteral("Pause")), capsule_);
  pin_->setToolTip(keepOnTop);
  full_->setToolTip(fullWindow + QStringLiteral("  Shift+Ctrl+M"));
  screenshot_->setToolTip(screenshot + QStringLiteral("  Ctrl+S"));
  record_->setToolTip(record + QStringLiteral("  Ctrl+R"));
  pause_->setToolTip(L10n::localized(QStringLiteral("Pause")));
  const std::pair<PhoneCompactButton*, const char*> buttons[] = {
      {pin_, "phone.compact.keepOnTop"},   {full_, "phone.compact.full"},   {screenshot_, "phone.compact.screenshot"},
      {record_, "phone.compact.record"}, {pause_, "phone.compact.pause"}};
  for (const auto& [button, identifier] : buttons) {
    button->setObjectName(QString::fromLatin1(identifier));
    button->setFocusPolicy(Qt::NoFocus);
    // A press on a button, enabled or not, is the button's alone.
    button->setAttribute(Qt::WA_NoMousePropagation);
  }
  auto call = [](std::function<void()> PhoneCompactControls::*member, PhoneCompactControls* self) {
    return [self, member] {
      if (self->*member) (self->*member)();
    };
  };
  QObject::connect(pin_, &PhoneCompactButton::clicked, this, call(&PhoneCompactControls::onKeepOnTop, this));
  QObject::connect(full_, &PhoneCompactButton::clicked, this, call(&PhoneCompactControls::onFullWindow, this));
  QObject::connect(screenshot_, &PhoneCompactButton::clicked, this, call(&PhoneCompactControls::onScreenshot, this));
  QObject::connect(record_, &PhoneCompactButton::clicked, this, call(&PhoneCompactControls::onRecord, this));
  QObject::connect(pause_, &PhoneCompactButton::clicked, this, call(&PhoneCompactControls::onPause, this));
  timer_ = new PhoneTimerChip(true, this);
  timer_->hide();
  opacity_ = new QGraphicsOpacityEffect(group_);
  opacity_->setOpacity(0);
  group_->setGraphicsEffect(opacity_);
  group_->hide();
  hide_.setSingleShot(true);
  QObject::connect(&hide_, &QTimer::timeout, this, [this] { setShown(false, true); });
}

void PhoneCompactControls::setState(const State& state) {
  if (pill_->name != state.name) {
    pill_->name = state.name;
    pill_->setAccessibleName(state.name);
    pill_->QWidget::update();
  }
  if (pill_->connected != state.connected) {
    pill_->connected = state.connected;
    pill_->QWidget::update();
  }
  pin_->setOn(state.keepOnTop);
  pin_->setAccessibleDescription(state.keepOnTop ? L10n::localized(QStringLiteral("On"))
                                                 : L10n::localized(QStringLiteral("Off")));
  screenshot_->setEnabled(state.canCapture);
  record_->setEnabled(state.recording || state.canCapture);
  record_->setStyle(state.recording ? PhoneCompactButton::Style::stop : PhoneCompactButton::Style::record);
  const QString title = L10n::localized(state.recording ? QStringLiteral("Stop") : QStringLiteral("Record"));
  record_->setTitle(title);
  record_->setToolTip(title + QStringLiteral("  Ctrl+R"));
  pause_->setVisible(state.recording && state.canPause);
  pause_->setSymbolName(state.paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
  const QString pause = L10n::localized(state.paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  pause_->setLabel(pause);
  pause_->setToolTip(pause);
  timer_->setVisible(state.recording);
  timer_->setPaused(state.paused);
  layOut();
}

void PhoneCompactControls::setSeconds(double seconds) {
  timer_->setSeconds(seconds);
  layOut();
}

void PhoneCompactControls::setRadius(double radius) {
  if (group_->radius == radius) return;
  group_->radius = radius;
  group_->update();
}

void PhoneCompactControls::setAlwaysShown(bool shown) {
  alwaysShown_ = shown;
  if (shown) setShown(true, false);
}

void PhoneCompactControls::setShown(bool wish, bool animated) {
  const bool target = wish || alwaysShown_;
  if (target == shown_ && (target || group_->isHidden())) return;
  shown_ = target;
  const double from = opacity_->opacity();
  group_->show();
  delete fade_;
  fade_ = nullptr;
  if (!animated || RecordingMotion::isReduced()) {
    opacity_->setOpacity(target ? 1 : 0);
    if (!target) group_->hide();
    return;
  }
  fade_ = new QPropertyAnimation(opacity_, "opacity", this);
  fade_->setStartValue(from);
  fade_->setEndValue(target ? 1.0 : 0.0);
  fade_->setDuration(target ? 140 : 200);
  fade_->setEasingCurve(target ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  QObject::connect(fade_, &QPropertyAnimation::finished, this, [this] {
    if (!shown_) group_->hide();
  });
  fade_->start();
}

void PhoneCompactControls::setHovering(bool inside) {
  hide_.stop();
  if (inside) return setShown(true, true);
  if (alwaysShown_) return;
  hide_.start(std::chrono::milliseconds(600));
}

void PhoneCompactControls::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void PhoneCompactControls::layOut() {
  const int w = width();
  const int h = height();
  group_->setGeometry(rect());
  full_->setGeometry(w - 14 - 28, 12, 28, 28);
  pin_->setGeometry(full_->x() - 6 - 28, 12, 28, 28);
  pill_->setGeometry(14, 13, std::min(std::max(pin_->x() - 6 - 14, 0), pill_->preferredWidth()), 26);
  std::vector<PhoneCompactButton*> shown;
  for (PhoneCompactButton* button : {screenshot_, record_, pause_}) {
    if (!button->isHidden()) shown.push_back(button);
  }
  int total = 10 + (shown.size() > 1 ? 4 * int(shown.size() - 1) : 0);
  for (PhoneCompactButton* button : shown) total += capsuleButtonWidth(button);
  capsule_->setGeometry(int(std::lround((w - total) / 2.0)), h - 22 - 44, total, 44);
  int x = 5;
  for (PhoneCompactButton* button : shown) {
    button->setGeometry(x, 5, capsuleButtonWidth(button), 34);
    x += capsuleButtonWidth(button) + 4;
  }
  const QSize chip = timer_->sizeHint();
  timer_->setGeometry(int(std::lround((w - chip.width()) / 2.0)), 50, chip.width(), chip.height());
}

}  // namespace pictavo
