#include "recording/interface/recording_options_popover.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/hud/recording_bar_surface.h"
#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/views/overlay_sliding_highlight.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/feedback/progress_pills.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "recording/interface/fitting_text_width.h"
#include "recording/interface/recording_setup_bar.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

using Style = RecordingBarButton::Style;

QString popoverText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

double segmentGroupWidth(const std::vector<std::pair<int, RecordingBarButton*>>& group) {
  double width = 6;
  for (const auto& [value, button] : group) width += button->preferredSize().width();
  return width;
}

}  // namespace

RecordingOptionsPopover::RecordingOptionsPopover(QWidget* parent) : QWidget(parent) {
  setIdentifier(this, QStringLiteral("rec.setup.optionsPanel"));
  ProgressPills::markCleared(this);
  setAccessibleRole(this, QAccessible::Dialog);
  setAccessibleName(popoverText("Recording Options"));
  setCursor(Qt::ArrowCursor);
  surface_ = new RecordingBarSurface(this);
  surface_->radius = 14;
  surface_->fillColor = RecSurfaceStyle::raisedBackground();
  frameRateKnob_ = new OverlaySlidingHighlight(RecordingBarStyle::highlightFill(), 7, surface_);
  countdownKnob_ = new OverlaySlidingHighlight(RecordingBarStyle::highlightFill(), 7, surface_);

  const auto make = [this](Style style, const QString& text, const QString& label, const QString& identifier) {
    return new RecordingBarButton(style, std::nullopt, text, label, identifier, this);
  };
  for (int rate : RecordingOptions::frameRates(RecordingOptions::displayMaximumFrameRate())) {
    auto* segment = make(Style::segment, QString::number(rate), L10n::localized(QStringLiteral("%d fps"), {rate}),
                         QStringLiteral("rec.menu.fps.%1").arg(rate));
    connect(segment, &QAbstractButton::clicked, this, [this, rate] {
      if (onFrameRate) onFrameRate(rate);
    });
    frameRateButtons_.emplace_back(rate, segment);
  }
  for (int seconds : RecordingOptions::countdownChoices) {
    const QString text = seconds == 0 ? L10n::localized(QStringLiteral("Off [countdown]"))
                                      : L10n::localized(QStringLiteral("%d s"), {seconds});
    const QString label = seconds == 0 ? popoverText("No Countdown") : L10n::localized(QStringLiteral("%d Seconds"), {seconds});
    auto* segment = make(Style::segment, text, label, QStringLiteral("rec.menu.countdown.%1").arg(seconds));
    connect(segment, &QAbstractButton::clicked, this, [this, seconds] {
      if (onCountdown) onCountdown(seconds);
    });
    countdownButtons_.emplace_back(seconds, segment);
  }
  const auto row = [&](const char* text, const char* label, const char* identifier, std::function<void()>* callback) {
    auto* button = make(Style::row, popoverText(text), popoverText(label), QString::fromUtf8(identifier));
    connect(button, &QAbstractButton::clicked, this, [callback] {
      if (*callback) (*callback)();
    });
    return button;
  };
  clicksRow_ = row("Highlight clicks", "Show Mouse Clicks", "rec.setup.clicks", &onToggleClicks);
  keysRow_ = row("Show keystrokes", "Show Keystrokes", "rec.setup.keys", &onToggleKeys);
  notesRow_ = row("Speaker notes", "Show Speaker Notes", "rec.setup.notes", &onToggleNotes);
  editorRow_ = row("Open in editor when done", "Open in Editor When Done", "rec.setup.editor", &onToggleEditor);

  const ThemeColor text = ThemeColor::fixed(RecordingBarStyle::text());
  const ThemeColor secondary = ThemeColor::fixed(RecordingBarStyle::secondaryText());
  frameRateLabel_ = makeLabel(popoverText("Frame rate"), 13, text);
  countdownLabel_ = makeLabel(popoverText("Countdown"), 13, text);
  frameRateNote_ = makeLabel(popoverText("120 fps needs a smaller area"), 11.5, secondary);
  setIdentifier(frameRateNote_, QStringLiteral("rec.setup.fpsNote"));
  warning_ = makeLabel(popoverText("Keystrokes need an X11 session, so they won't be shown."), 11.5,
                       Theme::hudCaution(), 3);
  setIdentifier(warning_, QStringLiteral("rec.setup.keysWarning"));
  for (Label* label : {frameRateLabel_, countdownLabel_, frameRateNote_, warning_}) label->setParent(this);
  forceAppearance(this, Appearance{.dark = true});
  allowButton_ = make(Style::small, popoverText("Allow…"), popoverText("Allow Keystrokes"),
                      QStringLiteral("rec.setup.allowKeys"));
  connect(allowButton_, &QAbstractButton::clicked, this, [this] {
    if (onAllowKeystrokes) onAllowKeystrokes();
  });
  frameRateNote_->hide();
  warning_->hide();
  allowButton_->hide();
}

void RecordingOptionsPopover::update(const RecordingOptions& options, bool keystrokesAllowed, bool opensEditor,
                                     bool showsNotes, const std::optional<QSize>& selectionPixelSize) {
  std::vector<int> offered;
  std::vector<int> allowed;
  for (const auto& [rate, button] : frameRateButtons_) {
    offered.push_back(rate);
    if (rate <= 60 || RecordingSetupBar::fits120(selectionPixelSize)) allowed.push_back(rate);
  }
  shownRate_ = RecordingOptions::supportedFrameRate(options.framesPerSecond, allowed);
  for (const auto& [rate, button] : frameRateButtons_) {
    button->setOn(rate == shownRate_);
    button->setEnabled(std::find(allowed.begin(), allowed.end(), rate) != allowed.end());
  }
  showsFrameRateNote_ = allowed.size() < offered.size();
  frameRateNote_->setVisible(showsFrameRateNote_);
  countdown_ = options.countdown;
  for (const auto& [seconds, button] : countdownButtons_) button->setOn(seconds == countdown_);
  clicksRow_->setOn(options.showsClicks);
  keysRow_->setOn(options.showsKeystrokes && keystrokesAllowed);
  editorRow_->setOn(opensEditor);
  notesRow_->setOn(showsNotes);
  showsWarning_ = options.showsKeystrokes && !keystrokesAllowed;
  keysRow_->setBadge(showsWarning_);
  warning_->setVisible(showsWarning_);
  allowButton_->setVisible(showsWarning_);
  layOut();
  const bool animated = isVisible();
  for (const auto& [rate, button] : frameRateButtons_)
    if (rate == shownRate_) frameRateKnob_->moveTo(button->geometry(), animated);
  std::optional<QRect> countdownFrame;
  for (const auto& [seconds, button] : countdownButtons_)
    if (seconds == countdown_) countdownFrame = button->geometry();
  countdownKnob_->moveTo(countdownFrame, animated);
}

void RecordingOptionsPopover::layOut() {
  const double labels = std::max(fittingTextWidth(frameRateLabel_), fittingTextWidth(countdownLabel_));
  const double segments = std::max(segmentGroupWidth(frameRateButtons_), segmentGroupWidth(countdownButtons_));
  double rowText = 0;
  for (auto* row : {clicksRow_, keysRow_, notesRow_, editorRow_})
    rowText = std::max(rowText, RecordingBarButton::textWidth(row->text(), RecordingBarButton::rowFont()));
  const double W = std::ceil(std::max({248.0, labels + 18 + 16 + segments + 8, rowText + 106}));
  warning_->setPreferredMaxLayoutWidth(int(W - 36));
  const double caution = showsWarning_ ? std::ceil(std::min(200, warning_->heightForWidth(int(W - 36)))) : 0;
  const double H = 229 + (showsFrameRateNote_ ? 18 : 0) + (showsWarning_ ? caution + 42 : 0);
  resize(int(W), int(H));
  surface_->setGeometry(rect());
  // Positions below are measured upwards from the bottom edge, then turned into Qt's downward y.
  const auto place = [H](QWidget* view, double x, double yUp, double w, double h) {
    view->setGeometry(QRect(int(std::lround(x)), int(std::lround(H - yUp - h)), int(std::lround(w)), int(std::lround(h))));
  };
  std::vector<QRectF> wells;
  const auto band = [&](Label* label, const std::vector<std::pair<int, RecordingBarButton*>>& group, double y) {
    place(label, 18, y + 8.5, fittingTextWidth(label), 17);
    const double g = segmentGroupWidth(group);
    const QRectF well(W - 10 - g, H - (y + 2) - 30, g, 30);
    wells.push_back(well);
    double x = well.left() + 3;
    for (const auto& [value, button] : group) {
      const int w = button->preferredSize().width();
      place(button, x, y + 2 + 3, w, 24);
      x += w;
    }
  };
  const double y0 = H - 42;
  band(frameRateLabel_, frameRateButtons_, y0);
  if (showsFrameRateNote_) {
    const double n = fittingTextWidth(frameRateNote_);
    place(frameRateNote_, W - 10 - n, y0 - 16, n, 15);
  }
  const double y1 = y0 - 34 - (showsFrameRateNote_ ? 18 : 0);
  band(countdownLabel_, countdownButtons_, y1);
  const double dividerY = y1 - 4;
  double cursor = y1 - 9;
  for (auto* row : {clicksRow_, keysRow_, notesRow_, editorRow_}) {
    cursor -= 34;
    row->setRowWidth(W - 16);
    place(row, 8, cursor, W - 16, 34);
    if (row == keysRow_ && showsWarning_) {
      cursor -= caution + 4;
      place(warning_, 18, cursor, W - 36, caution);
      const QSize allow = allowButton_->preferredSize();
      cursor -= allow.height() + 8;
      place(allowButton_, 18, cursor, allow.width(), allow.height());
      cursor -= 4;
    }
  }
  surface_->wells = wells;
  surface_->rules = {H - dividerY - 1};
  surface_->update();
  RecordingBarStyle::applyShadow(this, RecordingBarStyle::shadowColor(), 14, 22, 12, 0.4);
}

std::vector<std::vector<RecordingBarButton*>> RecordingOptionsPopover::focusGroups() const {
  std::vector<std::vector<RecordingBarButton*>> groups(2);
  for (const auto& [rate, button] : frameRateButtons_) groups[0].push_back(button);
  for (const auto& [seconds, button] : countdownButtons_) groups[1].push_back(button);
  for (auto* single : {clicksRow_, keysRow_, allowButton_, notesRow_, editorRow_}) groups.push_back({single});
  std::vector<std::vector<RecordingBarButton*>> usable;
  for (auto& group : groups) {
    std::erase_if(group, [](RecordingBarButton* b) { return !b->isEnabled() || b->isHidden(); });
    if (!group.empty()) usable.push_back(std::move(group));
  }
  return usable;
}

// A click on the panel's background is swallowed, never reaching the view below.
void RecordingOptionsPopover::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace pictavo
