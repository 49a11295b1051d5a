#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/chrome/recording_frame_window.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The application asked to end while the frame fades out: the loop ends before the fade does, and the window
// is gone all the same (a leak at exit otherwise, after the recording was filed).
TEST(RecordingFrameWindowTest, AFrameFadingOutWhenTheApplicationEndsIsDeleted) {
  RecordingFrameWindow frame(QRectF(100, 100, 300, 200), {QRectF(0, 0, 1280, 800)});
  frame.orderFront();
  const QPointer<QWidget> window = frame.window();
  ASSERT_TRUE(window);
  QTimer::singleShot(0, [&frame] {
    frame.close(true);
    QApplication::exit(0);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(window.isNull());
}

TEST(RecordingFrameWindowTest, AFrameClosedAtOnceIsDeletedAtOnce) {
  RecordingFrameWindow frame(QRectF(100, 100, 300, 200), {QRectF(0, 0, 1280, 800)});
  frame.orderFront();
  const QPointer<QWidget> window = frame.window();
  frame.close(false);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(frame.window(), nullptr);
}

}  // namespace
}  // namespace pictavo
