#include "guides/recorder/step_recorder_hud.h"

#include "capture/overlay/hud/rec_hud_surface.h"
#include "capture/overlay/hud/rec_pill_button.h"
#include "capture/overlay/hud/rec_pulse_dot.h"
#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "guides/editor/tutorial_thumb_view.h"
#include "recording/interface/pill/recording_hud_shape.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {
namespace {

QString hudText(const char* english, const QList<L10nArgument>& arguments = {}) {
  return L10n::localized(QString::fromUtf8(english), arguments);
}

RecDivider* hudDivider() {
  auto* divider = new RecDivider;
  divider->setFixedSize(1, 18);
  return divider;
}

// Fades a panel's window to `opacity`; `done` runs at the end unless the animation is stopped first.
QPropertyAnimation* fadePanel(HUDPanel* panel, double opacity, double seconds, std::function<void()> done) {
  auto* animation = new QPropertyAnimation(panel, "windowOpacity", panel);
  animation->setDuration(int(std::lround(seconds * 1000)));
  animation->setEndValue(opacity);
  QObject::connect(animation, &QPropertyAnimation::finished, panel, std::move(done));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

void stopFades(HUDPanel* panel) {
  for (auto* animation : panel->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
    if (animation->propertyName() != "windowOpacity") continue;
    QObject::disconnect(animation, &QPropertyAnimation::finished, nullptr, nullptr);
    animation->stop();
  }
}

}  // namespace

StepRecorderHUD::StepRecorderHUD() {
  build();
  buildCard();
  update(0, false, 0, false, false, 0);
}

StepRecorderHUD::~StepRecorderHUD() {
  *alive_ = false;
  hideCard_.cancel();
  // A recorder kept until the end of the process outlives the application object and its windows.
  if (!QCoreApplication::instance()) return;
  delete capsule_.data();
  delete card_.data();
  for (const QPointer<QWidget>& ripple : ripples_) delete ripple.data();
}

void StepRecorderHUD::showRipple(const QColor& color, int number, bool rightClick, QPointF at) {
  std::erase_if(ripples_, [](const QPointer<QWidget>& ripple) { return ripple.isNull(); });
  ripples_.emplace_back(ClickRipple::show(color, number, rightClick, at));
}

void StepRecorderHUD::build() {
  const QMargins& room = capsuleShadowMargins;
  capsule_ = new HUDPanel(QSize(460 + room.left() + room.right(), capsuleHeight + room.top() + room.bottom()),
                          HUDPanel::statusBarLevel);
  capsule_->layout()->setContentsMargins(room);
  capsule_->setObjectName(QStringLiteral("recorder.hud"));
  capsule_->setWindowTitle(hudText("Recording controls"));
  auto* surface = new RecHUDSurface(22);
  surface->apply([] { return RecSurfaceStyle::background(); });
  // Drawn with the body into the panel's margin: a window shadow is the compositor's, and there may be none.
  RecordingBarStyle::applyHUDShadow(surface, surface->cornerRadius());
  // The role before anything that makes the element; the identifier before the name a screen reader says.
  setAccessibleRole(surface, QAccessible::ToolBar);
  setIdentifier(surface, QStringLiteral("recorder.capsule"));
  surface->setAccessibleName(hudText("Recording controls"));

  dot_ = new RecPulseDot;
  status_ = makeLabel(QString(), 13, Theme::hudText(), 1, false, Theme::FontWeight::semibold);
  timer_ = makeLabel(QStringLiteral("00:00"), 13, Theme::hudTextSecondary());
  timer_->setFont(Theme::monoFont(13));
  count_ = new QLabel;
  count_->setTextFormat(Qt::RichText);
  count_->setFont(Theme::digitsFont(13, Theme::FontWeight::semibold));
  pauseButton_ = new RecPillButton(hudText("Pause"), RecPillButton::Kind::plain, QStringLiteral("pause.fill"), 32);
  setIdentifier(pauseButton_, QStringLiteral("recorder.pause"));
  pauseButton_->setAccessibleName(pauseButton_->title());
  finishButton_ = new RecPillButton(hudText("Stop & Edit"), RecPillButton::Kind::primary, QStringLiteral("stop.fill"), 32);
  setIdentifier(finishButton_, QStringLiteral("recorder.finish"));
  finishButton_->setAccessibleName(finishButton_->title());
  discardButton_ = new SymbolButton(QStringLiteral("trash"), hudText("Discard Recording"), SymbolButton::Style::hud, 30);
  discardButton_->setPointSize(12);
  setIdentifier(discardButton_, QStringLiteral("recorder.discard"));
  discardButton_->setAccessibleName(hudText("Discard Recording"));
  discardButton_->setToolTip(hudText("Discard Recording"));

  // The HUD is held weakly: a button of a HUD already gone does nothing.
  const auto wire = [this](QAbstractButton* button, std::function<void()> StepRecorderHUD::* action) {
    QObject::connect(button, &QAbstractButton::clicked, button, [this, action, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock() && this->*action) (this->*action)();
    });
  };
  wire(pauseButton_, &StepRecorderHUD::onPause);
  wire(finishButton_, &StepRecorderHUD::onFinish);
  wire(discardButton_, &StepRecorderHUD::onDiscard);

  auto* row = new QHBoxLayout(surface);
  row->setContentsMargins(12, 0, 6, 0);
  row->setSpacing(0);
  const std::pair<QWidget*, int> items[] = {{dot_, 6},           {status_, 10},       {timer_, 10},
                                            {hudDivider(), 10},  {count_, 10},        {hudDivider(), 10},
                                            {pauseButton_, 6},   {finishButton_, 4},  {discardButton_, 0}};
  for (const auto& [view, spacing] : items) {
    row->addWidget(view, 0, Qt::AlignVCenter);
    if (spacing) row->addSpacing(spacing);
  }
  capsule_->setContentView(surface);
}

void StepRecorderHUD::buildCard() {
  card_ = new HUDPanel(QSize(360, cardHeight), HUDPanel::statusBarLevel);
  card_->setObjectName(QStringLiteral("recorder.card"));
  auto* surface = new RecStepCardSurface(14);
  surface->apply([] { return RecSurfaceStyle::raisedBackground(); });
  setIdentifier(surface, QStringLiteral("recorder.card"));
  surface->onPointer = [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) dismissCard();
  };
  thumbnail_ = new TutorialThumbView;
  thumbnail_->setRadius(6);
  thumbnail_->setFixedSize(84, 52);
  cardTitle_ = makeLabel(QString(), 13, Theme::hudText(), 1, false, Theme::FontWeight::semibold);
  cardDetail_ = makeLabel(QString(), 12, Theme::hudTextSecondary());
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  column->addWidget(cardTitle_);
  column->addWidget(cardDetail_);
  auto* row = new QHBoxLayout(surface);
  row->setContentsMargins(8, 0, 14, 0);
  row->setSpacing(12);
  row->addWidget(thumbnail_, 0, Qt::AlignVCenter);
  row->addLayout(column);
  cardRow_ = surface;
  card_->setContentView(surface);
}

QString StepRecorderHUD::statusText() const { return status_->text(); }
QString StepRecorderHUD::timerText() const { return timer_->text(); }
QString StepRecorderHUD::cardTitleText() const { return cardTitle_->text(); }
QString StepRecorderHUD::cardDetailText() const { return cardDetail_->text(); }

void StepRecorderHUD::update(int steps, bool paused, int pending, bool finishing, bool full, double elapsed) {
  dot_->setColor((paused || full ? Theme::hudCaution() : Theme::recordingRed()).resolve({.dark = true}));
  dot_->setPulsing(!paused && !finishing && !full);

  status_->setText(finishing ? hudText("Saving…") : full ? hudText("Guide full") : paused ? hudText("Paused") : hudText("Recording"));
  status_->setColor(full && !finishing ? Theme::hudCaution() : Theme::hudText());
  timer_->setText(Format::duration(elapsed));

  const bool left = finishing && pending > 0;
  const int shown = left ? pending : steps;
  countPlain_ = left ? hudText("%d left", {shown}) : shown == 1 ? hudText("1 step") : hudText("%d steps", {shown});
  // The number bold and monospaced inside the text; a translation without the digits stays plain.
  const QString digits = QString::number(shown);
  const qsizetype at = countPlain_.indexOf(digits);
  countDigits_ = at < 0 ? QString() : digits;
  const QColor text = Theme::hudText().resolve({.dark = true});
  QString html = QStringLiteral("<span style=\"color:%1; font-weight:400\">").arg(text.name(QColor::HexArgb));
  if (at < 0) {
    html += countPlain_.toHtmlEscaped();
  } else {
    html += countPlain_.left(at).toHtmlEscaped() +
            QStringLiteral("<span style=\"font-family:'%1'; font-weight:700\">%2</span>")
                .arg(Theme::monoFont(13, Theme::FontWeight::bold).family(), digits) +
            countPlain_.mid(at + digits.size()).toHtmlEscaped();
  }
  count_->setText(html + QStringLiteral("</span>"));
  count_->setAccessibleName(countPlain_);

  pauseButton_->setTitle(paused ? hudText("Resume") : hudText("Pause"));
  pauseButton_->setSymbolName(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
  pauseButton_->setEnabled(!finishing && !full);
  finishButton_->setEnabled(!finishing);
  discardButton_->setEnabled(!finishing);
  capsule_->contentView()->setAccessibleDescription(
      QStringList{status_->text(), timer_->text(), countPlain_}.join(QStringLiteral(", ")));

  // Refitted when a word or the number of digits changes, not on every tick.
  const QString key = QStringList{status_->text(), countPlain_, pauseButton_->title(),
                                  QString::number(timer_->text().size())}
                          .join(QChar(0x1F));
  if (key == capsuleLayoutKey_) return;
  capsuleLayoutKey_ = key;
  fit(capsule_, capsuleHeight);
}

// `width` and `height` are the body's; the panel adds its margins around it.
void StepRecorderHUD::fit(HUDPanel* panel, int height) {
  QWidget* content = panel->contentView();
  if (content->layout()) content->layout()->activate();
  const QMargins room = panel->layout()->contentsMargins();
  const int width = std::clamp(content->sizeHint().width(), 200, 640) + room.left() + room.right();
  height += room.top() + room.bottom();
  const QRect old = panel->geometry();
  if (old.width() == width && old.height() == height) return;
  // The centre and the top edge stay put.
  panel->setGeometry(old.x() + (old.width() - width) / 2, old.top(), width, height);
  panel->update();
  shape(panel);
}

QRect StepRecorderHUD::capsuleBody() const { return capsule_->geometry().marginsRemoved(capsuleShadowMargins); }

// Without a compositing manager the see-through corners and margin would paint black: the window is cut to its
// body there. Clicks beside the body reach the window below either way, where the user means to record them.
void StepRecorderHUD::shape(HUDPanel* panel) {
  if (!panel->isVisible()) return;
  auto* surface = static_cast<RecHUDSurface*>(panel->contentView());
  const QRect body = panel->rect().marginsRemoved(panel->layout()->contentsMargins());
  const double radius = std::min(surface->cornerRadius(), body.height() / 2.0);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(body), radius, radius);
  const QRegion region = RecordingHUDShape::region(outline);
  RecordingHUDShape::apply(panel, region, region);
}

void StepRecorderHUD::place() {
  QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect visible = screen->availableGeometry();
  const QRect body = capsuleBody();
  capsule_->move(visible.x() + (visible.width() - body.width()) / 2 - capsuleShadowMargins.left(),
                 visible.top() + 14 - capsuleShadowMargins.top());
  const QRect card = card_->geometry();
  card_->move(visible.left() + (visible.width() - card.width()) / 2, capsuleBody().bottom() + 1 + 10);
}

void StepRecorderHUD::show() {
  screen_ = QGuiApplication::screenAt(QCursor::pos());
  if (!screen_) screen_ = QGuiApplication::primaryScreen();
  place();
  const bool wasVisible = capsule_->isVisible();
  capsule_->setWindowOpacity(1);
  capsule_->orderFrontRegardless();
  shape(capsule_);
  if (!wasVisible) RecordingMotion::appear(capsule_->contentView(), std::nullopt, -8, 0.97, 0.34);
}

void StepRecorderHUD::hide() {
  hideCard_.cancel();
  ++cardGeneration_;
  dot_->setPulsing(false);
  stopFades(card_);
  capsule_->orderOut();
  card_->orderOut();
}

void StepRecorderHUD::showCard(double seconds) {
  card_->setWindowTitle(cardTitle_->text());
  fit(card_, cardHeight);
  place();
  // Never under the pointer: the user is about to click there.
  if (card_->geometry().adjusted(-8, -8, 8, 8).contains(QCursor::pos())) {
    hideCard_.cancel();
    ++cardGeneration_;
    stopFades(card_);
    card_->orderOut();
    return;
  }
  const std::uint64_t generation = ++cardGeneration_;
  const bool shown = card_->isVisible() && card_->windowOpacity() > 0.5;
  stopFades(card_);
  card_->setWindowOpacity(1);
  card_->orderFrontRegardless();
  shape(card_);
  if (!shown) RecordingMotion::appear(card_->contentView(), std::nullopt, -6, 0.97, 0.3);
  hideCard_.cancel();
  hideCard_ = MainTimers::shared().schedule(
      std::chrono::milliseconds(std::lround(seconds * 1000)), [this, generation, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || generation != cardGeneration_) return;
        if (Motion::reduceMotion()) return card_->orderOut();
        fadeOutCard(0.25);
      });
}

void StepRecorderHUD::fadeOutCard(double seconds) {
  const std::uint64_t generation = cardGeneration_;
  fadePanel(card_, 0, seconds, [this, generation, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock() && generation == cardGeneration_) card_->orderOut();
  });
}

void StepRecorderHUD::dismissCard() {
  if (!card_->isVisible()) return;
  hideCard_.cancel();
  ++cardGeneration_;
  stopFades(card_);
  if (Motion::reduceMotion()) return card_->orderOut();
  fadeOutCard(0.12);
}

void StepRecorderHUD::showStep(int number, const QString& title, const std::optional<QString>& appName,
                               const QImage& image) {
  thumbnail_->setImage(image);
  thumbnail_->setVisible(true);
  thumbnail_->setAccessibleName(hudText("Step %d screenshot", {number}));
  cardRow_->layout()->setContentsMargins(8, 0, 14, 0);
  cardTitle_->setText(hudText("Step %d · %@", {number, title}));
  cardDetail_->setText(appName ? hudText("%@ · Only clicks are recorded, never keystrokes", {*appName})
                               : hudText("Only clicks are recorded, never keystrokes"));
  showCard(stepCardSeconds);
  announce(card_->contentView(), cardTitle_->text(), AnnouncementPriority::medium);
}

void StepRecorderHUD::showHint(bool continuing) {
  thumbnail_->setVisible(false);
  cardRow_->layout()->setContentsMargins(14, 0, 14, 0);
  cardTitle_->setText(continuing ? hudText("Continue clicking to add steps") : hudText("Click anywhere to record a step"));
  cardDetail_->setText(hudText("Only clicks are recorded, never keystrokes"));
  showCard(hintSeconds);
}

}  // namespace pictavo
