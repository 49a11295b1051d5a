#pragma once

#include <QLayout>

#include <vector>

namespace pictavo {

// The editor's transport row: the time label at the leading edge, the edit buttons at the trailing edge and the
// play button in the middle of the row, kept 16 points from either side when they would come closer, so it
// neither sits off-centre nor moves as the time label widens.
class VideoTransportLayout : public QLayout {
 public:
  static constexpr int leadingInset = 20;
  static constexpr int trailingInset = 18;
  static constexpr int minimumGap = 16;

  VideoTransportLayout(QWidget* row, QWidget* leading, QWidget* centre, QWidget* trailing);
  ~VideoTransportLayout() override;

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  std::vector<QLayoutItem*> items_;  // leading, centre, trailing
};

}  // namespace pictavo
