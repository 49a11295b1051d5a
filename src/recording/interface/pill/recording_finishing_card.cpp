#include "recording/interface/pill/recording_finishing_card.h"

#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/pill/recording_finishing_view.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

QRect screenVisibleFrame(const QRect& anchor) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().intersects(anchor)) return screen->availableGeometry();
  if (QScreen* primary = QGuiApplication::primaryScreen()) return primary->availableGeometry();
  return {};
}

}  // namespace

RecordingFinishingCard::RecordingFinishingCard() : RecordingFinishingCard(Hooks{}) {}

RecordingFinishingCard::RecordingFinishingCard(Hooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.visibleFrame) hooks_.visibleFrame = screenVisibleFrame;
}

RecordingFinishingCard::~RecordingFinishingCard() {
  pending_.cancel();
  delete panel_.data();
}

HUDPanel* RecordingFinishingCard::panel() const { return panel_; }

RecordingFinishingView* RecordingFinishingCard::view() const {
  return panel_ ? static_cast<RecordingFinishingView*>(panel_->contentView()) : nullptr;
}

void RecordingFinishingCard::setAnchor(const std::optional<QRect>& anchor, const std::optional<QRect>& fallback) {
  if (!anchor_) anchor_ = anchor;
  if (fallback) fallback_ = fallback;
}

void RecordingFinishingCard::schedule() {
  if (pending_.isPending() || panel_) return;
  if (delay_ <= std::chrono::milliseconds(0)) {
    build();
    return;
  }
  std::weak_ptr<int> alive = alive_;
  pending_ = MainTimers::shared().schedule(delay_, [this, alive] {
    if (alive.lock()) build();
  });
}

void RecordingFinishingCard::build() {
  pending_ = {};
  if (hooks_.stillFinishing && !hooks_.stillFinishing()) return;
  auto* view = new RecordingFinishingView;
  view->setProgress(progress_);
  auto* panel = new HUDPanel(view->size(), HUDPanel::statusBarLevel);
  panel->setIgnoresMouseEvents(true);
  panel->setContentView(view);
  panel_ = panel;
  const QRect anchorRect = anchor_.value_or(fallback_.value_or(QRect()));
  visible_ = hooks_.visibleFrame(anchorRect);
  centre_ = anchor_ ? QRectF(*anchor_).center()
                    : QPointF(visible_.x() + visible_.width() / 2.0, visible_.y() + visible_.height() - 60.0);
  place();
  QPointer<HUDPanel> weak(panel);
  view->onResize = [this, weak] {
    if (weak) place();
  };
  panel->orderFrontRegardless();
  view->animateIn();
}

void RecordingFinishingCard::place() {
  RecordingFinishingView* finishing = view();
  if (!finishing) return;
  panel_->setContentSize(finishing->size());
  panel_->move(placement(finishing->cardFrame(), centre_, visible_));
}

QPoint RecordingFinishingCard::placement(const QRect& card, QPointF centre, const QRect& visible) {
  const QRectF c(card);
  const QRectF v(visible);
  const double x0 = std::round(centre.x() - c.center().x());
  const double y0 = std::round(centre.y() - c.center().y());
  // Left wins over right; the bottom is kept clear, the top is not bounded.
  const double x = std::max(v.left() + 8 - c.left(), std::min(v.right() - 8 - c.right(), x0));
  const double y = std::min(v.bottom() - 8 - c.bottom(), y0);
  return {int(std::lround(x)), int(std::lround(y))};
}

void RecordingFinishingCard::setProgress(const std::optional<double>& progress) {
  progress_ = progress;
  if (RecordingFinishingView* finishing = view()) finishing->setProgress(progress);
}

void RecordingFinishingCard::hide() {
  pending_.cancel();
  pending_ = {};
  anchor_.reset();
  fallback_.reset();
  progress_.reset();
  if (RecordingFinishingView* finishing = view()) finishing->onResize = nullptr;
  dismissPanel(panel_, 0.16);
  panel_ = nullptr;
}

void RecordingFinishingCard::dismissPanel(QWidget* panel, double seconds) {
  if (!panel) return;
  QPointer<QWidget> weak(panel);
  const auto close = [weak] {
    if (!weak) return;
    weak->hide();
    weak->close();
    weak->deleteLater();
  };
  if (!panel->isVisible() || seconds <= 0) {
    close();
    return;
  }
  deleteByApplicationEnd(panel);
  if (auto* hud = qobject_cast<HUDPanel*>(panel)) hud->setIgnoresMouseEvents(true);
  QWidget* content = panel;
  if (auto* hud = qobject_cast<HUDPanel*>(panel); hud && hud->contentView()) content = hud->contentView();
  // Painted, so it fades with or without a compositing manager.
  auto* effect = OverlaySurfaceEffect::of(content);
  const bool shrinks = !RecordingMotion::isReduced();
  auto* fade = new QVariantAnimation;
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setDuration(int(std::lround(seconds * 1000)));
  fade->setEasingCurve(QEasingCurve::InCubic);
  QObject::connect(fade, &QVariantAnimation::valueChanged, effect, [effect, shrinks](const QVariant& v) {
    const double p = v.toDouble();
    effect->setOpacity(1 - p);
    if (shrinks) effect->setPlacement(0, 1 - 0.03 * p);
  });
  QObject::connect(fade, &QAbstractAnimation::finished, panel, close);
  Animations::add(panel, QStringLiteral("rec.dismiss"), fade);
}

}  // namespace pictavo
