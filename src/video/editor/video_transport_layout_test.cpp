#include "video/editor/video_transport_layout.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class Part : public QWidget {
 public:
  Part(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
  QSize sizeHint() const override { return size_; }
  void setWidth(int width) {
    size_.setWidth(width);
    updateGeometry();
  }

 private:
  QSize size_;
};

TEST(VideoTransportLayout, ThePlayButtonStaysInTheMiddleOfTheRowUntilASideComesWithinSixteenPoints) {
  struct Case {
    const char* what;
    int rowWidth;
    int timeWidth;
    int playX;
  };
  const Case cases[] = {
      {"wide: centred in the row", 1000, 60, (1000 - 32) / 2},
      {"a wider time label leaves it where it was", 1000, 140, (1000 - 32) / 2},
      // The edit buttons start at 700 - 18 - 300 = 382; the centre (334) would leave them less than 16 points.
      {"narrow: 16 points before the edit buttons", 700, 60, 382 - 16 - 32},
      // A time label ending at 20 + 480 = 500 keeps its 16 points too.
      {"a very wide time label: 16 points after it", 1000, 480, 20 + 480 + 16},
  };
  QWidget row;
  auto* time = new Part({60, 20}, &row);
  auto* play = new Part({32, 32}, &row);
  auto* edits = new Part({300, 24}, &row);
  new VideoTransportLayout(&row, time, play, edits);
  row.show();
  for (const Case& c : cases) {
    time->setWidth(c.timeWidth);
    row.resize(c.rowWidth, 54);
    row.layout()->activate();
    QApplication::processEvents();
    EXPECT_EQ(play->x(), c.playX) << c.what;
    EXPECT_EQ(play->y(), (54 - 32) / 2) << c.what;
    EXPECT_EQ(time->x(), 20) << c.what;
    EXPECT_EQ(edits->geometry().right() + 1, c.rowWidth - 18) << c.what;
  }
}

}  // namespace
}  // namespace pictavo
