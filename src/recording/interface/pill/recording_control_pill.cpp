#include "recording/interface/pill/recording_control_pill.h"

#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "recording/interface/fitting_text_width.h"
#include "recording/interface/pill/recording_dot_view.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "recording/interface/pill/recording_hud_card.h"
#include "recording/interface/pill/recording_hud_shape.h"
#include "recording/interface/pill/recording_meter_view.h"
#include "recording/interface/pill/recording_pill_button.h"
#include "recording/interface/pill/recording_progress_view.h"
#include "capture/overlay/hud/recording_bar_meter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

namespace S = RecordingBarStyle;
constexpr double pillCardHeight = 52;
// The note (26 high) and its gap (8) below the card.
constexpr double pillNoteRoom = 34;
constexpr Appearance pillLook{.dark = true};

QColor pillTheme(const ThemeColor& color) { return color.resolve(pillLook); }

// The blue "GIF" badge: a rounded fill behind centred text.
class RecordingGIFBadge : public Label {
 public:
  explicit RecordingGIFBadge(QWidget* parent) : Label(QStringLiteral("GIF"), parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath body;
      body.addRoundedRect(QRectF(rect()), 5, 5);
      painter.fillPath(body, pillTheme(Theme::accent()));
    }
    Label::paintEvent(event);
  }
};

Label* pillLabel(const QString& text, double size, const QColor& color, double weight, QWidget* parent) {
  Label* label = makeLabel(text, size, ThemeColor::fixed(color), 1, false, weight);
  label->setParent(parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

void setPillLabelColor(QLabel* label, const QColor& color) {
  if (auto* kit = qobject_cast<Label*>(label)) kit->setColor(ThemeColor::fixed(color));
  else {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
  }
}

double measured(const QString& text, const QFont& font) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

}  // namespace

RecordingControlPill::RecordingControlPill(const RecordingOptions& options, const std::optional<QString>& stopShortcut,
                                           QWidget* parent)
    : QWidget(parent), options_(options) {
  setIdentifier(this, QStringLiteral("rec.pill"));
  noteCard_ = new RecordingHUDCard(13, 10, 4, this);
  card_ = new RecordingHUDCard(18, 18, 10, this);
  setAccessibleRole(card_, QAccessible::ToolBar);
  card_->setAccessibleName(L10n::localized(QStringLiteral("Recording Controls")));
  // The pointer is an arrow over the pill whatever the recorded application shows.
  card_->setCursor(Qt::ArrowCursor);

  dot_ = new RecordingDotView(card_);
  state_ = pillLabel(QString(), 13, pillTheme(Theme::hudCaution()), Theme::FontWeight::semibold, card_);
  time_ = new QLabel(QStringLiteral("00:00"), card_);
  time_->setFont(Theme::digitsFont(15, Theme::FontWeight::semibold));
  time_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setPillLabelColor(time_, S::text());
  setIdentifier(time_, QStringLiteral("rec.pill.time"));
  detail_ = pillLabel(QString(), 12, S::secondaryText(), Theme::FontWeight::medium, card_);
  gifBadge_ = new RecordingGIFBadge(card_);
  static_cast<Label*>(gifBadge_)->setColor(Theme::white());
  gifBadge_->setFont(Theme::font(11, Theme::FontWeight::bold));
  static_cast<Label*>(gifBadge_)->setTextAlignment(Qt::AlignCenter);
  progress_ = new RecordingProgressView(card_);
  meter_ = new RecordingMeterView(card_);
  note_ = pillLabel(QString(), 12, S::text(), Theme::FontWeight::regular, noteCard_);
  static_cast<Label*>(note_)->setTextAlignment(Qt::AlignCenter);

  const auto button = [this](RecordingPillButton::Style style, const char* symbol, const char* title,
                             const char* label, const char* identifier, std::function<void()> RecordingControlPill::*callback) {
    auto* b = new RecordingPillButton(style, QString::fromUtf8(symbol),
                                      *title ? L10n::localized(QString::fromUtf8(title)) : QString(),
                                      L10n::localized(QString::fromUtf8(label)), QString::fromUtf8(identifier), card_);
    QObject::connect(b, &QAbstractButton::clicked, this, [this, callback] {
      // Stop and discard close the pill from inside the callback, so the one running is a copy.
      if (const std::function<void()> run = this->*callback) run();
    });
    return b;
  };
  using Style = RecordingPillButton::Style;
  markerButton_ = button(Style::control, "flag", "", "Add Marker", "rec.pill.marker", &RecordingControlPill::onMarker);
  pauseButton_ = button(Style::control, "pause.fill", "Pause", "Pause Recording", "rec.pill.pause", &RecordingControlPill::onPause);
  restartButton_ = button(Style::control, "arrow.counterclockwise", "", "Restart Recording", "rec.pill.restart",
                          &RecordingControlPill::onRestart);
  discardButton_ = button(Style::control, "trash", "", "Discard Recording", "rec.pill.discard", &RecordingControlPill::onDiscard);
  stopButton_ = button(Style::stop, "stop.fill", "Stop", "Stop Recording", "rec.pill.stop", &RecordingControlPill::onStop);
  markerButton_->setToolTip(L10n::localized(QStringLiteral("Add Marker")));
  pauseButton_->setTextSlot(std::max(RecordingPillButton::measuredWidth(L10n::localized(QStringLiteral("Pause")), RecordingPillButton::titleFont()),
                                     RecordingPillButton::measuredWidth(L10n::localized(QStringLiteral("Resume")), RecordingPillButton::titleFont())));
  stopButton_->setTrailingKey(stopShortcut);
  stopButton_->setShortcut(stopShortcut);

  update(Phase::recording, 0, 0);
}

RecordingControlPill::~RecordingControlPill() { markerFlash_.cancel(); }

bool RecordingControlPill::nearLimit() const {
  return isGIF() && elapsed_ >= RecordingOptions::gifMaximumDuration - 5;
}

void RecordingControlPill::update(Phase phase, double elapsed, float level) {
  const bool first = !shown_.has_value();
  phase_ = phase;
  elapsed_ = elapsed;
  const double limit = RecordingOptions::gifMaximumDuration;
  const QString text = isGIF() ? Format::duration(std::min(limit, elapsed)) + QStringLiteral(" / ") + Format::duration(limit)
                               : Format::duration(elapsed);
  if (text != time_->text() || first) {
    time_->setText(text);
    refreshAccessibilityValue();
  }
  if (isGIF()) progress_->setFraction(std::min(elapsed / limit, 1.0));
  meter_->bars()->setLevel(level);
  const Look look{phase, nearLimit(), !isGIF() && elapsed >= 3600};
  if (shown_ == look) return;
  shown_ = look;
  applyLook(look);
  if (!first && look.nearLimit && isVisible())
    RecordingMotion::appear(noteCard_, std::nullopt, 4, 1, 0.22);
}

void RecordingControlPill::applyLook(const Look& look) {
  const bool paused = look.phase == Phase::paused;
  const bool starting = look.phase == Phase::starting;
  dot_->setColor(paused ? pillTheme(Theme::hudCaution())
                        : starting ? S::tertiaryText() : pillTheme(Theme::recordingRed()));
  dot_->setPulses(look.phase == Phase::recording);
  state_->setText(paused ? L10n::localized(QStringLiteral("Paused"))
                         : starting ? L10n::localized(QStringLiteral("Starting…")) : QString());
  setPillLabelColor(state_, paused ? pillTheme(Theme::hudCaution()) : S::secondaryText());
  pauseButton_->setEnabled(!starting);
  restartButton_->setEnabled(!starting);
  markerButton_->setEnabled(look.phase == Phase::recording);
  const QColor caution = pillTheme(Theme::hudCaution());
  setPillLabelColor(time_, look.nearLimit ? caution : S::text());
  progress_->setColor(look.nearLimit ? caution : pillTheme(Theme::hudAccent()));
  detail_->setText(L10n::localized(QStringLiteral("MP4 · %d fps"), {options_.framesPerSecond}));
  pauseButton_->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
  pauseButton_->setText(L10n::localized(paused ? QStringLiteral("Resume") : QStringLiteral("Pause")));
  pauseButton_->setLabel(L10n::localized(paused ? QStringLiteral("Resume Recording") : QStringLiteral("Pause Recording")));
  pauseButton_->setEmphasized(paused);
  applyPauseShortcut();
  refreshAccessibilityValue();
  note_->setText(look.nearLimit
                     ? L10n::localized(QStringLiteral("A GIF stops at 30 seconds. Record a video for anything longer."))
                     : L10n::localized(QStringLiteral(
                           "The frame and these controls aren't recorded; clicks, keystrokes and the camera are.")));
  layOut();
}

void RecordingControlPill::refreshAccessibilityValue() {
  switch (phase_) {
    case Phase::paused: accessibilityValue_ = L10n::localized(QStringLiteral("Paused, %@"), {time_->text()}); break;
    case Phase::recording: accessibilityValue_ = time_->text(); break;
    case Phase::starting: accessibilityValue_ = L10n::localized(QStringLiteral("Starting…")); break;
  }
  setAccessibleValue(card_, accessibilityValue_);
}

void RecordingControlPill::setPauseShortcut(const std::optional<QString>& shortcut) {
  pauseShortcut_ = shortcut;
  applyPauseShortcut();
}

void RecordingControlPill::setMarkerShortcut(const std::optional<QString>& shortcut) {
  markerShortcut_ = shortcut;
  applyMarkerShortcut();
}

void RecordingControlPill::applyPauseShortcut() {
  pauseButton_->setShortcut(pauseShortcut_);
  pauseButton_->setToolTip(pauseShortcut_ ? pauseButton_->label() + QStringLiteral("  ") + *pauseShortcut_ : QString());
}

void RecordingControlPill::applyMarkerShortcut() {
  markerButton_->setShortcut(markerShortcut_);
  const QString title = L10n::localized(QStringLiteral("Add Marker"));
  markerButton_->setToolTip(markerShortcut_ ? title + QStringLiteral("  ") + *markerShortcut_ : title);
}

void RecordingControlPill::setShowsNote(bool shows) {
  if (shows == showsNote_) return;
  showsNote_ = shows;
  auto* effect = OverlaySurfaceEffect::of(noteCard_);
  const QString fadeKey = QStringLiteral("rec.note.fade");
  if (!shows && !nearLimit() && isVisible() && noteCard_->isVisible()) {
    auto* fade = new QPropertyAnimation(effect, "opacity");
    fade->setStartValue(effect->opacity());
    fade->setEndValue(0.0);
    fade->setDuration(180);
    QPointer<RecordingControlPill> weak(this);
    QObject::connect(fade, &QAbstractAnimation::finished, this, [weak, effect] {
      if (!weak || weak->showsNote_) return;
      weak->layOut();
      effect->setOpacity(1);
    });
    Animations::add(noteCard_, fadeKey, fade);
    return;
  }
  Animations::remove(noteCard_, fadeKey);
  effect->setOpacity(1);
  layOut();
  if (shows && isVisible()) RecordingMotion::appear(noteCard_, std::nullopt, 4, 1, 0.22);
}

void RecordingControlPill::flashMarker() {
  markerFlash_.cancel();
  markerButton_->setSymbol(QStringLiteral("flag.fill"));
  markerButton_->setEmphasized(true);
  QPointer<RecordingControlPill> weak(this);
  markerFlash_ = MainTimers::shared().schedule(std::chrono::milliseconds(600), [weak] {
    if (!weak) return;
    weak->markerButton_->setSymbol(QStringLiteral("flag"));
    weak->markerButton_->setEmphasized(false);
  });
}

void RecordingControlPill::animateIn() {
  RecordingMotion::appear(card_, std::nullopt, 8, 0.97, 0.28);
  if (!noteCard_->isHidden()) RecordingMotion::appear(noteCard_, std::nullopt, 4, 1, 0.3);
}

QRect RecordingControlPill::cardFrame() const { return card_->geometry(); }

QRect RecordingControlPill::contentFrame() const {
  return noteCard_->isHidden() ? card_->geometry() : card_->geometry().united(noteCard_->geometry());
}

QRect RecordingControlPill::placementFrame() const {
  return contentFrame().united(card_->geometry().adjusted(0, 0, 0, int(pillNoteRoom)));
}

void RecordingControlPill::layOut() {
  const auto in = [](QWidget* view, double x, double y, double w, double h) {
    view->setGeometry(hudFrame(x, y, w, h, pillCardHeight));
  };
  std::vector<double> dividers;
  double x = 0;
  if (isGIF()) {
    dot_->hide();
    gifBadge_->show();
    in(gifBadge_, 16, 16, 34, 20);
    time_->setFont(Theme::digitsFont(13, Theme::FontWeight::semibold));
    const double w = measured(QStringLiteral("00:00 / 00:30"), time_->font()) + 2;
    in(time_, 60, 22, w, 18);
    progress_->show();
    in(progress_, 61, 13, w - 2, 4);
    x = 60 + w + 12;
    state_->hide();
    detail_->hide();
    meter_->hide();
  } else {
    gifBadge_->hide();
    progress_->hide();
    dot_->show();
    in(dot_, 16, 21, 10, 10);
    double c = 36;
    if (phase_ == Phase::recording) {
      state_->hide();
    } else {
      const double s = fittingTextWidth(state_);
      state_->show();
      in(state_, 36, 17, s, 18);
      c = 36 + s + 8;
    }
    const double w = measured(elapsed_ >= 3600 ? QStringLiteral("00:00:00") : QStringLiteral("00:00"), time_->font()) + 2;
    in(time_, c, 16, w, 20);
    x = c + w + 10;
    const bool recording = phase_ == Phase::recording;
    detail_->setVisible(recording);
    if (recording) {
      const double d = fittingTextWidth(detail_);
      in(detail_, x, 18, d, 17);
      x += d + 6;
    }
    const bool metered = recording && options_.microphoneID.has_value();
    meter_->setVisible(metered);
    if (metered) {
      dividers.push_back(x + 2);
      x += 13;
      in(meter_, x, 18, RecordingMeterView::meterWidth, 16);
      x += RecordingMeterView::meterWidth + 6;
    }
  }
  dividers.push_back(x + 2);
  x += 13;
  const std::pair<RecordingPillButton*, double> row[] = {
      {markerButton_, 2}, {pauseButton_, 2}, {restartButton_, 2}, {discardButton_, 6}, {stopButton_, 0}};
  for (const auto& [b, gap] : row) {
    const double width = b->preferredWidth();
    in(b, x, 8, width, RecordingPillButton::buttonHeight);
    x += width + gap;
  }
  card_->setDividers(dividers);

  const bool noteShown = showsNote_ || nearLimit();
  const double cardWidth = x + 8;
  const double noteWidth = noteShown ? fittingTextWidth(note_) + 28 : 0;
  const double contentWidth = std::max(cardWidth, noteWidth);
  const double cardY = noteShown ? 28 + pillNoteRoom : 28;
  const double height = cardY + 62;
  resize(int(std::lround(contentWidth + 40)), int(height));
  noteCard_->setVisible(noteShown);
  if (noteShown) {
    noteCard_->setGeometry(hudFrame(20 + std::round((contentWidth - noteWidth) / 2), 28, noteWidth, 26, height));
    note_->setGeometry(hudFrame(10, 5, noteWidth - 20, 16, 26));
  }
  card_->setGeometry(hudFrame(20 + std::round((contentWidth - cardWidth) / 2), cardY, cardWidth, pillCardHeight, height));
  applyShape();
  if (onResize) onResize();
}

void RecordingControlPill::applyShape() {
  const QRegion card = RecordingHUDShape::region(card_->outline()).translated(card_->pos());
  QRegion visible = card;
  if (!noteCard_->isHidden()) visible += RecordingHUDShape::region(noteCard_->outline()).translated(noteCard_->pos());
  // The note card only informs: clicks on it reach the window below.
  RecordingHUDShape::apply(this, visible, card);
}

void RecordingControlPill::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyShape();
}

}  // namespace pictavo
