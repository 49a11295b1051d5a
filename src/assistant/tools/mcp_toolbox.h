#pragma once

#include "assistant/server/mcp_capture_interfaces.h"
#include "assistant/server/mcp_service.h"
#include "assistant/server/mcp_tool_call.h"
#include "assistant/tools/mcp_toolbox_actions.h"
#include "capture/engine/recording/recording_models.h"
#include "capture/store/capture_entry.h"
#include "capture/store/capture_kind.h"
#include "recognition/capture_recognition_result.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace pictavo {

class AppSettings;
class CaptureStore;
struct CaptureDocument;

// Runs tool calls inside the application. Every request is answered exactly once through its reply, at once
// or later from a completion, timer or countdown. Main thread; the image answers and the two lists leave it.
class MCPToolbox final : public MCPRequestHandler {
 public:
  using Reply = std::function<void(const MCPToolResult&)>;
  using Clock = std::chrono::steady_clock;

  struct Captured {
    QImage image;
    QRectF screenRect;  // bottom-left global points
    CaptureKind kind = CaptureKind::fullscreen;
    QString title;
    std::optional<QString> sourceApp;
    std::optional<std::string> note;
  };
  struct Loaded {
    CaptureEntry entry;
    std::optional<QImage> image;
  };
  struct Recognized {
    CaptureRecognitionResult result;
    int width = 0;
    int height = 0;
    std::optional<QRectF> screenRect;
    double primaryHeight = 0;
  };
  template <typename T>
  using Outcome = std::expected<T, MCPFailure>;

  // `recorder` and `interactive` may be absent until their services are part of the build.
  MCPToolbox(AppSettings& settings, CaptureStore& store, MCPCaptureSource& source, MCPRecorder* recorder,
             MCPInteractiveCapture* interactive, MCPToolboxActions actions = {});
  ~MCPToolbox() override;

  void handle(const std::string& request, Reply reply) override;

  MCPToolboxActions& actions() { return actions_; }
  double pollInterval = 0.1;
  double settleTime = 3.0;
  double phoneDiscoveryTime = 3.0;

  // Resolution (bottom-left global points in, failures as the caller sees them).
  double primaryHeight() const;
  Outcome<MCPDisplay> resolveDisplay(std::optional<std::uint32_t> id) const;
  Outcome<MCPWindow> resolveWindow(std::optional<std::uint32_t> id, const std::optional<std::string>& app,
                                   const std::optional<std::string>& title) const;
  std::optional<std::pair<MCPDisplay, QRectF>> displayForRegion(const QRectF& rect) const;

  // Polls `condition` every pollInterval until it holds or `deadline` passes; never blocks.
  void waitUntil(std::function<bool()> condition, Clock::time_point deadline, std::function<void(bool)> then);
  void countdown(int seconds, std::function<void()> then);

  // The capture record of one history item.
  static MCPValue captureRecord(const CaptureEntry& entry, const std::filesystem::path& path, int snippetLength,
                                bool fullText);

  // Phones as the phone tools describe and choose them.
  static MCPValue phoneInfo(const PhoneDevice& device);
  static Outcome<PhoneDevice> selectPhone(const std::optional<std::string>& text, const std::vector<PhoneDevice>& devices);
  static std::string phoneErrorMessage(const PhoneError& error);

 private:
  struct Fields;
  class CaptureWaiter;

  void announceIfNew(const QString& clientName);
  void perform(const MCPToolCall& call, Reply reply);
  bool answerUnavailable(bool missing, std::string_view tool, const Reply& reply);

  // Directly answered tools; the lists are answered on readers_.
  void listDisplays(const Reply& reply);
  void listWindows(const MCPToolCall::ListWindows& call, const Reply& reply);
  void onReader(std::function<void()> work);
  // Long work of an answer (a picture encoded or read, a movie copied) on the toolbox's own workers.
  void onWorker(std::function<void()> work);
  void recordingStatus(const Reply& reply);
  void openWindow(const MCPToolCall::OpenWindow& call, const Reply& reply);

  // Screenshots.
  void captureScreenshot(const MCPToolCall::CaptureScreenshot& call, Reply reply);
  void captureTarget(const MCPTarget& target, bool showsCursor, bool shadow,
                     std::function<void(Outcome<Captured>)> then);
  // What the reader asked the display server for a capture or a recording: the window a window target names,
  // else the application in front.
  struct TargetLookup {
    std::optional<Outcome<MCPWindow>> window;
    std::optional<QString> frontmostApp;
  };
  void lookUpTarget(const MCPTarget& target, std::function<void(const TargetLookup&)> then);
  void captureLookedUp(const MCPTarget& target, const TargetLookup& lookup, bool showsCursor, bool shadow,
                       std::function<void(Outcome<Captured>)> then);
  void finishScreenshot(Outcome<Captured> captured, const MCPToolCall::CaptureScreenshot& call, Reply reply);
  void saveAndCopy(std::expected<CaptureDocument, QString> document, std::shared_ptr<Fields> fields, bool copy,
                   bool save, std::function<void()> then);
  void finishImage(const QImage& image, MCPValue fields, const MCPOutput& output, Reply reply);

  // Interactive area capture.
  void captureAreaInteractive(const MCPToolCall::CaptureAreaInteractive& call, Reply reply);

  // History.
  void listRecentCaptures(const MCPToolCall::ListRecentCaptures& call, Reply reply);
  void listAnswer(const std::vector<CaptureEntry>& entries, std::int64_t limit, const Reply& reply);
  void loadCapture(const QUuid& id, std::function<void(Outcome<Loaded>)> completion);
  void readImageFile(const std::string& path, std::function<void(Outcome<QImage>)> completion);
  void historyAnswer(Outcome<Loaded> loaded, MCPValue fields, const QUuid& id, const MCPOutput& output, Reply reply);
  void getCaptureAnswer(Outcome<Loaded> loaded, const MCPOutput& output, Reply reply);
  void fileDocument(Outcome<QImage> image, const std::string& path,
                    std::function<void(Outcome<CaptureDocument>)> completion);
  // The document of a capture in history, or of an image file made into one: `then` runs on the main thread
  // while the toolbox lives; a failure answers `reply` instead.
  void historyDocument(const QUuid& id, Reply reply, std::function<void(const CaptureDocument&)> then);
  // A screenshot's document made from its picture alone, keeping the item's id, title, kind and date.
  void pictureDocument(const QUuid& id, Reply reply, std::function<void(const CaptureDocument&)> then);
  // The entry of a capture, read (and repaired) as the history's listing reads it, off the main thread; `then`
  // runs on the main thread while the toolbox lives; a missing capture answers `reply` instead.
  void historyEntry(const QUuid& id, Reply reply, std::function<void(const CaptureEntry&)> then);
  void imageFileDocument(const std::string& path, Reply reply, std::function<void(const CaptureDocument&)> then);
  std::filesystem::path recordPath(const CaptureEntry& entry) const;

  // Pin, open and copy.
  void pinImage(const std::optional<MCPImageSource>& source, Reply reply);
  void pinAndAnswer(const CaptureDocument& document, MCPValue fields, Reply reply);
  void openInEditor(const MCPImageSource& source, Reply reply);
  void addToHistoryAndOpen(const CaptureDocument& document, Reply reply);
  void copyCaptureToClipboard(const QUuid& id, Reply reply);

  // Scrolling capture.
  struct Scrolling;
  void scrollingCapture(const MCPToolCall::ScrollingCapture& call, Reply reply);
  void scrollingFirstFrame(std::expected<QImage, MCPFailure> grab, std::shared_ptr<Scrolling> scrolling);
  void scrollingAutoScrollEnded(std::shared_ptr<Scrolling> scrolling);
  void scrollingCaptureArrived(std::shared_ptr<Scrolling> scrolling);
  static bool isScrollingEntry(const CaptureEntry& entry);

  // Screen recordings started by a tool call: at most one at a time.
  struct RecordingSession;
  void startScreenRecording(const MCPToolCall::StartScreenRecording& call, Reply reply);
  void stopScreenRecording(const std::optional<std::string>& outputPath, Reply reply);
  Outcome<RecordingTarget> recordingTarget(const MCPTarget& target, const TargetLookup& lookup) const;
  void startLookedUpRecording(const MCPToolCall::StartScreenRecording& call, const TargetLookup& lookup, Reply reply);
  RecordingOptions effectiveRecordingOptions(const MCPRecordingOptions& call) const;
  void confirmRecordingStarted(std::shared_ptr<RecordingSession> session, const MCPValue& answer, std::int64_t limit,
                               const Reply& reply);
  void finishStoppedRecording(std::shared_ptr<RecordingSession> session, const std::optional<std::string>& outputPath,
                              const Reply& reply);
  void endRecordingSession();
  bool recorderIn(std::initializer_list<MCPRecordingState::Phase> phases) const;

  // Phones.
  struct PhoneCapture;
  using PhoneFound = std::function<void(std::shared_ptr<PhoneSource> source, Reply reply)>;
  void discoverPhones(bool preferLive, Reply reply, PhoneFound completion);
  void capturePhoneScreenshot(const MCPToolCall::CapturePhoneScreenshot& call, Reply reply);
  void capturePhoneFrame(std::shared_ptr<PhoneSource> source, std::shared_ptr<PhoneCapture> capture);
  void phoneFrameCaptured(std::optional<QImage> frame, std::shared_ptr<PhoneCapture> capture);
  void finishPhoneCapture(QImage image, std::expected<CaptureDocument, QString> document,
                          std::shared_ptr<PhoneCapture> capture);

  // Reading.
  void recognizeImageSource(const MCPImageSource& source, std::function<void(Outcome<Recognized>)> then);
  void recognize(const QImage& image, std::optional<QRectF> screenRect, double primary,
                 std::function<void(Outcome<Recognized>)> completion);

  // Answers that only read the screens and windows are made here, off the interface thread: their window-system
  // round trips, for many clients at once, kept the interface from answering the user. One thread, waited for
  // when the toolbox goes.
  std::unique_ptr<QThreadPool> readers_;
  // Never Qt's shared pool: Qt splits a large picture's conversion or fill over that pool and the interface
  // thread waits for the parts, so a flood of encodes there held the interface. Waited for when the toolbox goes.
  std::unique_ptr<QThreadPool> workers_;
  AppSettings& settings_;
  CaptureStore& store_;
  MCPCaptureSource& source_;
  MCPRecorder* recorder_;
  MCPInteractiveCapture* interactive_;
  MCPToolboxActions actions_;
  std::shared_ptr<RecordingSession> recording_;
  // Timers and background work hold this weakly: once the toolbox is gone they do nothing.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Answers of the reading tools and the record pieces they share, pure so they can be checked alone.
namespace MCPToolboxAnswers {
// {"x", "y", "width", "height"} to one decimal place, halves away from zero.
MCPValue frameDictionary(const QRectF& rect);
MCPValue boxFields(const QRectF& box, const MCPToolbox::Recognized& recognized);
MCPToolResult textAnswer(const MCPToolbox::Outcome<MCPToolbox::Recognized>& recognized, bool includeBoxes);
MCPToolResult codesAnswer(const MCPToolbox::Outcome<MCPToolbox::Recognized>& recognized);
}  // namespace MCPToolboxAnswers

}  // namespace pictavo
