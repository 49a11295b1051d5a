#pragma once

#include "capture/delivery/export_options.h"
#include "capture/delivery/file_name_answer.h"
#include "capture/store/capture_document.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/errors/platform_error.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

class AppSettings;
class CaptureStore;
struct CaptureEntry;

// Where a finished capture goes and what a user can do with one afterwards. Main thread unless said otherwise;
// heavy work follows the capture work's inline rule.
namespace CaptureActions {

using FileResult = std::expected<std::filesystem::path, PlatformError>;
using Completion = std::function<void(std::optional<PlatformError>)>;

struct Plan {
  std::optional<AfterCapture> then;
  bool copy = false;
  bool pin = false;
  bool openEditor = false;
  bool quickOverlay = false;
  bool save = false;
  ExportOptions export_;
};

struct Saved {
  QUuid id;
  bool needsRecognition = false;
};

// The slow half's outcome.
struct Prepared {
  std::expected<Saved, PlatformError> history = std::unexpected(PlatformError::userCancelled());
  std::optional<std::expected<QByteArray, PlatformError>> png;
  std::optional<FileResult> savedURL;
  std::optional<std::expected<QImage, PlatformError>> pinImage;
  std::optional<QImage> quickPreview;
};

// What became of the clipboard copy offered before the capture was filed.
struct ClipboardOffer {
  bool current = false;  // the ticket was still current when the picture was ready
  bool copied = false;
};
using RenderedPNG = std::expected<QByteArray, PlatformError>;

// Shared by a delivery and the file-name question beside it: whichever of "delivered" and "discarded" comes
// second deletes the capture.
struct PendingDiscard {
  bool delivered = false;
  bool discarded = false;
  std::function<void()> delete_;

  void markDelivered();
  void markDiscarded();
};

inline constexpr int quickPreviewMaxSide = 900;

// The plan for `then` from the settings (export options without a name).
Plan plan(std::optional<AfterCapture> then, const AppSettings& settings);

// Delivers a finished capture. Returns the result of `finish` when it ran inline, else the document as queued.
std::optional<CaptureDocument> deliver(const CaptureDocument& document, std::optional<AfterCapture> then,
                                       const ClipboardRequest& clipboard, bool autoBeautify, CaptureStore& store,
                                       AppSettings& settings,
                                       std::function<void(std::optional<CaptureDocument>)> completion = {});
// Any thread; touches no main-thread state. When the plan copies, `rendered` hears the picture's PNG as soon as
// it exists, before the history and the save folder are written.
Prepared prepare(const CaptureDocument& document, CaptureStore& store, std::uint64_t ticket, const Plan& plan,
                 const std::function<void(const RenderedPNG&)>& rendered = {});
// Main thread: puts the PNG on the clipboard through the ticket; an error is shown.
ClipboardOffer offerPNG(const ClipboardRequest& clipboard, const RenderedPNG& png,
                        const std::optional<ImageCompression>& compression);
// `offered`: the copy already made from prepare's `rendered`, which is then not made again.
std::optional<CaptureDocument> finish(const Prepared& prepared, const CaptureDocument& document, CaptureStore& store,
                                      const Plan& plan, const ClipboardRequest& clipboard,
                                      std::optional<ClipboardOffer> offered = std::nullopt);
void discardEntry(const QUuid& id, CaptureStore& store);

// Saving into the save folder.
// The document's file name from `template_` (the counter only when given).
QString fileName(const CaptureDocument& document, const QString& template_, std::optional<std::int64_t> counter);
// The counter to use with `template_`, or none when the template has no "{counter}".
std::optional<std::int64_t> counterFor(const QString& template_, const AppSettings& settings);
// Any thread.
FileResult writeImageFile(const CaptureDocument& document, const ExportOptions& options,
                          const std::optional<QImage>& image = std::nullopt);
void handleNameAnswer(const FileNameAnswer& answer, std::function<void()> discard, ExportOptions options,
                      const CaptureDocument& document, std::optional<std::int64_t> counter, AppSettings& settings,
                      std::function<void(FileResult)> completion);
void reportSavedFile(const FileResult& result);
void saveToFolder(const CaptureDocument& document, AppSettings& settings, std::function<void(FileResult)> completion);
// The editor's drag-out file: the returned closure writes it on the thread that asks.
std::function<FileResult()> dragFileWriter(const CaptureDocument& document, const AppSettings& settings);
FileResult writeDragFile(const ExportOptions& options, const CaptureDocument& document, const QString& name);

// Clipboard and pins.
void copy(const CaptureDocument& document, Completion completion);
void copy(const QUuid& entryID, CaptureStore& store, Completion completion);
// Puts the entry on the clipboard as a file; `completion` hears whether that worked (a recording also
// announces itself).
void copyAsFile(const QUuid& entryID, CaptureStore& store, Completion completion = {});
// The entry's recognised text to the clipboard: true when copied, false when there is none; the error when the
// clipboard did not take it (another program held it past our request and nothing took the hand-over).
std::expected<bool, PlatformError> copyText(const QUuid& entryID, CaptureStore& store);
// The same for an entry the caller has read already (a listing's).
std::expected<bool, PlatformError> copyText(const CaptureEntry& entry);
// "image/png" only; fails with imageUnavailable when the clipboard refuses it.
std::expected<void, PlatformError> copyPNG(const QByteArray& png, const std::optional<ImageCompression>& compression);
void pin(const CaptureDocument& document, Completion completion);
void pinImage(const QImage& image, QSizeF points, const QUuid& documentID);
// The pin's frame for an image of `points` in the visible area `area`: never enlarged, at most 70 % of it.
QRectF pinFrame(QSizeF points, const QRectF& area);

// Save panels, projects and entries.
void saveAs(const CaptureDocument& document, AppSettings& settings);
void exportProject(const CaptureDocument& document);
std::expected<void, PlatformError> writeProject(const CaptureDocument& document, const std::filesystem::path& target,
                                                CaptureStore& store);
// Reads the project off the interface thread, opens it in the editor and files it as a new entry; `done` gets the
// entry's document once it is filed, or nothing when it failed (the failure is shown).
void importProject(const std::filesystem::path& file, CaptureStore& store,
                   std::function<void(std::optional<CaptureDocument>)> done = {});
void openEditor(const QUuid& entryID, CaptureStore& store);
void reveal(const QUuid& entryID, CaptureStore& store);
// Shows the file selected in the file manager, else opens its folder.
void revealFile(const std::filesystem::path& file);
using Confirm = std::function<bool(const QString& title, const QString& message)>;
bool confirmDelete(const QUuid& entryID, CaptureStore& store, Confirm confirm = {});
QString summaryText(const CaptureEntry& entry, bool includeSize);

}  // namespace CaptureActions
}  // namespace pictavo
