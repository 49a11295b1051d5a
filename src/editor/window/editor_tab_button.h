#pragma once

#include <QAbstractButton>

namespace pictavo {

// An inspector tab: its title, semibold with an accent bar along the bottom while chosen.
class EditorTabButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit EditorTabButton(const QString& title, QWidget* parent = nullptr);

  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool chosen_ = false;
};

}  // namespace pictavo
