// A step recording on the private X display as a user makes one: XTest clicks in another program's window,
// then Finish; the guide editor opens with one step per click, cropped to the clicked window.
#include "app/interface_services.h"
#include "app/shell_services.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/recorder/step_recorder.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>
#include <xcb/xtest.h>

namespace pictavo {
namespace {

void fakeClick(testing::OtherXClient& client, QPoint at, std::uint8_t button) {
  xcb_connection_t* c = client.connection();
  const xcb_window_t root = client.screen()->root;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(at.x()), std::int16_t(at.y()), 0);
  client.sync();
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root, 0, 0, 0);
  client.sync();
  QThread::msleep(30);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root, 0, 0, 0);
  client.sync();
}

TEST(StepRecordingX11Test, ClicksInAnotherProgramBecomeStepsOfAGuideThatOpensInTheEditor) {
  installInterfaceServices();
  testing::OtherXClient other;
  const QRect frame(200, 150, 320, 200);
  const xcb_window_t window = other.plainWindow(frame, 0x336699, false);
  other.setProcess(window, 424242);
  other.setClassAndTitle(window, "Notes", QStringLiteral("Draft"));
  other.map(window);

  ShellServices& services = ShellServices::shared();
  services.startStepRecording();
  StepRecorder& recorder = StepRecorder::shared();
  ASSERT_TRUE(recorder.isRecording());
  const QUuid id = recorder.guide().id;
  fakeClick(other, frame.topLeft() + QPoint(40, 150), 1);
  ASSERT_TRUE(processEventsUntil([&] { return recorder.guide().steps.size() == 1 && recorder.pending() == 0; }));
  fakeClick(other, QPoint(700, 500), 3);
  ASSERT_TRUE(processEventsUntil([&] { return recorder.guide().steps.size() == 2 && recorder.pending() == 0; }));
  services.finishStepRecording();

  // Once the last save is written.
  ASSERT_TRUE(processEventsUntil([&] { return TutorialEditorWindow::editor(id) != nullptr; }))
      << "the finished guide opens in its editor";
  TutorialEditorWindow* editor = TutorialEditorWindow::editor(id);
  const auto& steps = editor->guide().steps;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].title, QStringLiteral("Click in Notes"));
  EXPECT_EQ(steps[0].windowTitle, QStringLiteral("Draft"));
  EXPECT_EQ(steps[0].logicalSize, QSizeF(320, 200));
  EXPECT_EQ(steps[0].clickPoint, QPointF(40, 50));
  const QImage picture = QImage::fromData(steps[0].imagePNG);
  EXPECT_EQ(picture.size(), QSize(320, 200));
  EXPECT_EQ(picture.pixelColor(5, 5), QColor(0x33, 0x66, 0x99));
  EXPECT_TRUE(steps[1].isRightClick);
  EXPECT_EQ(steps[1].title, QStringLiteral("Right-click at (700, 500)"));
  EXPECT_FALSE(recorder.activity());
  editor->close();
}

}  // namespace
}  // namespace pictavo
