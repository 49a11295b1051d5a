#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "capture/store/history_files.h"


namespace pictavo {

namespace {

bool isProjectPath(const std::string& path) {
  return QString::fromStdString(path).toLower().endsWith(QStringLiteral(".orbeni"));
}

}  // namespace

void MCPToolbox::historyDocument(const QUuid& id, Reply reply, std::function<void(const CaptureDocument&)> then) {
  std::weak_ptr<int> life = life_;
  store_.loadDocument(id, [this, life, id, reply, then = std::move(then)](std::expected<CaptureDocument, StoreError> loaded) {
    onToolboxMain([=, this] {
      if (life.expired()) return;
      if (loaded) return then(*loaded);
      // A screenshot whose project is gone still has its picture: that is the item's document (the editor's
      // first save writes the project again).
      if (loaded.error().posixCode() == ENOENT) return pictureDocument(id, reply, then);
      reply(MCPToolResult::error("The capture couldn't be read: " + loaded.error().message().toStdString(),
                                 MCPErrorKind::failed));
    });
  });
}

void MCPToolbox::pictureDocument(const QUuid& id, Reply reply, std::function<void(const CaptureDocument&)> then) {
  std::weak_ptr<int> life = life_;
  loadCapture(id, [life, reply, then](Outcome<Loaded> loaded) {
    if (life.expired()) return;
    if (!loaded) return reply(MCPToolResult::error(loaded.error().message, loaded.error().kind));
    if (!loaded->image) {
      return reply(MCPToolResult::error("The capture couldn't be read: its project and its picture are missing.",
                                        MCPErrorKind::failed));
    }
    const CaptureEntry entry = loaded->entry;
    CaptureDocument::make(*loaded->image, QSizeF(loaded->image->size()), entry.title,
                          entry.kind.value_or(CaptureKind::imported), entry.sourceApp, {},
                          [life, entry, reply, then](std::expected<CaptureDocument, CaptureError> made) {
                            onToolboxMain([=]() mutable {
                              if (life.expired()) return;
                              if (!made) {
                                return reply(MCPToolResult::error(
                                    "The capture couldn't be read: " + made.error().message().toStdString(),
                                    MCPErrorKind::failed));
                              }
                              made->id = entry.id;
                              made->createdAt = entry.createdAt;
                              then(*made);
                            });
                          });
  });
}

void MCPToolbox::historyEntry(const QUuid& id, Reply reply, std::function<void(const CaptureEntry&)> then) {
  std::weak_ptr<int> life = life_;
  CaptureStore* store = &store_;
  HistoryFiles::pool().start([life, store, id, reply, then = std::move(then)] {
    auto entry = store->loadEntry(id);
    onToolboxMain([life, id, reply, then, entry = std::move(entry)] {
      if (life.expired()) return;
      if (!entry) return reply(MCPToolResult::error(missingCaptureMessage(id), MCPErrorKind::usage));
      then(*entry);
    });
  });
}

void MCPToolbox::imageFileDocument(const std::string& path, Reply reply,
                                   std::function<void(const CaptureDocument&)> then) {
  std::weak_ptr<int> life = life_;
  readImageFile(path, [this, life, path, reply, then = std::move(then)](Outcome<QImage> image) {
    if (life.expired()) return;
    fileDocument(std::move(image), path, [reply, then](Outcome<CaptureDocument> document) {
      if (!document) return reply(MCPToolResult::error(document.error().message, document.error().kind));
      then(*document);
    });
  });
}

void MCPToolbox::pinImage(const std::optional<MCPImageSource>& source, Reply reply) {
  if (!source) {
    if (answerUnavailable(!actions_.pinClipboard, "pin_image", reply)) return;
    if (!actions_.pinClipboard()) return reply(MCPToolResult::error("There's no image on the clipboard.", MCPErrorKind::usage));
    return reply(MCPToolResult::json({{"pinned", true}, {"source", "clipboard"}}));
  }
  if (answerUnavailable(!actions_.pinDocument, "pin_image", reply)) return;
  if (std::holds_alternative<MCPTarget>(source->kind)) {
    return reply(MCPToolResult::error("Pin a capture, a file or the clipboard.", MCPErrorKind::usage));
  }
  if (const QUuid* id = std::get_if<QUuid>(&source->kind)) {
    const QUuid captureID = *id;
    historyEntry(captureID, reply, [this, captureID, reply](const CaptureEntry& entry) {
      if (entry.isRecording()) {
        return reply(
            MCPToolResult::error("A screen recording can't be pinned; pin a screenshot.", MCPErrorKind::usage));
      }
      historyDocument(captureID, reply, [this, captureID, reply](const CaptureDocument& document) {
        pinAndAnswer(document, {{"capture_id", captureIDText(captureID)}}, reply);
      });
    });
    return;
  }
  const std::string path = std::get<MCPImageSource::File>(source->kind).path;
  imageFileDocument(path, reply, [this, path, reply](const CaptureDocument& document) {
    pinAndAnswer(document, {{"file_path", path}}, reply);
  });
}

void MCPToolbox::pinAndAnswer(const CaptureDocument& document, MCPValue fields, Reply reply) {
  actions_.pinDocument(document, [fields, reply](std::optional<QString> error) mutable {
    if (error) return reply(MCPToolResult::error("It couldn't be pinned: " + error->toStdString(), MCPErrorKind::failed));
    fields["pinned"] = true;
    reply(MCPToolResult::json(fields));
  });
}

void MCPToolbox::openInEditor(const MCPImageSource& source, Reply reply) {
  if (std::holds_alternative<MCPTarget>(source.kind)) {
    return reply(MCPToolResult::error("Open a capture or a file.", MCPErrorKind::usage));
  }
  if (const QUuid* id = std::get_if<QUuid>(&source.kind)) {
    const QUuid captureID = *id;
    historyEntry(captureID, reply, [this, captureID, reply](const CaptureEntry& entry) {
      if (entry.isRecording()) {
        if (answerUnavailable(!actions_.openRecording, "open_in_editor", reply)) return;
        actions_.openRecording(captureID);
        return reply(MCPToolResult::json({{"opened", "video editor"}, {"capture_id", captureIDText(captureID)}}));
      }
      if (answerUnavailable(!actions_.openEditor, "open_in_editor", reply)) return;
      historyDocument(captureID, reply, [this, captureID, reply](const CaptureDocument& document) {
        actions_.openEditor(document);
        reply(MCPToolResult::json({{"opened", "editor"}, {"capture_id", captureIDText(captureID)}}));
      });
    });
    return;
  }
  if (answerUnavailable(!actions_.openEditor, "open_in_editor", reply)) return;
  const std::string path = std::get<MCPImageSource::File>(source.kind).path;
  if (isProjectPath(path)) {
    std::weak_ptr<int> life = life_;
    onWorker([this, life, path, reply] {
      auto read = CaptureDocument::read(std::filesystem::path(path));
      MainQueue::async([this, life, path, reply, read = std::move(read)]() mutable {
        if (life.expired()) return;
        if (!read) return reply(MCPToolResult::error(path + " isn't a Pictavo project that can be opened.", MCPErrorKind::usage));
        read->id = QUuid::createUuid();
        if (!read->kind) read->kind = CaptureKind::imported;
        addToHistoryAndOpen(*read, reply);
      });
    });
    return;
  }
  imageFileDocument(path, reply, [this, reply](const CaptureDocument& document) { addToHistoryAndOpen(document, reply); });
}

void MCPToolbox::addToHistoryAndOpen(const CaptureDocument& document, Reply reply) {
  std::weak_ptr<int> life = life_;
  // An assistant's filing is queued always: it never holds the interface thread.
  store_.save(
      document,
      [this, life, document, reply](std::expected<void, StoreError> saved) {
        onToolboxMain([=, this] {
          if (life.expired()) return;
          if (!saved) {
            return reply(MCPToolResult::error("It couldn't be added to history: " + saved.error().message().toStdString(),
                                              MCPErrorKind::failed));
          }
          actions_.openEditor(document);
          reply(MCPToolResult::json({{"opened", "editor"},
                                     {"capture_id", captureIDText(document.id)},
                                     {"path", store_.imageURL(document.id).string()}}));
        });
      },
      true);
}

void MCPToolbox::copyCaptureToClipboard(const QUuid& id, Reply reply) {
  if (!store_.entry(id)) return reply(MCPToolResult::error(missingCaptureMessage(id), MCPErrorKind::usage));
  if (answerUnavailable(!actions_.copyCapture, "copy_to_clipboard", reply)) return;
  actions_.copyCapture(id, store_, [id, reply](std::optional<QString> error) {
    if (error) return reply(MCPToolResult::error("It couldn't be copied: " + error->toStdString(), MCPErrorKind::failed));
    reply(MCPToolResult::json({{"copied", true}, {"capture_id", captureIDText(id)}}));
  });
}

}  // namespace pictavo
