#pragma once

#include <QSizeF>

#include <functional>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace pictavo {

// A new pixel size for an image, and whether the editor may resample to it.
struct ResizeChoice {
  static constexpr double maximumSide = 60000;
  static constexpr double maximumPixels = 100000000;

  QSizeF original;
  double minimumSide = 2;
  QSizeF size;
  bool keepsProportions = true;

  bool isAcceptable() const;
  bool operator==(const ResizeChoice&) const = default;
};

// The resize alert's form: percentage, width and height kept consistent as the user types.
class ResizeFields {
 public:
  ResizeFields(double pixelWidth, double pixelHeight, double pixelScale);
  ResizeFields(const ResizeFields&) = delete;
  ResizeFields& operator=(const ResizeFields&) = delete;

  const ResizeChoice& choice() const { return choice_; }
  // Owned by whoever shows it.
  QWidget* view() const { return view_; }
  QLineEdit* percentField() const { return percent_; }
  QLineEdit* widthField() const { return width_; }
  QLineEdit* heightField() const { return height_; }
  QCheckBox* keepBox() const { return keep_; }
  std::function<void()> onChange;

  // An edit of one field (what the field's text change runs).
  void fieldEdited(QLineEdit* field);
  void keepChanged();

 private:
  void fill(QLineEdit* except);

  ResizeChoice choice_;
  QWidget* view_;
  QLineEdit* percent_;
  QLineEdit* width_;
  QLineEdit* height_;
  QCheckBox* keep_;
};

}  // namespace pictavo
