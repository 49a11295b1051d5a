#pragma once

#include <QWidget>

#include <functional>

namespace pictavo {

// The main window's top-level widget: closing it only hides it, and Ctrl+F asks the page for its search field.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int defaultWidth = 1080;
  static constexpr int defaultHeight = 700;
  static constexpr int minimumWidth = 860;
  static constexpr int minimumHeight = 580;

  explicit MainWindow(QWidget* parent = nullptr);

  std::function<void()> onClose;
  std::function<void()> onFind;
  std::function<void()> onActivate;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
};

}  // namespace pictavo
