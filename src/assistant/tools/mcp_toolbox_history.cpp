#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_image_output.h"
#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/history_files.h"
#include "foundation/l10n/l10n.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace pictavo {

namespace {

// The first `length` user-perceived characters, and whether anything was left out.
std::pair<QString, bool> leadingGraphemes(const QString& text, int length) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  qsizetype end = 0;
  while (finder.toNextBoundary() != -1) {
    if (count == length) return {text.left(end), true};
    end = finder.position();
    ++count;
  }
  return {text, false};
}

std::optional<QImage> readHistoryPicture(const std::filesystem::path& file) {
  QImage image = HistoryFiles::readImage(file);
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace

std::string captureIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::string missingCaptureMessage(const QUuid& id) {
  return "There's no capture with id " + captureIDText(id) + " in Pictavo's history. Call list_recent_captures.";
}

MCPValue MCPToolbox::captureRecord(const CaptureEntry& entry, const std::filesystem::path& path, int snippetLength,
                                   bool fullText) {
  MCPValue record = {
      {"id", captureIDText(entry.id)},
      {"title", entry.title.toStdString()},
      {"date", entry.createdAt.toUTC().toString(Qt::ISODate).toStdString()},
      {"kind", rawValue(entry.kind.value_or(CaptureKind::area))},
      {"pixel_width", entry.pixelWidth},
      {"pixel_height", entry.pixelHeight},
      {"path", path.string()},
  };
  if (entry.sourceApp) record["app"] = entry.sourceApp->toStdString();
  if (entry.duration) record["duration_seconds"] = std::round(*entry.duration * 10) / 10;
  if (entry.byteCount) record["bytes"] = *entry.byteCount;
  if (fullText) {
    record["recognized_text"] = entry.recognizedText.toStdString();
    return record;
  }
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
  const QString joined = entry.recognizedText.split(whiteSpace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
  if (joined.isEmpty() || snippetLength <= 0) return record;
  auto [snippet, cut] = leadingGraphemes(joined, snippetLength);
  if (cut) snippet += QChar(0x2026);
  record["text_snippet"] = snippet.toStdString();
  return record;
}

std::filesystem::path MCPToolbox::recordPath(const CaptureEntry& entry) const {
  if (auto media = store_.mediaURL(entry.id, &entry)) return *media;
  return store_.imageURL(entry.id);
}

void MCPToolbox::listRecentCaptures(const MCPToolCall::ListRecentCaptures& call, Reply reply) {
  std::shared_ptr<CaptureIndex> index = CaptureIndex::index(store_);
  std::weak_ptr<int> life = life_;
  const std::int64_t limit = call.limit;
  const std::optional<std::string> query = call.query;
  index->entries([this, life, index, limit, query, reply](const CaptureIndex::Listing& loaded) {
    if (life.expired()) return;
    if (!loaded) return reply(MCPToolResult::error("Pictavo's history couldn't be read.", MCPErrorKind::failed));
    if (!query) return listAnswer((*loaded)->entries, limit, reply);
    // The search runs on the index's own queue and calls back on the main thread.
    index->search(QString::fromStdString(*query), [this, life, limit, reply](CaptureIndex::Entries found) {
      if (!life.expired()) listAnswer(found, limit, reply);
    });
  });
}

void MCPToolbox::listAnswer(const std::vector<CaptureEntry>& entries, std::int64_t limit, const Reply& reply) {
  MCPValue records = MCPValue::array();
  for (std::size_t i = 0; i < entries.size() && std::int64_t(i) < limit; ++i) {
    records.push_back(captureRecord(entries[i], recordPath(entries[i]), 200, false));
  }
  reply(MCPToolResult::json({{"captures", records}, {"total_matching", entries.size()}}));
}

void MCPToolbox::loadCapture(const QUuid& id, std::function<void(Outcome<Loaded>)> completion) {
  CaptureStore* store = &store_;
  HistoryFiles::pool().start([store, id, completion = std::move(completion)] {
    Outcome<Loaded> result = std::unexpected(MCPFailure{missingCaptureMessage(id), MCPErrorKind::usage});
    if (const std::optional<CaptureEntry> entry = store->loadEntry(id)) {
      const auto file = entry->isRecording() ? store->thumbnailURL(id) : store->imageURL(id);
      result = Loaded{*entry, readHistoryPicture(file)};
    }
    MainQueue::async([completion, result] { completion(result); });
  });
}

void MCPToolbox::readImageFile(const std::string& path, std::function<void(Outcome<QImage>)> completion) {
  onWorker([path, completion = std::move(completion)] {
    Outcome<QImage> result = MCPImageOutput::loadImageFile(path);
    MainQueue::async([completion, result = std::move(result)] { completion(result); });
  });
}

void MCPToolbox::getCaptureAnswer(Outcome<Loaded> loaded, const MCPOutput& output, Reply reply) {
  if (!loaded) return reply(MCPToolResult::error(loaded.error().message, loaded.error().kind));
  MCPValue record = captureRecord(loaded->entry, recordPath(loaded->entry), 0, true);
  // The record alone still answers, but says why a screenshot comes without its picture (missing, or a FIFO or a
  // link out where image.png should be). A recording may lack its poster; its record names the video.
  if (!loaded->image && !loaded->entry.isRecording()) record["note"] = "The capture's image couldn't be read.";
  if (!loaded->image) return reply(MCPToolResult::json(record));
  finishImage(*loaded->image, record, output, reply);
}

void MCPToolbox::historyAnswer(Outcome<Loaded> loaded, MCPValue fields, const QUuid& id, const MCPOutput& output,
                               Reply reply) {
  if (!loaded) return reply(MCPToolResult::error(loaded.error().message, loaded.error().kind));
  if (!loaded->image) return reply(MCPToolResult::error("The capture's image couldn't be read.", MCPErrorKind::failed));
  MCPValue record = captureRecord(loaded->entry, recordPath(loaded->entry), 0, true);
  for (auto& [key, value] : fields.items()) record[key] = value;
  record["capture_id"] = captureIDText(id);
  finishImage(*loaded->image, record, output, reply);
}

void MCPToolbox::fileDocument(Outcome<QImage> image, const std::string& path,
                              std::function<void(Outcome<CaptureDocument>)> completion) {
  if (!image) return completion(std::unexpected(image.error()));
  QString title = QString::fromStdString(std::filesystem::path(path).stem().string());
  if (title.isEmpty()) title = L10n::localized(QStringLiteral("Screenshot"));
  // Queued always, as every assistant's capture.
  CaptureDocument::make(
      *image, QSizeF(image->size()), title, CaptureKind::imported, std::nullopt, {},
      [completion](std::expected<CaptureDocument, CaptureError> made) {
        onToolboxMain([=] {
          if (!made) return completion(std::unexpected(MCPFailure{"The image couldn't be prepared.", MCPErrorKind::failed}));
          completion(*made);
        });
      },
      true);
}

}  // namespace pictavo
