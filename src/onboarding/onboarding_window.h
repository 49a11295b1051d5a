#pragma once

#include <QWidget>

#include <functional>

namespace pictavo {

// The setup guide's window. While a shortcut recorder in it records, every key (Return, Escape, Ctrl+W)
// goes to that recorder before the window's buttons or the application's shortcuts can act on it.
class OnboardingWindow : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingWindow(QWidget* parent = nullptr);

  // The close button: the guide ends without opening the main window.
  std::function<void()> onClose;
  // The window stopped being the active one.
  std::function<void()> onDeactivate;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace pictavo
