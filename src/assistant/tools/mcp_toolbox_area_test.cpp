#include "assistant/tools/mcp_toolbox_test_support.h"

#include "capture/store/capture_document.h"

namespace pictavo::testing {
namespace {

using AreaTool = ToolboxTest;
using std::chrono::milliseconds;

TEST_F(AreaTool, EscapeIsAnsweredAfterTheGraceAndSettleTimes) {
  send(R"({"tool":"capture_area_interactive","arguments":{"delay_seconds":2}})", false);
  EXPECT_EQ(interactive.begun, 1);
  interactive.busy = false;  // the user pressed Escape at once
  timers.advance(milliseconds(4000 + 3000));
  EXPECT_FALSE(lastAnswer->has_value());
  timers.advance(milliseconds(300));
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ((*lastAnswer)->joinedText(), "The user cancelled the capture.");
  EXPECT_EQ((*lastAnswer)->errorKind(), MCPErrorKind::cancelled);
  EXPECT_EQ(interactive.cancelled, 0);
}

TEST_F(AreaTool, AnOpenOverlayIsClosedAtTheDeadline) {
  send(R"({"tool":"capture_area_interactive","arguments":{"timeout_seconds":5}})", false);
  timers.advance(milliseconds(4900));
  EXPECT_FALSE(lastAnswer->has_value());
  timers.advance(milliseconds(300));
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ((*lastAnswer)->joinedText(), "The user didn't select an area within 5 seconds, so the capture was cancelled.");
  EXPECT_EQ(interactive.cancelled, 1);

  // A second request while an overlay is open is refused at once.
  interactive.refuses = true;
  const auto busy = call("capture_area_interactive");
  EXPECT_EQ(busy->joinedText(), "Pictavo is busy with another capture or recording. Try again when it's done.");
}

TEST_F(AreaTool, TheSelectedCaptureIsAnsweredFromTheHistory) {
  send(R"({"tool":"capture_area_interactive","channel":"cli","arguments":{"include_image":false}})", false);
  timers.advance(milliseconds(500));
  const auto document =
      CaptureDocument::make(solidImage(60, 40, Qt::red), QSizeF(60, 40), {}, QStringLiteral("Area"), CaptureKind::area, std::nullopt);
  ASSERT_TRUE(store.performSave(*document, store.nextTicket()));
  interactive.busy = false;
  NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, QVariant::fromValue(document->id));
  QCoreApplication::processEvents();
  timers.advance(milliseconds(100));
  ASSERT_TRUE(processEventsUntil([this] { return lastAnswer->has_value(); }));
  ASSERT_FALSE((*lastAnswer)->isError()) << (*lastAnswer)->joinedText();
  const MCPValue fields = fieldsOf(**lastAnswer);
  EXPECT_EQ(fields["capture_id"], document->id.toString(QUuid::WithoutBraces).toUpper().toStdString());
  EXPECT_EQ(fields["title"], "Area");
  expectEachAnsweredOnce();
}

}  // namespace
}  // namespace pictavo::testing
