#include "voice/spoken_label_views.h"

#include "annotate/annotation_renderer.h"
#include "annotate/spoken_label_look.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pictavo {
namespace {

void paintGlass(QWidget* view, double radius) {
  QPainter p(view);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(view->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double corner = std::min(r.height() / 2, radius);
  QLinearGradient surface(r.topLeft(), r.bottomLeft());
  surface.setColorAt(0, QColor::fromRgbF(0.106f, 0.125f, 0.157f, 0.95f));
  surface.setColorAt(1, QColor::fromRgbF(0.047f, 0.059f, 0.078f, 0.95f));
  p.setBrush(surface);
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1));
  p.drawRoundedRect(r, corner, corner);
}

// The glass's shadow lies outside the view, so an effect draws it; the same effect fades the view out.
void castGlassShadow(QWidget* view, double radius) {
  OverlaySurfaceEffect::of(view)->setShadow(OverlaySurfaceEffect::Shadow{Qt::black, radius, 5, 3, 0.32});
}

// Out of sight at once where nobody would see a fade, else over 0.2 s; either way it takes no more clicks.
void fadeOut(QWidget* view, const QWidget* overlay) {
  if (!view) return;
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (Motion::reduceMotion() || !overlay->isVisible()) {
    delete view;
    return;
  }
  auto* fade = new QVariantAnimation;
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setDuration(200);
  OverlaySurfaceEffect* effect = OverlaySurfaceEffect::of(view);
  QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                   [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
  QObject::connect(fade, &QAbstractAnimation::finished, view, [view] { view->deleteLater(); });
  Animations::add(view, QStringLiteral("fadeOut"), fade);
}

// White at 0.28 blended toward the heads-up accent.
QColor glowColor(double blend) {
  const QColor glow = QColor::fromRgbF(1, 1, 1, 0.28f);
  const QColor accent = Theme::hudAccent().resolve(Appearance{.dark = true});
  auto mix = [blend](double a, double b) { return float(a + (b - a) * blend); };
  return QColor::fromRgbF(mix(glow.redF(), accent.redF()), mix(glow.greenF(), accent.greenF()),
                          mix(glow.blueF(), accent.blueF()), mix(glow.alphaF(), accent.alphaF()));
}

QFont pillFont() { return Theme::font(13, Theme::FontWeight::medium); }

class PillView : public QWidget {
 public:
  PillView(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setIdentifier(this, QStringLiteral("spokenLabels.note"));
    setAccessibleName(text);
    castGlassShadow(this, 9);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    paintGlass(this, 9);
    QPainter p(this);
    p.setFont(pillFont());
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(10, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QString text_;
};

class TipView : public QWidget {
 public:
  TipView(QWidget* parent, std::function<void()> turnOn, std::function<void()> dismiss) : QWidget(parent) {
    setIdentifier(this, QStringLiteral("spokenLabels.tip"));
    setAccessibleName(L10n::localized(QStringLiteral("Label shapes by speaking")));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(8);
    auto* icon = new SymbolView(this);
    icon->setSymbol(symbolImage(QStringLiteral("mic.fill"), 13, Theme::FontWeight::semibold));
    icon->setTint(Theme::hudAccent());
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Label* title = makeLabel(L10n::localized(QStringLiteral("Label shapes by speaking")), 13, Theme::hudText(), 1,
                             false, Theme::FontWeight::semibold);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    titleRow->addWidget(icon, 0, Qt::AlignVCenter);
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    Label* text = makeLabel(L10n::localized(QStringLiteral(
                                "After you draw a shape, Pictavo listens and adds what you say beside it. Your voice "
                                "stays on this computer unless a voice relay is set.")),
                            12, Theme::hudTextSecondary(), 3);
    text->setPreferredMaxLayoutWidth(272);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch();
    auto* notNow = new OBButton(L10n::localized(QStringLiteral("Not Now")), OBButton::Style::hud, OBButton::Size::small, std::nullopt, this);
    auto* on = new OBButton(L10n::localized(QStringLiteral("Turn On")), OBButton::Style::hudPrimary, OBButton::Size::small, std::nullopt, this);
    setIdentifier(notNow, QStringLiteral("spokenLabels.tip.notNow"));
    setIdentifier(on, QStringLiteral("spokenLabels.tip.turnOn"));
    connect(notNow, &QAbstractButton::clicked, this, [dismiss] { if (dismiss) dismiss(); });
    connect(on, &QAbstractButton::clicked, this, [turnOn] { if (turnOn) turnOn(); });
    buttons->addWidget(notNow);
    buttons->addWidget(on);
    castGlassShadow(this, 12);
    stack->addLayout(titleRow);
    stack->addWidget(text);
    stack->addLayout(buttons);
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintGlass(this, 12); }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

namespace SpokenLabelControls {

QRectF cancelRect(const QRectF& r) { return {r.left() + 5, r.center().y() - 10.5, 21, 21}; }
QRectF stopRect(const QRectF& r) { return {r.right() - 5 - 21, r.center().y() - 10.5, 21, 21}; }

double barHeight(int index, double level, const QRectF& r) {
  static constexpr double weights[barCount] = {0.55, 0.8, 1.0, 0.8, 0.55};
  const double h = r.height() - 8;
  return std::clamp(3 + (h - 3) * level * weights[std::clamp(index, 0, barCount - 1)], 3.0, h);
}

double normalizedLevel(double level) { return std::clamp((level - 0.3) / 0.45, 0.0, 1.0); }

QRectF transcribingRect(const QRectF& r) { return {r.center().x() - 26.5, r.top(), 53, r.height()}; }

std::pair<double, double> barShape(int index, bool reduced, double time) {
  const int i = std::clamp(index, 0, barCount - 1);
  if (reduced) {
    static constexpr double heights[barCount] = {6, 9, 12, 9, 6};
    return {heights[i], 0.35};
  }
  const double p = 2 * std::fmod(time, 1.2) / 1.2 - 0.5;
  const double x = (0.25 * i - p) / 0.24;
  const double b = std::exp(-x * x);
  return {4 + 10 * b, b};
}

}  // namespace SpokenLabelControls

const QString SpokenLabelCapsuleView::glowKey = QStringLiteral("light");
const QString SpokenLabelCapsuleView::barsKey = QStringLiteral("bars");

SpokenLabelCapsuleView::SpokenLabelCapsuleView(QWidget* parent) : QWidget(parent) {
  setIdentifier(this, QStringLiteral("spokenLabels.capsule"));
  setAccessibleName(L10n::localized(QStringLiteral("Listening for a label")));
  cancel_ = new SymbolButton(QStringLiteral("xmark.circle.fill"), L10n::localized(QStringLiteral("Cancel")),
                             SymbolButton::Style::hud, 21, this);
  stop_ = new SymbolButton(QStringLiteral("checkmark.circle.fill"), L10n::localized(QStringLiteral("Done")),
                           SymbolButton::Style::hud, 21, this);
  setIdentifier(cancel_, QStringLiteral("spokenLabels.cancel"));
  setIdentifier(stop_, QStringLiteral("spokenLabels.done"));
  connect(cancel_, &QAbstractButton::clicked, this, [this] { if (onCancel) onCancel(); });
  connect(stop_, &QAbstractButton::clicked, this, [this] { if (onStop) onStop(); });
  barsShown_.fill(3);
  barsFrom_ = barsShown_;
  castGlassShadow(this, 15);
}

QRectF SpokenLabelCapsuleView::reference() const {
  return {width() / 2.0 - 52, height() / 2.0 - 15, 104, 30};
}

void SpokenLabelCapsuleView::update(const QRect& frame, bool transcribing) {
  const bool changed = transcribing != transcribing_;
  if (changed && !Motion::reduceMotion()) RecordingMotion::crossFade(this, 0.16);
  transcribing_ = transcribing;
  const QSize before = size();
  setGeometry(transcribing ? SpokenLabelControls::transcribingRect(QRectF(frame)).toRect() : frame);
  cancel_->setVisible(!transcribing);
  stop_->setVisible(!transcribing);
  setAccessibleName(L10n::localized(transcribing ? QStringLiteral("Adding the label") : QStringLiteral("Listening for a label")));
  const QRectF r = reference();
  cancel_->setGeometry(SpokenLabelControls::cancelRect(r).toRect());
  stop_->setGeometry(SpokenLabelControls::stopRect(r).toRect());
  if (changed) {
    Animations::remove(this, barsKey);
    Animations::remove(this, glowKey);
    if (transcribing) startGlow();
  }
  // A refresh that moves nothing leaves easing bars alone.
  if (changed || size() != before) updateBars(false);
}

// One period of the moving light, repeated until the capsule goes; nobody sees it off screen or wants it
// under Reduce Motion, where the bars stand still.
void SpokenLabelCapsuleView::startGlow() {
  if (Motion::reduceMotion() || !isVisible()) return;
  auto* glow = new QVariantAnimation;
  glow->setStartValue(0.0);
  glow->setEndValue(SpokenLabelControls::wavePeriod);
  glow->setDuration(int(SpokenLabelControls::wavePeriod * 1000));
  glow->setLoopCount(-1);
  connect(glow, &QVariantAnimation::valueChanged, this, [this](const QVariant& time) {
    glowTime_ = time.toDouble();
    QWidget::update();
  });
  connect(glow, &QObject::destroyed, this, [this] { glowTime_.reset(); });
  glowTime_ = 0;
  Animations::add(this, glowKey, glow);
}

void SpokenLabelCapsuleView::setLevel(double normalized) {
  if (normalized == level_) return;
  level_ = normalized;
  if (!transcribing_) updateBars(true);
}

// Listening bars ease to the level's heights in 0.08 s; nothing else of the capsule changes.
void SpokenLabelCapsuleView::updateBars(bool animated) {
  const QRectF r = reference();
  std::array<double, SpokenLabelControls::barCount> target{};
  for (int i = 0; i < SpokenLabelControls::barCount; ++i) target[i] = SpokenLabelControls::barHeight(i, level_, r);
  if (!animated || !isVisible() || transcribing_) {
    Animations::remove(this, barsKey);
    barsShown_ = target;
    QWidget::update();
    return;
  }
  barsFrom_ = barsShown_;
  auto* ease = new QVariantAnimation;
  ease->setStartValue(0.0);
  ease->setEndValue(1.0);
  ease->setDuration(80);
  connect(ease, &QVariantAnimation::valueChanged, this, [this, target](const QVariant& value) {
    const double t = value.toDouble();
    for (int i = 0; i < SpokenLabelControls::barCount; ++i) barsShown_[i] = barsFrom_[i] + (target[i] - barsFrom_[i]) * t;
    QWidget::update(reference().toAlignedRect());
  });
  Animations::add(this, barsKey, ease);
}

std::array<SpokenLabelCapsuleView::Bar, SpokenLabelControls::barCount> SpokenLabelCapsuleView::bars() const {
  std::array<Bar, SpokenLabelControls::barCount> bars{};
  for (int i = 0; i < SpokenLabelControls::barCount; ++i) {
    if (!transcribing_) {
      bars[i] = {barsShown_[i], 0};
      continue;
    }
    const auto [height, blend] = glowTime_ ? SpokenLabelControls::barShape(i, false, *glowTime_)
                                           : SpokenLabelControls::barShape(i, true, 0);
    bars[i] = {height, blend};
  }
  return bars;
}

void SpokenLabelCapsuleView::paintEvent(QPaintEvent*) {
  paintGlass(this, 15);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF r = reference();
  const auto shown = bars();
  for (int i = 0; i < SpokenLabelControls::barCount; ++i) {
    p.setBrush(transcribing_ ? glowColor(shown[i].blend) : QColor(Qt::white));
    const double left = r.center().x() - 13.5 + 6 * i;
    p.drawRoundedRect(QRectF(left, r.center().y() - shown[i].height / 2, 3, shown[i].height), 1.5, 1.5);
  }
}

void SpokenLabelCapsuleView::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The overlay itself only draws previews and lets every click through; capsules, pills and the tip are its
// siblings on the host, so that capsules and the tip take their own clicks.
SpokenLabelOverlayView::SpokenLabelOverlayView(QWidget* host) : QWidget(host) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  show();
  raise();
}

SpokenLabelOverlayView::~SpokenLabelOverlayView() {
  for (auto& [session, view] : capsules_) delete view.data();
  for (const auto& pill : pills_) delete pill.data();
  delete tip_.data();
}

QRectF SpokenLabelOverlayView::widgetRect(const QRectF& r) const {
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

QSizeF SpokenLabelOverlayView::pillSize(const QString& text) {
  const QSizeF measured = QFontMetricsF(pillFont()).size(Qt::TextSingleLine, text);
  return {std::ceil(measured.width()) + 24, std::ceil(measured.height()) + 14};
}

QSizeF SpokenLabelOverlayView::tipSize() {
  static const QSizeF size = [] {
    TipView probe(nullptr, nullptr, nullptr);
    return QSizeF(300, std::ceil(probe.layout()->heightForWidth(300) > 0 ? probe.layout()->heightForWidth(300)
                                                                         : probe.sizeHint().height()));
  }();
  return size;
}

SpokenLabelCapsuleView* SpokenLabelOverlayView::capsule(SpokenLabelSession* session) const {
  const auto found = capsules_.find(session);
  return found == capsules_.end() ? nullptr : found->second.data();
}

void SpokenLabelOverlayView::apply(const Content& content) {
  const bool samePills = content.pills == content_.pills;
  const std::vector<Pill> shownPills = std::exchange(content_, content).pills;
  std::map<SpokenLabelSession*, QPointer<SpokenLabelCapsuleView>> kept;
  for (const Capsule& c : content.capsules) {
    SpokenLabelCapsuleView* view = capsule(c.session);
    if (!view) {
      view = new SpokenLabelCapsuleView(parentWidget());
      SpokenLabelSession* session = c.session;
      QPointer<SpokenLabelOverlayView> self(this);
      view->onCancel = [self, session] { if (self && self->onCancel) self->onCancel(session); };
      view->onStop = [self, session] { if (self && self->onStop) self->onStop(session); };
      view->show();
    }
    kept[c.session] = view;
    capsules_.erase(c.session);
  }
  for (auto& [session, view] : capsules_) delete view.data();
  capsules_ = std::move(kept);
  if (!samePills) {
    // A pill that says the same moves with its shape (a zoom, a scroll); only new words fade in and are announced.
    std::vector<QPointer<QWidget>> shown;
    for (std::size_t i = 0; i < content.pills.size(); ++i) {
      const Pill& pill = content.pills[i];
      QPointer<QWidget> view = i < pills_.size() && i < shownPills.size() && shownPills[i].text == pill.text
                                   ? std::exchange(pills_[i], nullptr)
                                   : nullptr;
      if (!view) {
        view = new PillView(pill.text, parentWidget());
        view->show();
        announce(view, pill.text, AnnouncementPriority::medium);
      }
      view->setGeometry(widgetRect(pill.frame).toRect());
      shown.push_back(view);
    }
    for (const auto& pill : pills_) fadeOut(pill, this);
    pills_ = std::move(shown);
  }
  if (!content.tip && tip_) {
    fadeOut(tip_, this);
    tip_ = nullptr;
  } else if (content.tip) {
    if (!tip_) {
      QPointer<SpokenLabelOverlayView> self(this);
      tip_ = new TipView(parentWidget(), [self] { if (self && self->onTurnOn) self->onTurnOn(); },
                         [self] { if (self && self->onDismissTip) self->onDismissTip(); });
      tip_->show();
    }
    tip_->setGeometry(widgetRect(*content.tip).toRect());
    tip_->raise();
  }
  raise();
  for (const auto& pill : pills_) {
    if (pill) pill->raise();
  }
  for (const Capsule& c : content.capsules) {
    SpokenLabelCapsuleView* view = capsules_[c.session];
    if (!view) continue;
    view->update(widgetRect(c.frame).toRect(), c.transcribing);
    view->setLevel(SpokenLabelControls::normalizedLevel(c.level));
    view->raise();
  }
  QWidget::update();
}

void SpokenLabelOverlayView::setLevel(double level, SpokenLabelSession* session) {
  if (auto* view = capsule(session)) view->setLevel(SpokenLabelControls::normalizedLevel(level));
}

bool SpokenLabelOverlayView::hitsControl(const QPoint& globalPoint) const {
  if (!parentWidget() || isHidden()) return false;
  auto hits = [&](const QWidget* w) { return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(globalPoint)); };
  if (hits(tip_.data())) return true;
  return std::any_of(capsules_.begin(), capsules_.end(), [&](const auto& entry) { return hits(entry.second.data()); });
}

// The previews are drawn as the labels they become, all in one layer at 0.75, so that overlapping ones do not
// darken each other.
void SpokenLabelOverlayView::paintEvent(QPaintEvent*) {
  const QTransform& transform = content_.transform;
  if (content_.previews.empty() || !transform.isInvertible()) return;
  const qreal ratio = devicePixelRatioF();
  QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    // Canvas points (y up) to overlay points (y up) to this widget (y down).
    const QTransform flip(1, 0, 0, -1, 0, height());
    lp.setTransform(transform * flip);
    const QRectF visible = transform.inverted().mapRect(QRectF(0, 0, width(), height()));
    AnnotationRenderer::draw(lp, content_.previews, RenderAssets(), visible, transform.m11());
  }
  QPainter p(this);
  p.setOpacity(0.75);
  p.drawImage(QPointF(0, 0), layer);
}

SpokenLabelToggle::SpokenLabelToggle(std::function<void()> action, QWidget* parent) : QWidget(parent) {
  setFixedSize(30, 30);
  button_ = new SymbolButton(QStringLiteral("mic"), L10n::localized(QStringLiteral("Speak After Each Shape")),
                             SymbolButton::Style::toolbar, 30, this);
  setIdentifier(button_, QStringLiteral("spokenLabels.toggle"));
  connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] { if (action) action(); });
  dot_ = new QWidget(this);
  dot_->setGeometry(20, 4, 6, 6);
  dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px").arg(Theme::warning().resolve().name()));
  dot_->hide();
}

void SpokenLabelToggle::setAvailability(SpokenLabelAvailability availability) {
  availability_ = availability;
  const SpokenLabelLook look = SpokenLabelLook::of(availability);
  button_->setSymbolName(look.symbol);
  button_->setTint(look.accent ? std::optional(Theme::accentText()) : std::nullopt);
  dot_->setVisible(look.warningDot);
  button_->setToolTip(look.toolTip);
  button_->setAccessibleDescription(look.value);
}

}  // namespace pictavo
