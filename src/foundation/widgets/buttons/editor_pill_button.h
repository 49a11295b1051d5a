#pragma once

#include <QAbstractButton>

namespace pictavo {

// The pill-shaped toggle of the inspector panes.
class EditorPillButton final : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int maximumWidth = 240;

  explicit EditorPillButton(const QString& title, QWidget* parent = nullptr);

  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen);
  bool dashed() const { return dashed_; }
  void setDashed(bool dashed);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool chosen_ = false;
  bool dashed_ = false;
};

}  // namespace pictavo
