#pragma once

#include <QAbstractButton>

namespace pictavo {

// One cell of the 3 × 3 grid that places the capture inside its background.
class EditorAlignmentButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit EditorAlignmentButton(QWidget* parent = nullptr);

  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen);
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool chosen_ = false;
};

}  // namespace pictavo
