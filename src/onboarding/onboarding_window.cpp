#include "onboarding/onboarding_window.h"

#include "foundation/l10n/l10n.h"
#include "settings/shortcut_recorder_button.h"

#include <QApplication>
#include <QCloseEvent>

namespace pictavo {

OnboardingWindow::OnboardingWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(L10n::localized(QStringLiteral("Welcome to Pictavo")));
  setFixedSize(960, 680);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

bool OnboardingWindow::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* recorder = qobject_cast<ShortcutRecorderButton*>(QApplication::focusWidget());
    if (recorder && recorder->isRecording() && recorder->window() == this) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::WindowDeactivate && onDeactivate) onDeactivate();
  return QWidget::event(event);
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
  if (onClose) onClose();
  QWidget::closeEvent(event);
}

}  // namespace pictavo
