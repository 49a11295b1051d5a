#pragma once

#include "foundation/actions/app_action.h"

#include <QAbstractButton>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace pictavo {

class HotKeys;
class KeyboardGrab;

// Shows the global shortcut of one action and, after a click, records the next key combination: Delete or
// Backspace removes the shortcut, Escape cancels, a combination another action held moves here (with a toast).
// While recording it holds the keyboard, so keys the window manager binds arrive too, and every global
// shortcut is let go of; every way out of recording takes them back. Main thread only.
class ShortcutRecorderButton : public QAbstractButton {
  Q_OBJECT

 public:
  ShortcutRecorderButton(AppAction action, HotKeys& hotKeys, QWidget* parent = nullptr);
  ~ShortcutRecorderButton() override;

  AppAction appAction() const { return action_; }
  bool isRecording() const { return recording_; }
  const std::optional<QString>& hint() const { return hint_; }
  // The action has a shortcut, yet registering it failed.
  bool isUnavailable() const;
  // What the button reads now: the hint or "Press shortcut…" while recording, else the shortcut or "Not Set".
  QString shownText() const;

  // Runs after this button changed the stored shortcut (a new combination or a removal).
  std::function<void()> onChange;

  void toggleRecording();
  // Nothing happens when already recording, or when the button is not in a shown window.
  void startRecording();
  // Ends recording without changing the shortcut; the global shortcuts are taken back.
  void stopRecording();
  // A key pressed while recording.
  void handleRecordingKey(const QKeyEvent& event);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  QFont textFont() const;
  void releaseKeyboardGrab();

  AppAction action_;
  HotKeys& hotKeys_;
  bool recording_ = false;
  std::optional<QString> hint_;
  // The window watched while recording: closing or hiding it ends recording.
  QPointer<QWidget> watchedWindow_;
  QMetaObject::Connection applicationState_;
  // The X grab behind Qt's, retried while another client holds the keyboard for a moment.
  std::unique_ptr<KeyboardGrab> keyboard_;
};

}  // namespace pictavo
