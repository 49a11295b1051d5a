#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"

#include <QThreadPool>

namespace pictavo {

namespace {

std::string handoffID(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::string missingCapture(const QUuid& id) {
  return "There's no capture with id " + handoffID(id) + " in Pictavo's history. Call list_recent_captures.";
}

bool isProjectPath(const std::string& path) {
  return QString::fromStdString(path).toLower().endsWith(QStringLiteral(".orbeni"));
}

}  // namespace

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
  std::weak_ptr<int> life = life_;
  if (const QUuid* id = std::get_if<QUuid>(&source->kind)) {
    const std::optional<CaptureEntry> entry = store_.entry(*id);
    if (!entry) return reply(MCPToolResult::error(missingCapture(*id), MCPErrorKind::usage));
    if (entry->isRecording()) {
      return reply(MCPToolResult::error("A screen recording can't be pinned; pin a screenshot.", MCPErrorKind::usage));
    }
    const QUuid captureID = *id;
    store_.loadDocument(captureID, [this, life, captureID, reply](std::expected<CaptureDocument, StoreError> loaded) {
      onToolboxMain([=] {
        if (life.expired()) return;
        if (!loaded) {
          return reply(MCPToolResult::error("The capture couldn't be read: " + loaded.error().message().toStdString(),
                                            MCPErrorKind::failed));
        }
        pinAndAnswer(*loaded, {{"capture_id", handoffID(captureID)}}, reply);
      });
    });
    return;
  }
  const std::string path = std::get<MCPImageSource::File>(source->kind).path;
  readImageFile(path, [this, life, path, reply](Outcome<QImage> image) {
    if (life.expired()) return;
    fileDocument(std::move(image), path, [this, path, reply](Outcome<CaptureDocument> document) {
      if (!document) return reply(MCPToolResult::error(document.error().message, document.error().kind));
      pinAndAnswer(*document, {{"file_path", path}}, reply);
    });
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
  std::weak_ptr<int> life = life_;
  if (const QUuid* id = std::get_if<QUuid>(&source.kind)) {
    const std::optional<CaptureEntry> entry = store_.entry(*id);
    if (!entry) return reply(MCPToolResult::error(missingCapture(*id), MCPErrorKind::usage));
    if (entry->isRecording()) {
      if (answerUnavailable(!actions_.openRecording, "open_in_editor", reply)) return;
      actions_.openRecording(*id);
      return reply(MCPToolResult::json({{"opened", "video editor"}, {"capture_id", handoffID(*id)}}));
    }
    if (answerUnavailable(!actions_.openEditor, "open_in_editor", reply)) return;
    const QUuid captureID = *id;
    store_.loadDocument(captureID, [this, life, captureID, reply](std::expected<CaptureDocument, StoreError> loaded) {
      onToolboxMain([=] {
        if (life.expired()) return;
        if (!loaded) {
          return reply(MCPToolResult::error("The capture couldn't be read: " + loaded.error().message().toStdString(),
                                            MCPErrorKind::failed));
        }
        actions_.openEditor(*loaded);
        reply(MCPToolResult::json({{"opened", "editor"}, {"capture_id", handoffID(captureID)}}));
      });
    });
    return;
  }
  if (answerUnavailable(!actions_.openEditor, "open_in_editor", reply)) return;
  const std::string path = std::get<MCPImageSource::File>(source.kind).path;
  if (isProjectPath(path)) {
    QThreadPool::globalInstance()->start([this, life, path, reply] {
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
  readImageFile(path, [this, life, path, reply](Outcome<QImage> image) {
    if (life.expired()) return;
    fileDocument(std::move(image), path, [this, reply](Outcome<CaptureDocument> document) {
      if (!document) return reply(MCPToolResult::error(document.error().message, document.error().kind));
      addToHistoryAndOpen(*document, reply);
    });
  });
}

void MCPToolbox::addToHistoryAndOpen(const CaptureDocument& document, Reply reply) {
  std::weak_ptr<int> life = life_;
  store_.save(document, [this, life, document, reply](std::expected<void, StoreError> saved) {
    onToolboxMain([=] {
      if (life.expired()) return;
      if (!saved) {
        return reply(MCPToolResult::error("It couldn't be added to history: " + saved.error().message().toStdString(),
                                          MCPErrorKind::failed));
      }
      actions_.openEditor(document);
      reply(MCPToolResult::json({{"opened", "editor"},
                                 {"capture_id", handoffID(document.id)},
                                 {"path", store_.imageURL(document.id).string()}}));
    });
  });
}

void MCPToolbox::copyCaptureToClipboard(const QUuid& id, Reply reply) {
  if (!store_.entry(id)) return reply(MCPToolResult::error(missingCapture(id), MCPErrorKind::usage));
  if (answerUnavailable(!actions_.copyCapture, "copy_to_clipboard", reply)) return;
  actions_.copyCapture(id, store_, [id, reply](std::optional<QString> error) {
    if (error) return reply(MCPToolResult::error("It couldn't be copied: " + error->toStdString(), MCPErrorKind::failed));
    reply(MCPToolResult::json({{"copied", true}, {"capture_id", handoffID(id)}}));
  });
}

}  // namespace pictavo
