#include "recording/interface/pill/recording_countdown_view.h"

#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "capture/session/keyboard_grab.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "recording/interface/fitting_text_width.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "recording/interface/pill/recording_hud_card.h"
#include "recording/interface/pill/recording_hud_shape.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

#include <cmath>

namespace pictavo {

// The red ring that drains once a second inside the countdown card. It takes no clicks.
class RecordingCountdownRing : public QWidget {
 public:
  explicit RecordingCountdownRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  double strokeEnd = 1;

  void setStrokeEnd(double end) {
    strokeEnd = end;
    update();
  }

  void drain() {
    const QString key = QStringLiteral("rec.drain");
    if (!isVisible() || RecordingMotion::isReduced()) {
      Animations::remove(this, key);
      setStrokeEnd(1);
      return;
    }
    auto* drain = new QVariantAnimation;
    drain->setStartValue(1.0);
    drain->setEndValue(0.0);
    drain->setDuration(1000);
    QObject::connect(drain, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& v) { setStrokeEnd(v.toDouble()); });
    Animations::add(this, key, drain);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(width(), height()) / 2.0 - 7;
    const QRectF circle(width() / 2.0 - radius, height() / 2.0 - radius, 2 * radius, 2 * radius);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.1f), 3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(circle);
    if (strokeEnd <= 0) return;
    pen.setColor(RecordingBarStyle::recordRed());
    painter.setPen(pen);
    // From the top, clockwise: a shrinking end empties the ring back to the top.
    painter.drawArc(circle, 90 * 16, -int(std::lround(std::min(strokeEnd, 1.0) * 360 * 16)));
  }
};

namespace {

QLabel* makeCountdownDigits(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(Theme::digitsFont(68, Theme::FontWeight::semibold));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// Opacity and scale of a label over `seconds`, on the label's surface effect.
void animateDigits(QLabel* label, const QString& key, double from, double to, double seconds, bool scale,
                   double fromScale = 1, double toScale = 1) {
  auto* effect = OverlaySurfaceEffect::of(label);
  auto* fade = new QPropertyAnimation(effect, "opacity");
  fade->setStartValue(from);
  fade->setEndValue(to);
  fade->setDuration(int(std::lround(seconds * 1000)));
  fade->setEasingCurve(QEasingCurve::OutCubic);
  Animations::add(label, key + QStringLiteral(".opacity"), fade);
  Animations::remove(label, key + QStringLiteral(".transform"));
  effect->setPlacement(0, 1);
  if (!scale) return;
  QVariantAnimation* grow = nullptr;
  if (toScale == 1) {
    grow = new SpringAnimation(Spring{.stiffness = 420, .damping = 24});
  } else {
    grow = new QVariantAnimation;
    grow->setDuration(int(std::lround(seconds * 1000)));
    grow->setEasingCurve(QEasingCurve::OutCubic);
  }
  grow->setStartValue(fromScale);
  grow->setEndValue(toScale);
  QObject::connect(grow, &QVariantAnimation::valueChanged, effect,
                   [effect](const QVariant& v) { effect->setPlacement(0, v.toDouble()); });
  effect->setPlacement(0, fromScale);
  Animations::add(label, key + QStringLiteral(".transform"), grow);
}

}  // namespace

RecordingCountdownView::RecordingCountdownView(int seconds, QWidget* parent, KeyboardGrab* keyboard)
    : QWidget(parent),
      seconds_(seconds),
      keyboard_(keyboard ? keyboard : &KeyboardGrab::shared()),
      card_(new RecordingHUDCard(74, 25, 14, this)),
      ring_(new RecordingCountdownRing(card_)),
      number_(nullptr),
      leaving_(nullptr),
      hintCard_(new RecordingHUDCard(14, 12, 6, this)),
      hint_(makeLabel(QString(), 12, ThemeColor::fixed(RecordingBarStyle::secondaryText()), 1, false,
                      Theme::FontWeight::medium)) {
  leaving_ = makeCountdownDigits(card_);
  number_ = makeCountdownDigits(card_);
  leaving_->hide();
  hint_->setParent(hintCard_);
  hint_->setTextAlignment(Qt::AlignCenter);
  hint_->setText(L10n::localized(QStringLiteral("Esc to cancel · Space to start now")));
  setIdentifier(this, QStringLiteral("rec.countdown"));
  setAccessibleRole(this, QAccessible::StaticText);
  setFocusPolicy(Qt::StrongFocus);
  layOut();
  showSeconds(seconds, seconds, false);
}

RecordingCountdownView::~RecordingCountdownView() { releaseKeyboard(); }

void RecordingCountdownView::layOut() {
  const double h = fittingTextWidth(hint_) + 28;
  const double w = std::max(h, double(cardSize)) + 72;
  resize(int(w), viewHeight);
  hintCard_->setGeometry(hudFrame(std::round((w - h) / 2), 36, h, 28, viewHeight));
  hint_->setGeometry(hudFrame(8, 5, h - 16, 17, 28));
  card_->setGeometry(hudFrame(std::round((w - cardSize) / 2), 78, cardSize, cardSize, viewHeight));
  ring_->setGeometry(card_->rect());
  const double n = std::ceil(number_->sizeHint().height());
  const double y = std::round((cardSize - n) / 2) - 1;
  number_->setGeometry(hudFrame(0, y, cardSize, n, cardSize));
  leaving_->setGeometry(number_->geometry());
}

QString RecordingCountdownView::numberText() const { return number_->text(); }
QString RecordingCountdownView::hintText() const { return hint_->text(); }
double RecordingCountdownView::ringStrokeEnd() const { return ring_->strokeEnd; }

void RecordingCountdownView::setSeconds(int seconds) {
  if (seconds == seconds_) return;
  const int previous = seconds_;
  seconds_ = seconds;
  showSeconds(seconds, previous, true);
}

void RecordingCountdownView::showSeconds(int value, int previous, bool animated) {
  number_->setText(QString::number(value));
  setAccessibleName(L10n::localized(QStringLiteral("Recording starts in %d s"), {value}));
  if (!animated || !isVisible()) return;
  const bool reduced = RecordingMotion::isReduced();
  leaving_->setText(QString::number(previous));
  leaving_->show();
  animateDigits(leaving_, QStringLiteral("rec.leave"), 1, 0, 0.24, !reduced, 1, 1.35);
  animateDigits(number_, QStringLiteral("rec.enter"), 0, 1, 0.2, !reduced, 0.7, 1);
  ring_->drain();
}

void RecordingCountdownView::animateIn() {
  RecordingMotion::appear(card_, std::nullopt, 0, 0.88, 0.3);
  RecordingMotion::appear(hintCard_, std::nullopt, 6, 1, 0.3);
  ring_->drain();
}

void RecordingCountdownView::applyShape() {
  QRegion cards = RecordingHUDShape::region(card_->outline()).translated(card_->pos());
  cards += RecordingHUDShape::region(hintCard_->outline()).translated(hintCard_->pos());
  RecordingHUDShape::apply(this, cards, cards);
}

void RecordingCountdownView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyShape();
  setFocus(Qt::OtherFocusReason);
  if (!grabbing_) {
    grabbing_ = true;
    keyboard_->acquire(std::uint32_t(window()->winId()));
  }
}

void RecordingCountdownView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  releaseKeyboard();
}

void RecordingCountdownView::releaseKeyboard() {
  if (!grabbing_) return;
  grabbing_ = false;
  keyboard_->release();
}

void RecordingCountdownView::run(const std::function<void()>& callback) {
  // The owner usually closes the view from the callback; the keyboard is free before that. The owner also
  // clears the callbacks as it closes the view, so the one running is a copy.
  releaseKeyboard();
  if (const std::function<void()> running = callback) running();
}

void RecordingCountdownView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: run(onStartNow); return;
    case Qt::Key_Escape: run(onCancel); return;
    default: event->ignore();
  }
}

}  // namespace pictavo
