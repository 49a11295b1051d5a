#include "assistant/tools/mcp_toolbox_test_support.h"
#include "capture/store/capture_work.h"
#include "foundation/files/disk_space.h"

#include <QImageReader>

namespace pictavo::testing {
namespace {

using ScreenshotTool = ToolboxTest;

QImage decodedImageItem(const MCPToolResult& result) {
  const MCPValue& item = result.content().front();
  EXPECT_EQ(item["type"], "image");
  return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(item["data"].get<std::string>())));
}

TEST_F(ScreenshotTool, DisplaysResolveByNumberOrTheOneAtTheOrigin) {
  source.displayList = {{5, QStringLiteral("Left"), QRectF(-800, 0, 800, 600), 1, false},
                        {9, QStringLiteral("Main"), QRectF(0, 0, 1000, 700), 1, true}};
  EXPECT_EQ(toolbox->resolveDisplay(std::nullopt)->id, 9u);
  EXPECT_EQ(toolbox->primaryHeight(), 700);
  EXPECT_EQ(toolbox->resolveDisplay(5)->id, 5u);
  EXPECT_EQ(toolbox->resolveDisplay(7).error(),
            (MCPFailure{"No display with id 7. Connected displays: 5, 9. Call list_displays.", MCPErrorKind::usage}));
  source.displayList[1].isMain = false;
  source.displayList[1].frame.moveTo(10, 0);
  EXPECT_EQ(toolbox->resolveDisplay(std::nullopt)->id, 5u);
  EXPECT_EQ(toolbox->primaryHeight(), 600);
  source.displayList.clear();
  EXPECT_EQ(toolbox->resolveDisplay(std::nullopt).error().message,
            "No display with id ?. Connected displays: . Call list_displays.");
  EXPECT_EQ(toolbox->primaryHeight(), 0);
}

TEST_F(ScreenshotTool, WindowsResolveByNumberElsePartsOfAppAndTitle) {
  source.windowList = {{3, QStringLiteral("Browser"), 1, QStringLiteral("News"), QRectF(0, 0, 300, 200)},
                       {4, QStringLiteral("Editor"), 2, QStringLiteral("notes.txt"), QRectF(0, 0, 300, 200)}};
  struct Row {
    std::optional<std::uint32_t> id;
    std::optional<std::string> app, title;
    std::variant<std::uint32_t, std::string> expected;
  };
  const Row rows[] = {
      {4, "Browser", "News", 4u},
      {std::nullopt, "brow", std::nullopt, 3u},
      {std::nullopt, "EDIT", "NOTES", 4u},
      {std::nullopt, std::nullopt, std::nullopt, 3u},
      {9, std::nullopt, std::nullopt, "No window with id 9 is on screen. Call list_windows for the current ids."},
      {std::nullopt, "Editor", "News",
       "No on-screen window matches app \"Editor\" and title \"News\". Call list_windows to see what is open."},
  };
  for (const Row& row : rows) {
    const auto found = toolbox->resolveWindow(row.id, row.app, row.title);
    if (const auto* id = std::get_if<std::uint32_t>(&row.expected)) {
      ASSERT_TRUE(found) << *id;
      EXPECT_EQ(found->id, *id);
    } else {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error(), (MCPFailure{std::get<std::string>(row.expected), MCPErrorKind::failed}));
    }
  }
}

TEST_F(ScreenshotTool, ARegionLandsOnTheDisplayItOverlapsMost) {
  source.displayList = {{1, QStringLiteral("A"), QRectF(0, 0, 100, 100), 1, true},
                        {2, QStringLiteral("B"), QRectF(100, 0, 100, 100), 1, false}};
  // Equal overlap: the earlier display.
  EXPECT_EQ(toolbox->displayForRegion(QRectF(50, 0, 100, 50))->first.id, 1u);
  EXPECT_EQ(toolbox->displayForRegion(QRectF(60, 0, 100, 50))->first.id, 2u);
  // Half a point counts as not on a display.
  EXPECT_EQ(toolbox->displayForRegion(QRectF(99.5, 0, 50, 50))->first.id, 2u);
  EXPECT_FALSE(toolbox->displayForRegion(QRectF(199.5, 0, 50, 50)));
}

TEST_F(ScreenshotTool, AScreenCaptureAnswersTheExactPixelsAndItsFields) {
  const auto answer = call("capture_screenshot", R"({"target":"screen","save_to_history":false,"max_dimension":8192})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  ASSERT_EQ(answer->content().size(), 2u);
  EXPECT_EQ(decodedImageItem(*answer).convertToFormat(QImage::Format_RGB32), source.displayImages[1]);
  EXPECT_EQ(fieldsOf(*answer), MCPValue({{"kind", "fullscreen"},
                                        {"pixel_width", 2880},
                                        {"pixel_height", 1800},
                                        {"frame", {{"x", 0.0}, {"y", 0.0}, {"width", 1440.0}, {"height", 900.0}}},
                                        {"saved_to_history", false},
                                        {"copied_to_clipboard", false},
                                        {"app", "Editor"},
                                        {"returned_width", 2880},
                                        {"returned_height", 1800}}));
  EXPECT_EQ(copies, 0);
}

TEST_F(ScreenshotTool, ARegionIsCroppedFromItsDisplayAndNotedWhenClipped) {
  // Top-left points: 100 × 50 at (10, 20) on a 2× display is 200 × 100 pixels from (20, 40).
  auto answer = call("capture_screenshot",
                     R"({"target":"region","x":10,"y":20,"width":100,"height":50,"save_to_history":false})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  EXPECT_EQ(decodedImageItem(*answer).convertToFormat(QImage::Format_RGB32), source.displayImages[1].copy(20, 40, 200, 100));
  MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields["kind"], "area");
  EXPECT_EQ(fields["frame"], MCPValue({{"x", 10.0}, {"y", 20.0}, {"width", 100.0}, {"height", 50.0}}));
  EXPECT_FALSE(fields.contains("note"));

  answer = call("capture_screenshot",
                R"({"target":"region","x":1400,"y":0,"width":100,"height":50,"save_to_history":false,"include_image":false})");
  fields = fieldsOf(*answer);
  EXPECT_EQ(fields["note"], "The region was clipped to display 1 (Built-in), the one it is mostly on.");
  EXPECT_EQ(fields["pixel_width"], 80);

  const std::pair<const char*, const char*> failures[] = {
      {R"({"target":"region","x":5000,"y":0,"width":100,"height":50})",
       "That region isn't on any display. Call list_displays for the screen frames."},
      {R"({"target":"previous"})",
       "There's no previous area yet: the user hasn't selected an area in Pictavo's capture overlay."},
  };
  for (const auto& [arguments, message] : failures) {
    answer = call("capture_screenshot", arguments);
    EXPECT_EQ(answer->joinedText(), message);
    EXPECT_EQ(answer->errorKind(), MCPErrorKind::usage);
  }
}

TEST_F(ScreenshotTool, AWindowIsTitledByItsAppWhenItHasNoTitle) {
  source.windowList = {{7, QStringLiteral("Terminal"), 1, QString(), QRectF(0, 600, 400, 300)}};
  source.windowImages[7] = solidImage(800, 600, Qt::blue);
  const auto answer = call("capture_screenshot", R"({"target":"window","window_id":7,"include_image":false})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields["kind"], "window");
  EXPECT_EQ(fields["app"], "Terminal");
  const auto entry = store.entry(QUuid::fromString(QString::fromStdString(fields["capture_id"].get<std::string>())));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->title, QStringLiteral("Terminal"));

  // A window that isn't there (any more) is a failure, not a request named wrongly.
  const auto gone = call("capture_screenshot", R"({"target":"window","window_id":8})");
  EXPECT_EQ(gone->errorKind(), MCPErrorKind::failed);
}

TEST_F(ScreenshotTool, SavingAndCopyingAreReportedNotFailed) {
  copyError = QStringLiteral("The clipboard is busy.");
  auto answer = call("capture_screenshot", R"({"target":"screen","copy_to_clipboard":true,"include_image":false})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields["saved_to_history"], true);
  EXPECT_EQ(fields["copied_to_clipboard"], false);
  EXPECT_EQ(copies, 1);
  const std::string path = fields["path"].get<std::string>();
  EXPECT_EQ(QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32), source.displayImages[1]);

  copyError.reset();
  answer = call("capture_screenshot", R"({"target":"screen","copy_to_clipboard":true,"save_to_history":false,"include_image":false})");
  fields = fieldsOf(*answer);
  EXPECT_EQ(fields["copied_to_clipboard"], true);
  EXPECT_FALSE(fields.contains("capture_id"));
  EXPECT_FALSE(fields.contains("path"));
}

// No one watches an assistant's capture appear, so even a small one never runs on the interface thread: its
// document and its save each go to the capture queue (which schedules the slow-work check only for queued work).
TEST_F(ScreenshotTool, AnAssistantsCaptureIsQueuedNotRunInline) {
  int queued = 0;
  CaptureWork::setScheduler([&](std::chrono::milliseconds, std::function<void()>) { ++queued; });
  const auto answer =
      call("capture_screenshot", R"({"target":"region","x":0,"y":0,"width":400,"height":300,"include_image":false})");
  CaptureWork::setScheduler({});
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  EXPECT_EQ(fieldsOf(*answer)["saved_to_history"], true);
  EXPECT_EQ(queued, 2) << "the document and its save";
}

// A capture asked to go to the history of a full disk is a failure that says why, with the picture still in it.
TEST_F(ScreenshotTool, ACaptureTheHistoryCannotTakeIsAFailure) {
  DiskSpace::setCapacityProvider([](const std::filesystem::path&, std::int64_t) { return std::optional<std::int64_t>(0); });
  const auto answer = call("capture_screenshot", R"({"target":"screen","max_dimension":8192})");
  DiskSpace::setCapacityProvider({});
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->isError());
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::failed);
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields["saved_to_history"], false);
  EXPECT_EQ(fields["error"], "It couldn't be saved to history: There isn't enough space to save it. Free up some space "
                             "on the disk, then try again.");
  EXPECT_EQ(decodedImageItem(*answer).convertToFormat(QImage::Format_RGB32), source.displayImages[1]);
}

// Which application is in front, and which window a capture names, are asked of a display server that may be
// slow to answer: never on the interface thread.
TEST_F(ScreenshotTool, TheDisplayServerIsAskedOffTheInterfaceThread) {
  auto asked = std::make_shared<std::atomic<int>>(0);
  auto askedOnMain = std::make_shared<std::atomic<int>>(0);
  MCPToolboxActions table = actions();
  table.frontmostApp = [asked, askedOnMain] {
    ++*asked;
    if (MainQueue::isMainThread()) ++*askedOnMain;
    return std::optional<QString>(QStringLiteral("Browser"));
  };
  toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, nullptr, &interactive, table);
  source.windowList = {{7, QStringLiteral("Terminal"), 1, QString(), QRectF(0, 600, 400, 300)}};
  source.windowImages[7] = solidImage(800, 600, Qt::blue);
  const std::pair<const char*, const char*> rows[] = {
      {R"({"target":"screen","save_to_history":false,"include_image":false})", "Browser"},
      {R"({"target":"region","x":0,"y":0,"width":40,"height":30,"save_to_history":false,"include_image":false})", "Browser"},
      {R"({"target":"window","window_id":7,"save_to_history":false,"include_image":false})", "Terminal"},
  };
  for (const auto& [arguments, app] : rows) {
    const auto answer = call("capture_screenshot", arguments);
    ASSERT_TRUE(answer && !answer->isError()) << arguments << answer->joinedText();
    EXPECT_EQ(fieldsOf(*answer)["app"], app) << arguments;
  }
  EXPECT_EQ(*asked, 2);
  EXPECT_EQ(*askedOnMain, 0);
  EXPECT_EQ(source.windowsReadOnMain, 0);
}

TEST_F(ScreenshotTool, AFailedGrabIsAnsweredWithTheSourcesSentence) {
  source.displayImages.clear();
  const auto answer = call("capture_screenshot", R"({"target":"screen"})");
  EXPECT_EQ(answer->joinedText(), MCPCaptureMessages::screenNotCaptured());
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::failed);
}

}  // namespace
}  // namespace pictavo::testing
