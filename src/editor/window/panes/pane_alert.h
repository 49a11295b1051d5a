#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractButton;

namespace pictavo {

// A window-modal alert of an inspector pane: a message, an explanation, a view of fields and buttons
// answered 1000, 1001, … in order (the first is the default). Without a window it runs application-modal.
class PaneAlert final : public QDialog {
  Q_OBJECT

 public:
  PaneAlert(QWidget* window, const QString& message, const QString& informative, QWidget* accessory,
            const QStringList& buttons);

  QAbstractButton* button(int index) const { return buttons_.at(std::size_t(index)); }
  // Shows the alert and calls `answered` once with the button's number; closing it otherwise answers the
  // last button. The alert deletes itself afterwards.
  void begin(QWidget* firstResponder, std::function<void(int)> answered);

 private:
  std::vector<QAbstractButton*> buttons_;
  std::function<void(int)> answered_;
  int answer_ = 0;
};

}  // namespace pictavo
