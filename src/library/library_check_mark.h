#pragma once

#include <QPointF>
#include <QWidget>

#include <array>

namespace pictavo {

// The round selection check mark of tiles and list rows.
class LibraryCheckMark : public QWidget {
  Q_OBJECT

 public:
  explicit LibraryCheckMark(int size, QWidget* parent = nullptr);

  bool isChecked() const { return isChecked_; }
  // Redraws only on a change; answers whether it changed.
  bool setChecked(bool checked);
  int repaintRequests() const { return repaintRequests_; }

  // The tick's three points in a box of `size`, y measured upwards.
  static std::array<QPointF, 3> tickPoints(QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isChecked_ = false;
  int repaintRequests_ = 0;
};

}  // namespace pictavo
