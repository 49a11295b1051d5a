#include "pins/inspector/mode_switcher.h"

#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

ModeSwitcher::ModeButton::ModeButton(InspectorMode mode, const QString& title, QWidget* parent)
    : QAbstractButton(parent), mode_(mode) {
  setText(title);
  setFixedHeight(26);
  // Checked is how a radio segment reads to assistive technology.
  setCheckable(true);
  setChecked(false);
}

void ModeSwitcher::ModeButton::setOn(bool on) {
  setChecked(on);
  if (on == isOn_) return;
  // The fade starts from the old look, so it is taken before the change.
  RecordingMotion::crossFade(this, 0.16);
  isOn_ = on;
  update();
}

QSize ModeSwitcher::ModeButton::sizeHint() const {
  const QFontMetricsF metrics(Theme::font(12, Theme::FontWeight::semibold));
  return {int(std::ceil(metrics.horizontalAdvance(text()))) + 24, 26};
}

void ModeSwitcher::ModeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  if (isOn_) {
    const QRectF face = QRectF(rect()).adjusted(0, 0.5, 0, -0.5);
    QPainterPath path;
    path.addRoundedRect(face, 6, 6);
    // The raised segment's soft shadow, one point down.
    painter.fillPath(path.translated(0, 1), QColor(0, 0, 0, 31));
    const ThemeColor fill = Theme::dynamic(Theme::controlSurface().resolve({false, false}),
                                           Theme::separatorStrong().resolve({true, false}));
    painter.fillPath(path, fill.resolve(appearance));
  }
  painter.setFont(Theme::font(12, isOn_ ? Theme::FontWeight::semibold : Theme::FontWeight::regular));
  painter.setPen((isOn_ ? Theme::textPrimary() : Theme::textSecondary()).resolve(appearance));
  painter.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus()) {
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()), 6, 6);
    drawFocusRing(painter, ring, appearance);
  }
}

ModeSwitcher::ModeSwitcher(QWidget* parent) : CardView(Theme::fillSecondary(), std::nullopt, 8, parent) {
  setAccessibleName(L10n::localized(QStringLiteral("Mode")));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  const struct {
    InspectorMode mode;
    const char* title;
    const char* identifier;
  } segments[] = {{InspectorMode::measure, "Measure", "inspector.mode.measure"},
                  {InspectorMode::color, "Pick Color", "inspector.mode.color"},
                  {InspectorMode::compare, "Overlay Compare", "inspector.mode.compare"}};
  for (const auto& segment : segments) {
    auto* button = new ModeButton(segment.mode, L10n::localized(QString::fromUtf8(segment.title)), this);
    setIdentifier(button, QString::fromLatin1(segment.identifier));
    connect(button, &QAbstractButton::clicked, this, [this, button] { choose(button); });
    buttons_.push_back(button);
    row->addWidget(button);
  }
  buttons_.front()->setOn(true);
}

void ModeSwitcher::setMode(InspectorMode mode) {
  mode_ = mode;
  for (ModeButton* button : buttons_) button->setOn(button->mode() == mode);
}

void ModeSwitcher::choose(ModeButton* button) {
  setMode(button->mode());
  if (onChange) onChange(mode_);
}

}  // namespace pictavo
