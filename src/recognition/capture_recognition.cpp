#include "recognition/capture_recognition.h"

#include "capture/store/capture_store.h"
#include "capture/store/history_files.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/foreground_work.h"
#include "platform/log/log.h"
#include "platform/memory/process_allocator.h"
#include "recognition/in_process_recognition.h"
#include "recognition/recognition_version.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_client.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/vision_guard.h"

#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace pictavo {

namespace {

struct EntryState {
  std::optional<std::chrono::steady_clock::time_point> lastWarm;  // main thread only
  bool historyPassRunning = false;                                 // main thread only
};

EntryState& entryState() {
  static EntryState state;
  return state;
}

// Background reading ends for good with the application, the reading in flight with it: nothing it makes is
// lost, since what it missed is read by the next launch's history pass.
struct BackgroundReading {
  std::mutex lock;
  std::atomic<bool> stopped = false;
  std::set<RecognitionCancellation*> running;
};

BackgroundReading& backgroundReading() {
  static auto* reading = new BackgroundReading;
  return *reading;
}

// Holds `token` where the stop reaches it while it lives; a token made after the stop starts cancelled.
class StoppableReading {
 public:
  explicit StoppableReading(RecognitionCancellation& token) : token_(token) {
    BackgroundReading& reading = backgroundReading();
    std::lock_guard guard(reading.lock);
    if (reading.stopped) token.cancel();
    else reading.running.insert(&token);
  }
  ~StoppableReading() {
    BackgroundReading& reading = backgroundReading();
    std::lock_guard guard(reading.lock);
    reading.running.erase(&token_);
  }
  StoppableReading(const StoppableReading&) = delete;
  StoppableReading& operator=(const StoppableReading&) = delete;

 private:
  RecognitionCancellation& token_;
};

DispatchQueue& resumeQueue() {
  static auto* queue = new DispatchQueue(QStringLiteral("com.tessarine.quensor.recognition-resume"));
  return *queue;
}

Recognized<CaptureRecognitionResult> recognizeAnywhere(
    const QImage& image, const RecognitionLanguages& languages, RecognitionCancellation& cancellation,
    RecognitionHelper::HelperPriority priority = RecognitionHelper::HelperPriority::user) {
  if (auto answered = RecognitionHelper::recognize(image, languages.codes, languages.detects, cancellation, priority))
    return *answered;
  return CaptureRecognition::recognizeInProcess(image, languages.codes, languages.detects, cancellation);
}

QImage whiteImage() {
  QImage image(64, 64, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// The warm-up's images, one after the other; stops at a skip, a helper error or a stall.
// Each image is read as a warm page, so every engine a screenshot is read on has its models loaded.
bool runWarm(const std::vector<QImage>& images, const RecognitionLanguages& languages) {
  for (const QImage& image : images) {
    if (CaptureRecognition::skipsBackgroundWork()) return false;
    const QImage page = CaptureRecognition::warmPage(image);
    RecognitionCancellation token;
    StoppableReading stoppable(token);
    if (RecognitionHelper::isAvailable()) {
      auto answered = RecognitionHelper::recognize(page, languages.codes, languages.detects, token);
      if (!answered || !*answered) return false;
      continue;
    }
    const auto read = CaptureRecognition::recognizeInProcess(page, languages.codes, languages.detects, token);
    if (!read && (read.error().kind == RecognitionError::Kind::stalled || token.isCancelled())) return false;
  }
  return true;
}

// What a capture's text is read from: its own pixels, kept in its project, so that the edits over them (a
// spotlight that dims, a crop that cuts) neither hide nor change what it holds; its picture without a project.
QImage ownPixels(const QUuid& id, CaptureStore& store, const std::filesystem::path& file) {
  if (const auto document = store.document(id))
    if (auto pixels = document->baseImage()) return *pixels;
  // A screen's picture takes a while to decode on a busy machine, and the application's end waits for it.
  return HistoryFiles::readImage(file, {}, [] { return bool(backgroundReading().stopped); });
}

bool recognizeStoredCapture(const QUuid& id, CaptureStore& store, const QDateTime& modified,
                            const RecognitionLanguages& languages, bool fromHistoryPass) {
  const std::filesystem::path file = store.imageURL(id);
  auto wanted = [file, modified, fromHistoryPass, &store, id] {
    return CaptureRecognition::stillWanted(file, modified, fromHistoryPass, store, id);
  };
  RecognitionCancellation token([wanted] { return !wanted(); });
  StoppableReading stoppable(token);
  if (CaptureRecognition::skipsBackgroundWork() || token.isCancelled()) return false;
  const QImage image = ownPixels(id, store, file);
  if (image.isNull()) return false;
  // Nobody waits for a capture's text for search, a new one's no more than the history pass's: both are read in
  // a helper at idle priority, so that copies and compressions made meanwhile keep the cores.
  auto result = recognizeAnywhere(image, languages, token, RecognitionHelper::HelperPriority::background);
  if (!result) return false;
  // Written here, off the main thread: the write waits for the disk.
  (void)store.setRecognizedText(result->searchText(), std::int64_t(result->codes.size()), id, wanted);
  return true;
}

}  // namespace

DispatchQueue& CaptureRecognition::queue() {
  static auto* queue = new DispatchQueue(QStringLiteral("com.tessarine.quensor.recognition"));
  return *queue;
}

bool CaptureRecognition::skipsBackgroundWork() {
  if (backgroundReading().stopped) return true;
  return RecognitionHelper::isAvailable() ? RecognitionHelper::isStalling() : VisionGuard::hasStalled();
}

Recognized<CaptureRecognitionResult> CaptureRecognition::recognize(const QImage& image,
                                                                   const std::optional<RecognitionLanguages>& languages,
                                                                   RecognitionCancellation* cancellation) {
  RecognitionCancellation own;
  return recognizeAnywhere(image, languages.value_or(RecognitionLanguages::automatic()),
                           cancellation ? *cancellation : own);
}

QStringList CaptureRecognition::warmSampleTexts(const QStringList& codes) {
  static const std::map<QString, QString> samples = {
      {QStringLiteral("en"), QStringLiteral("Screenshots, arrows and text")},
      {QStringLiteral("zh-Hans"), QStringLiteral("截图后可以添加箭头和文字")},
      {QStringLiteral("zh-Hant"), QStringLiteral("截圖後可以加入箭頭和文字")},
      {QStringLiteral("ja"), QStringLiteral("スクリーンショットに文字を追加")},
      {QStringLiteral("ko"), QStringLiteral("스크린샷에 텍스트를 추가")},
      {QStringLiteral("ru"), QStringLiteral("Снимок экрана и текст")},
      {QStringLiteral("uk"), QStringLiteral("Знімок екрана і текст")},
      {QStringLiteral("ar"), QStringLiteral("لقطة الشاشة والنص")},
      {QStringLiteral("th"), QStringLiteral("ภาพหน้าจอและข้อความ")},
  };
  QStringList texts = {samples.at(QStringLiteral("en")), samples.at(QStringLiteral("zh-Hans"))};
  for (const QString& code : codes.mid(0, 2)) {
    auto found = samples.find(code);
    if (found == samples.end()) found = samples.find(code.section(QLatin1Char('-'), 0, 0));
    if (found != samples.end() && !texts.contains(found->second)) texts << found->second;
  }
  return texts;
}

void CaptureRecognition::warm(bool withSamples, std::function<void()> completion) {
  const auto now = std::chrono::steady_clock::now();
  auto& last = entryState().lastWarm;
  if (last && now - *last <= std::chrono::seconds(60)) return;
  last = now;
  const RecognitionLanguages languages = RecognitionLanguages::automatic();
  queue().async([withSamples, languages, completion = std::move(completion)] {
    std::vector<QImage> images =
        withSamples ? warmSampleImages(warmSampleTexts(languages.codes)) : std::vector<QImage>{whiteImage()};
    const bool warmed = runWarm(images, languages);
    // The model preparation is for later captures, not one waiting now: its helper is not kept loaded.
    if (withSamples) {
      RecognitionHelper::letIdleHelpersGo();
      memory::releaseFreedMemory();
    }
    if (warmed && completion) MainQueue::async(completion);
  });
}

bool CaptureRecognition::prepareTextModels(bool enabled, const std::optional<QString>& version, UserDefaults& defaults,
                                           std::chrono::milliseconds delay, ModelRun run) {
  if (!enabled || !version || version->isEmpty()) return false;
  const auto stored = defaults.value(preparedVersionKey);
  if (stored && std::holds_alternative<QString>(*stored) && std::get<QString>(*stored) == *version) return false;
  if (!run) run = [](std::function<void()> completion) { warm(true, std::move(completion)); };
  MainQueue::asyncAfter(delay, [run, version = *version, &defaults] {
    // Written on the reading queue: the store syncs its file, which on a busy disk holds the interface up.
    run([version, &defaults] {
      queue().async([version, &defaults] { defaults.set(UserDefaults::Value(version), preparedVersionKey); });
    });
  });
  return true;
}

std::optional<QDateTime> CaptureRecognition::modificationDate(const std::filesystem::path& file) {
  const QFileInfo info(QString::fromStdString(file.string()));
  if (!info.exists()) return std::nullopt;
  return info.lastModified();
}

bool CaptureRecognition::stillWanted(const std::filesystem::path& image, const QDateTime& modified,
                                     bool fromHistoryPass, CaptureStore& store, const QUuid& id) {
  const auto current = modificationDate(image);
  if (!current || *current != modified) return false;
  if (!fromHistoryPass) return true;
  const auto entry = store.entry(id);
  return !entry || !entry->qrCount;
}

void CaptureRecognition::indexText(const QUuid& id, CaptureStore& store) {
  if (skipsBackgroundWork()) return;
  const auto modified = modificationDate(store.imageURL(id));
  if (!modified) return;
  const RecognitionLanguages languages = RecognitionLanguages::automatic();
  queue().async([id, &store, modified = *modified, languages] {
    // Once the copy the user waits for is made: on few cores the reading would otherwise share them with it.
    ForegroundWork::waitUntilNone();
    recognizeStoredCapture(id, store, modified, languages, false);
  });
}

void CaptureRecognition::indexHistory(CaptureStore& store, std::chrono::milliseconds pause,
                                      std::function<void()> completion) {
  if (!store.indexesText() || entryState().historyPassRunning) {
    if (completion) completion();
    return;
  }
  entryState().historyPassRunning = true;
  resumeQueue().async([&store, pause, completion = std::move(completion)] {
    const RecognitionLanguages languages = RecognitionLanguages::automatic();
    const std::vector<QUuid> ids = store.entriesNeedingRecognition();
    // Pages side by side, each in a helper at idle priority, so the pass only takes what nothing else wants.
    std::atomic<std::size_t> next = 0;
    auto reader = [&] {
      for (std::size_t i = next++; i < ids.size(); i = next++) {
        if (skipsBackgroundWork()) continue;
        const auto modified = modificationDate(store.imageURL(ids[i]));
        if (modified && recognizeStoredCapture(ids[i], store, *modified, languages, true))
          std::this_thread::sleep_for(pause);
      }
    };
    std::vector<std::thread> readers;
    for (int k = 1; k < VisionGuard::historyPages() && std::size_t(k) < ids.size(); ++k) readers.emplace_back(reader);
    reader();
    for (auto& thread : readers) thread.join();
    if (!ids.empty() && !backgroundReading().stopped) {
      RecognitionHelper::letIdleHelpersGo();
      memory::releaseFreedMemory();
    }
    MainQueue::async([completion] {
      entryState().historyPassRunning = false;
      if (completion) completion();
    });
  });
}

QString CaptureRecognition::buildNumber() { return QString::fromLatin1(recognitionBuildNumber); }

void CaptureRecognition::stopBackgroundWork() {
  RecognitionHelper::endCancelledReadingsAtOnce();
  {
    BackgroundReading& reading = backgroundReading();
    std::lock_guard guard(reading.lock);
    reading.stopped = true;
    for (RecognitionCancellation* token : reading.running) token->cancel();
  }
  // A child at idle priority on a busy machine takes a while to be scheduled and die, and an idle one would only
  // see the end of its input once the application is gone.
  if (!RecognitionHelper::Helper::endAll(std::chrono::seconds(3)))
    Log(QStringLiteral("Recognition"))
        .error(QStringLiteral("A text recognition helper was still running as Pictavo ended"));
}

void CaptureRecognition::resetForTesting() {
  entryState() = EntryState{};
  backgroundReading().stopped = false;
  RecognitionHelper::Helper::resumeStartsForTesting();
}

}  // namespace pictavo
