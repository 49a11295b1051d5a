#pragma once

#include "editor/window/panes/export_resize_choice.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace pictavo {

// The resize form: percentage, width and height in pixels and "Keep Proportions", kept consistent as the
// user types. It belongs to its view and goes with it.
class ResizeFields final : public QObject {
  Q_OBJECT

 public:
  ResizeFields(double pixelWidth, double pixelHeight, double pixelScale);

  const ResizeChoice& choice() const { return choice_; }
  QWidget* view() const { return view_; }
  QLineEdit* percentField() const { return percentField_; }
  QLineEdit* widthField() const { return widthField_; }
  QLineEdit* heightField() const { return heightField_; }
  QCheckBox* keepBox() const { return keepBox_; }

  // Called after every change that was taken.
  std::function<void()> onChange;

 private:
  void edited(QLineEdit* field);
  void keepChanged();
  void fill(const QLineEdit* except);

  ResizeChoice choice_;
  QWidget* view_;
  QLineEdit* percentField_;
  QLineEdit* widthField_;
  QLineEdit* heightField_;
  QCheckBox* keepBox_;
};

}  // namespace pictavo
