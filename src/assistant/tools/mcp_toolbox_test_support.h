#pragma once

// Fakes of the toolbox's capture interfaces and a harness that sends one request and waits for its answer.

#include "assistant/tools/mcp_toolbox.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/event_loop.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>

namespace pictavo::testing {

class FakeCaptureSource final : public MCPCaptureSource {
 public:
  bool screenAccess = true;
  bool eventAccess = true;
  QPointF pointer;
  std::vector<MCPDisplay> displayList;
  std::vector<MCPWindow> windowList;
  std::map<std::uint32_t, QImage> displayImages;  // by display id; missing: the grab fails
  std::map<std::uint32_t, QImage> windowImages;
  std::vector<std::string> grabs;  // "display 1 cursor", "window 7"
  mutable std::atomic<int> listsReadOnMain = 0;
  mutable std::atomic<int> windowsReadOnMain = 0;

  bool canCaptureScreen() const override { return screenAccess; }
  bool canPostEvents() const override { return eventAccess; }
  QPointF pointerLocation() const override { return pointer; }
  std::vector<MCPDisplay> displays() const override {
    if (MainQueue::isMainThread()) ++listsReadOnMain;
    return displayList;
  }
  std::vector<MCPWindow> windows() const override {
    if (MainQueue::isMainThread()) ++listsReadOnMain, ++windowsReadOnMain;
    return windowList;
  }
  void captureDisplay(const MCPDisplay& display, bool showsCursor, DisplayCompletion completion) override {
    grabs.push_back("display " + std::to_string(display.id) + (showsCursor ? " cursor" : ""));
    const auto found = displayImages.find(display.id);
    if (found == displayImages.end()) return completion(std::unexpected(MCPFailure{MCPCaptureMessages::screenNotCaptured()}));
    completion(found->second);
  }
  void captureWindow(const MCPWindow& window, bool, bool, WindowCompletion completion) override {
    grabs.push_back("window " + std::to_string(window.id));
    const auto found = windowImages.find(window.id);
    if (found == windowImages.end()) return completion(std::unexpected(MCPFailure{MCPCaptureMessages::windowNotCaptured(window.id)}));
    completion(WindowImage{found->second, 2});
  }
};

class FakeInteractiveCapture final : public MCPInteractiveCapture {
 public:
  bool refuses = false;
  bool busy = false;
  int begun = 0;
  int cancelled = 0;
  bool beginAreaCapture(bool, double) override {
    if (refuses) return false;
    ++begun;
    busy = true;
    return true;
  }
  bool isAreaCaptureBusy() const override { return busy; }
  void cancelAreaCapture() override {
    ++cancelled;
    busy = false;
  }
  // The scrolling half: a begun capture is busy and scrolls until the test says otherwise.
  bool scrollRefuses = false;
  bool startsScrolling = true;
  bool scrollingBusy = false;
  bool autoScrolling = false;
  int finishRequests = 0;
  std::optional<std::uint32_t> scrollDisplay;
  QImage firstFrame;
  QRectF scrollRegion;
  bool beginScrollingCapture(const MCPDisplay& display, const QImage& frame, const QRectF& region) override {
    if (scrollRefuses) return false;
    scrollDisplay = display.id;
    firstFrame = frame;
    scrollRegion = region;
    scrollingBusy = true;
    autoScrolling = startsScrolling;
    return true;
  }
  bool isScrollingCaptureBusy() const override { return scrollingBusy; }
  bool isAutoScrolling() const override { return autoScrolling; }
  void finishScrollingCapture() override {
    ++finishRequests;
    autoScrolling = false;
  }
  std::string problem;
  std::string scrollingProblem() const override { return problem; }
};

inline QImage solidImage(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// A picture whose every pixel differs, so a shifted or scaled copy shows.
inline QImage patternImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // Row by row: a call per pixel made every test's 5-million-pixel screen a second of its own.
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256);
  }
  return image;
}

// Tests in one process share the home, the settings and the history folder: each leaves them as it found them.
class ToolboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keptSettings.emplace(AppSettings::shared().defaults());
    MainTimers::setShared(&timers);
    AppSettings::shared().setAllowMCP(true);
    AppSettings::shared().setAllowMCPRecording(true);
    source.displayList = {{1, QStringLiteral("Built-in"), QRectF(0, 0, 1440, 900), 2, true}};
    source.displayImages[1] = patternImage(2880, 1800);
    toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, nullptr, &interactive, actions());
  }
  void TearDown() override {
    toolbox.reset();
    MainTimers::setShared(nullptr);
    processEventsUntil([] { return CaptureWork::pendingCount() == 0; });
    std::error_code ignored;
    std::filesystem::remove_all(store.directory(), ignored);
    keptSettings.reset();
  }

  virtual MCPToolboxActions actions() {
    MCPToolboxActions table;
    table.announceClient = [this](const QString& name) { announced.push_back(name); };
    table.showCountdown = [this](int seconds) { countdowns.push_back(seconds); };
    table.frontmostApp = [] { return std::optional<QString>(QStringLiteral("Editor")); };
    table.copyToClipboard = [this](const CaptureDocument&, MCPToolboxActions::Completion done) {
      ++copies;
      done(copyError);
    };
    return table;
  }

  // Sends one request (the command line's channel, which also takes "include_image" and "output_path") and returns its answer once it has come (from any thread).
  std::optional<MCPToolResult> send(const std::string& request, bool wait = true) {
    auto answer = std::make_shared<std::optional<MCPToolResult>>();
    auto count = std::make_shared<std::atomic<int>>(0);
    toolbox->handle(request, [answer, count](const MCPToolResult& result) {
      *answer = result;
      ++*count;
    });
    if (wait) processEventsUntil([count] { return count->load() > 0; });
    answers.push_back(count);
    lastAnswer = answer;
    return *answer;
  }
  std::optional<MCPToolResult> call(const std::string& tool, const std::string& arguments = "{}",
                                    const std::string& client = "Tester") {
    return send(R"({"client":")" + client + R"(","channel":"cli","tool":")" + tool + R"(","arguments":)" + arguments + "}");
  }
  // The answer's JSON fields; null when its last part is not JSON (a plain text answer).
  static MCPValue fieldsOf(const MCPToolResult& result) {
    return MCPJSON::parse(result.content().back()["text"].get<std::string>()).value_or(MCPValue());
  }
  // Every request answered exactly once so far.
  void expectEachAnsweredOnce() {
    for (const auto& count : answers) EXPECT_EQ(count->load(), 1);
  }

  std::optional<testing::KeptSettings> keptSettings;
  ManualMainTimers timers;
  CaptureStore store{std::filesystem::path(QDir::tempPath().toStdString()) / "Captures"};
  FakeCaptureSource source;
  FakeInteractiveCapture interactive;
  std::unique_ptr<MCPToolbox> toolbox;
  std::vector<QString> announced;
  std::vector<int> countdowns;
  int copies = 0;
  std::optional<QString> copyError;
  std::vector<std::shared_ptr<std::atomic<int>>> answers;
  std::shared_ptr<std::optional<MCPToolResult>> lastAnswer;
};

}  // namespace pictavo::testing
