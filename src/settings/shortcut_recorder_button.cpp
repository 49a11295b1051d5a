#include "settings/shortcut_recorder_button.h"

#include "capture/session/keyboard_grab.h"
#include "foundation/actions/key_combo_events.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/layout/view_tree.h"
#include "settings/hot_keys.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

constexpr Qt::KeyboardModifiers heldModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace

ShortcutRecorderButton::ShortcutRecorderButton(AppAction action, HotKeys& hotKeys, QWidget* parent)
    : QAbstractButton(parent), action_(action), hotKeys_(hotKeys) {
  setObjectName(QStringLiteral("settings.shortcut.") + rawValue(action));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setToolTip(L10n::localized(QStringLiteral("Click and press new keys. Delete removes the shortcut, Escape cancels.")));
  connect(this, &QAbstractButton::clicked, this, &ShortcutRecorderButton::toggleRecording);
  refresh();
}

ShortcutRecorderButton::~ShortcutRecorderButton() {
  if (recording_) {
    releaseKeyboardGrab();
    hotKeys_.resume();
  }
  QObject::disconnect(applicationState_);
}

bool ShortcutRecorderButton::isUnavailable() const {
  return hotKeys_.shortcut(action_).has_value() && hotKeys_.unavailable().contains(action_);
}

QString ShortcutRecorderButton::shownText() const {
  if (recording_) return hint_.value_or(L10n::localized(QStringLiteral("Press shortcut…")));
  const std::optional<KeyCombo> combo = hotKeys_.shortcut(action_);
  return combo ? combo->displayString() : L10n::localized(QStringLiteral("Not Set"));
}

QFont ShortcutRecorderButton::textFont() const {
  if (recording_) return Theme::font(12.5, Theme::FontWeight::semibold);
  if (!hotKeys_.shortcut(action_)) return Theme::font(12.5);
  QFont font = Theme::font(13, Theme::FontWeight::semibold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  return font;
}

QSize ShortcutRecorderButton::sizeHint() const {
  const double width = QFontMetricsF(textFont()).horizontalAdvance(shownText());
  return {std::max(int(std::ceil(width)) + 24, 86), 28};
}

void ShortcutRecorderButton::toggleRecording() {
  if (recording_)
    stopRecording();
  else
    startRecording();
}

void ShortcutRecorderButton::startRecording() {
  if (recording_ || !window() || !isVisible()) return;
  setFocus(Qt::OtherFocusReason);
  recording_ = true;
  hint_.reset();
  hotKeys_.suspend();
  // Keys the window manager binds (Alt+Tab, Super+…) would never reach us without the grab.
  grabKeyboard();
  // Qt's grab fails for good when another client holds the keyboard that moment (a menu closing, a key still
  // down); this one is retried until it holds.
  keyboard_ = std::make_unique<KeyboardGrab>();
  keyboard_->acquire(static_cast<std::uint32_t>(window()->winId()));
  watchedWindow_ = window();
  watchedWindow_->installEventFilter(this);
  applicationState_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) stopRecording();
  });
  refresh();
}

void ShortcutRecorderButton::stopRecording() {
  if (!recording_) return;
  recording_ = false;
  hint_.reset();
  releaseKeyboardGrab();
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_.clear();
  QObject::disconnect(applicationState_);
  hotKeys_.resume();
  refresh();
}

void ShortcutRecorderButton::releaseKeyboardGrab() {
  if (keyboard_) keyboard_->release();
  keyboard_.reset();
  releaseKeyboard();
}

void ShortcutRecorderButton::handleRecordingKey(const QKeyEvent& event) {
  const int key = event.key();
  if (isModifierKey(key)) return;
  const bool plain = !(event.modifiers() & heldModifiers);
  if (plain && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
    hotKeys_.setShortcut(std::nullopt, action_);
    stopRecording();
    if (onChange) onChange();
    return;
  }
  if (plain && key == Qt::Key_Escape) {
    stopRecording();
    return;
  }
  const std::optional<KeyCombo> combo = keyComboOfEvent(event);
  if (!combo) {
    hint_ = L10n::localized(QStringLiteral("Add Ctrl, Alt or Super"));
    refresh();
    return;
  }
  const std::optional<AppAction> previous = hotKeys_.action(*combo, action_);
  hotKeys_.setShortcut(*combo, action_);
  stopRecording();
  if (previous)
    Toast::show(L10n::localized(QStringLiteral("Moved from %1")).arg(title(*previous)), combo->displayString(),
                QStringLiteral("keyboard"));
  if (onChange) onChange();
}

bool ShortcutRecorderButton::event(QEvent* event) {
  // Claimed before the window's shortcuts see it, so Ctrl+Q or Ctrl+W is recorded, not obeyed.
  if (recording_ && event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QAbstractButton::event(event);
}

void ShortcutRecorderButton::keyPressEvent(QKeyEvent* event) {
  if (!recording_) {
    QAbstractButton::keyPressEvent(event);
    return;
  }
  handleRecordingKey(*event);
  event->accept();
}

void ShortcutRecorderButton::focusOutEvent(QFocusEvent* event) {
  // A grab moves no focus; anything else that takes it ends recording.
  if (recording_ && event->reason() != Qt::PopupFocusReason) stopRecording();
  QAbstractButton::focusOutEvent(event);
}

void ShortcutRecorderButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange && recording_ && window() != watchedWindow_) stopRecording();
  if (event->type() == QEvent::ActivationChange && recording_ && !isActiveWindow()) stopRecording();
  QAbstractButton::changeEvent(event);
}

bool ShortcutRecorderButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) stopRecording();
  return QAbstractButton::eventFilter(watched, event);
}

void ShortcutRecorderButton::refresh() {
  setAccessibleName(L10n::localized(QStringLiteral("%1 shortcut")).arg(title(action_)));
  const std::optional<KeyCombo> combo = hotKeys_.shortcut(action_);
  setAccessibleDescription(recording_ ? L10n::localized(QStringLiteral("Recording"))
                                      : combo ? combo->displayString() : L10n::localized(QStringLiteral("Not Set")));
  updateGeometry();
  update();
}

void ShortcutRecorderButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  const double inset = recording_ ? 1 : 0.5;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 7, 7);
  const bool bound = hotKeys_.shortcut(action_).has_value();

  QColor fill;
  QPen stroke(Qt::NoPen);
  QColor text;
  if (recording_) {
    fill = Theme::controlSurface().resolve(appearance);
    stroke = QPen(Theme::accentAdaptive().resolve(appearance), 2);
    text = Theme::accentText().resolve(appearance);
  } else if (!bound) {
    fill = Theme::controlSurface().resolve(appearance);
    stroke = QPen(Theme::separatorStrong().resolve(appearance), 1);
    stroke.setDashPattern({3, 2});
    text = Theme::textSecondary().resolve(appearance);
  } else if (isUnavailable()) {
    fill = Theme::warningSoft().resolve(appearance);
    stroke = QPen(Theme::warning().resolve(appearance), 1);
    text = Theme::warningText().resolve(appearance);
  } else {
    fill = Theme::surfaceTertiary().resolve(appearance);
    if (appearance.dark) stroke = QPen(Theme::separatorStrong().resolve(appearance), 1);
    text = Theme::textPrimary().resolve(appearance);
  }
  painter.fillPath(path, fill);
  if (stroke.style() != Qt::NoPen) painter.strokePath(path, stroke);
  painter.setFont(textFont());
  painter.setPen(text);
  painter.drawText(rect(), Qt::AlignCenter, shownText());
}

}  // namespace pictavo
