#pragma once

#include "recognition/capture_recognition_result.h"
#include "recognition/recognition_error.h"
#include "recognition/recognition_languages.h"

#include <QDateTime>
#include <QImage>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

class CaptureStore;
class DispatchQueue;
class RecognitionCancellation;
class UserDefaults;

// The front door of text recognition in the application: the one entry every feature uses, the warm-up,
// the text-model preparation and the text indexing of the history.
namespace CaptureRecognition {

// Blocks the calling thread (never the main thread): a helper child first, this process otherwise.
Recognized<CaptureRecognitionResult> recognize(const QImage& image,
                                               const std::optional<RecognitionLanguages>& languages = std::nullopt,
                                               RecognitionCancellation* cancellation = nullptr);

// Loads the recogniser's models (at most once a minute); the completion runs on the main queue.
void warm(bool withSamples, std::function<void()> completion = {});
// The sample texts drawn for a sample warm-up with these automatic codes, in order.
QStringList warmSampleTexts(const QStringList& codes);
// An 800 × 80 white image per text, the text drawn at twice its size; none without a GUI application. Off the
// main thread: the fonts the drawing opened (a CJK face maps megabytes) are let go before it returns.
std::vector<QImage> warmSampleImages(const QStringList& texts);

using ModelRun = std::function<void(std::function<void()> completion)>;
// Schedules the preparation when text indexing is on and this build's models were not prepared yet; the
// version is stored only when the run completes. Main thread.
bool prepareTextModels(bool enabled, const std::optional<QString>& version, UserDefaults& defaults,
                       std::chrono::milliseconds delay = std::chrono::seconds(10), ModelRun run = {});
inline const QString preparedVersionKey = QStringLiteral("TextModelsPreparedVersion");

// Recognises one saved capture in the background and writes its text into its history entry.
void indexText(const QUuid& id, CaptureStore& store);
// Recognises every capture never scanned, newest first, a few side by side in helpers at idle priority,
// each reader pausing after each. Main thread.
void indexHistory(CaptureStore& store, std::chrono::milliseconds pause = std::chrono::seconds(2),
                  std::function<void()> completion = {});

// The capture still wants the text being read for it.
bool stillWanted(const std::filesystem::path& image, const QDateTime& modified, bool fromHistoryPass,
                 CaptureStore& store, const QUuid& id);
std::optional<QDateTime> modificationDate(const std::filesystem::path& file);
// Background work is skipped after a stall in this process, repeated helper stalls, or the stop.
bool skipsBackgroundWork();
// Cancels the background reading running now and skips all later: the application is ending. The warm-up and
// the captures' text indexing give up; the captures left unread are read by the next launch's history pass.
// Every helper child, busy or idle, is ended and reaped (a few seconds at most); no reading starts one again.
void stopBackgroundWork();

// The build number whose models the preparation records.
QString buildNumber();

DispatchQueue& queue();
void resetForTesting();

}  // namespace CaptureRecognition

}  // namespace pictavo
