#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_image_output.h"
#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/engine/screen_geometry.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"


namespace pictavo {

void onToolboxMain(std::function<void()> work) {
  if (MainQueue::isMainThread()) return work();
  MainQueue::async(std::move(work));
}

MCPToolbox::Outcome<MCPDisplay> MCPToolbox::resolveDisplay(std::optional<std::uint32_t> id) const {
  const std::vector<MCPDisplay> displays = source_.displays();
  if (!id) {
    for (const MCPDisplay& display : displays) {
      if (display.isMain) return display;
    }
    if (!displays.empty()) return displays.front();
  } else {
    for (const MCPDisplay& display : displays) {
      if (display.id == *id) return display;
    }
  }
  std::string list;
  for (const MCPDisplay& display : displays) list += (list.empty() ? "" : ", ") + std::to_string(display.id);
  return std::unexpected(MCPFailure{"No display with id " + (id ? std::to_string(*id) : std::string("?")) +
                                        ". Connected displays: " + list + ". Call list_displays.",
                                    MCPErrorKind::usage});
}

MCPToolbox::Outcome<MCPWindow> MCPToolbox::resolveWindow(std::optional<std::uint32_t> id,
                                                         const std::optional<std::string>& app,
                                                         const std::optional<std::string>& title) const {
  const std::vector<MCPWindow> windows = source_.windows();
  if (id) {
    for (const MCPWindow& window : windows) {
      if (window.id == *id) return window;
    }
    // Windows come and go: one that is not on screen now is a failure, not a malformed request.
    return std::unexpected(MCPFailure{"No window with id " + std::to_string(*id) +
                                          " is on screen. Call list_windows for the current ids.",
                                      MCPErrorKind::failed});
  }
  const QString appText = app ? QString::fromStdString(*app) : QString();
  const QString titleText = title ? QString::fromStdString(*title) : QString();
  for (const MCPWindow& window : windows) {
    if (app && !window.app.contains(appText, Qt::CaseInsensitive)) continue;
    if (title && !window.title.contains(titleText, Qt::CaseInsensitive)) continue;
    return window;
  }
  std::string criteria;
  if (app) criteria = "app \"" + *app + "\"";
  if (title) criteria += (criteria.empty() ? "" : " and ") + std::string("title \"") + *title + "\"";
  return std::unexpected(MCPFailure{"No on-screen window matches " + criteria + ". Call list_windows to see what is open.",
                                    MCPErrorKind::failed});
}

std::optional<std::pair<MCPDisplay, QRectF>> MCPToolbox::displayForRegion(const QRectF& rect) const {
  std::optional<std::pair<MCPDisplay, QRectF>> best;
  double bestArea = 0;
  for (const MCPDisplay& display : source_.displays()) {
    const QRectF part = display.frame.intersected(rect);
    if (part.isNull() || part.width() < 1 || part.height() < 1) continue;
    const double area = part.width() * part.height();
    if (!best || area > bestArea) {
      best = std::pair(display, part);
      bestArea = area;
    }
  }
  return best;
}

void MCPToolbox::lookUpTarget(const MCPTarget& target, std::function<void(const TargetLookup&)> then) {
  // The application in front, or the window a target names, is asked of the display server on the reader: a
  // busy X server must not hold the interface. A toolbox gone meanwhile drops the call; the listener answers it.
  std::weak_ptr<int> life = life_;
  onReader([this, life, target, then = std::move(then)] {
    TargetLookup lookup;
    if (const auto* window = std::get_if<MCPTarget::Window>(&target.kind))
      lookup.window = resolveWindow(window->id, window->app, window->title);
    else if (actions_.frontmostApp)
      lookup.frontmostApp = actions_.frontmostApp();
    onToolboxMain([life, lookup = std::move(lookup), then] {
      if (!life.expired()) then(lookup);
    });
  });
}

void MCPToolbox::captureTarget(const MCPTarget& target, bool showsCursor, bool shadow,
                               std::function<void(Outcome<Captured>)> then) {
  lookUpTarget(target, [this, target, showsCursor, shadow, then](const TargetLookup& lookup) {
    captureLookedUp(target, lookup, showsCursor, shadow, then);
  });
}

void MCPToolbox::captureLookedUp(const MCPTarget& target, const TargetLookup& lookup, bool showsCursor, bool shadow,
                                 std::function<void(Outcome<Captured>)> then) {
  auto frontmost = [app = lookup.frontmostApp] { return app; };
  auto region = [this, showsCursor, frontmost, then](const QRectF& topLeft) {
    const QRectF rect = ScreenGeometry::flipped(topLeft, primaryHeight());
    const auto found = displayForRegion(rect);
    if (!found) {
      return then(std::unexpected(MCPFailure{"That region isn't on any display. Call list_displays for the screen frames.",
                                             MCPErrorKind::usage}));
    }
    const auto& [display, part] = *found;
    std::optional<std::string> note;
    if (part.width() != rect.width() || part.height() != rect.height()) {
      note = "The region was clipped to display " + std::to_string(display.id) + " (" + display.name.toStdString() +
             "), the one it is mostly on.";
    }
    const std::optional<QString> app = frontmost();
    source_.captureDisplay(display, showsCursor, [display, part, app, note, then](std::expected<QImage, MCPFailure> grabbed) {
      onToolboxMain([=] {
        if (!grabbed) return then(std::unexpected(grabbed.error()));
        const QRectF local = part.translated(-display.frame.topLeft());
        const std::optional<QImage> cropped = ScreenGeometry::crop(*grabbed, local, display.frame.size());
        if (!cropped) return then(std::unexpected(MCPFailure{"That region is too small to capture.", MCPErrorKind::usage}));
        then(Captured{*cropped, part, CaptureKind::area, L10n::localized(QStringLiteral("Screenshot")), app, note});
      });
    });
  };

  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, MCPTarget::Screen>) {
          const auto display = resolveDisplay(kind.displayID);
          if (!display) return then(std::unexpected(display.error()));
          const std::optional<QString> app = frontmost();
          source_.captureDisplay(*display, showsCursor, [d = *display, app, then](std::expected<QImage, MCPFailure> grabbed) {
            onToolboxMain([=] {
              if (!grabbed) return then(std::unexpected(grabbed.error()));
              then(Captured{*grabbed, d.frame, CaptureKind::fullscreen, d.name, app, std::nullopt});
            });
          });
        } else if constexpr (std::is_same_v<K, MCPTarget::Window>) {
          const Outcome<MCPWindow>& window = *lookup.window;
          if (!window) return then(std::unexpected(window.error()));
          source_.captureWindow(*window, showsCursor, shadow,
                                [w = *window, then](std::expected<MCPCaptureSource::WindowImage, MCPFailure> grabbed) {
                                  onToolboxMain([=] {
                                    if (!grabbed) return then(std::unexpected(grabbed.error()));
                                    const QString title = w.title.isEmpty() ? w.app : w.title;
                                    then(Captured{grabbed->image, w.frame, CaptureKind::window, title,
                                                  w.app.isEmpty() ? std::nullopt : std::optional(w.app), std::nullopt});
                                  });
                                });
        } else if constexpr (std::is_same_v<K, MCPTarget::Region>) {
          region(QRectF(kind.x, kind.y, kind.width, kind.height));
        } else {
          const std::optional<QRectF> last = actions_.lastCaptureArea ? actions_.lastCaptureArea() : std::nullopt;
          if (!last) {
            return then(std::unexpected(MCPFailure{
                "There's no previous area yet: the user hasn't selected an area in Pictavo's capture overlay.",
                MCPErrorKind::usage}));
          }
          region(ScreenGeometry::flipped(*last, primaryHeight()));
        }
      },
      target.kind);
}

void MCPToolbox::captureScreenshot(const MCPToolCall::CaptureScreenshot& call, Reply reply) {
  std::weak_ptr<int> life = life_;
  captureTarget(call.target, call.includeCursor, call.shadow, [this, life, call, reply](Outcome<Captured> captured) {
    if (life.expired()) return reply(MCPToolResult::error(MCPMessages::connectionLost, MCPErrorKind::failed));
    finishScreenshot(std::move(captured), call, reply);
  });
}

void MCPToolbox::finishScreenshot(Outcome<Captured> captured, const MCPToolCall::CaptureScreenshot& call, Reply reply) {
  if (!captured) return reply(MCPToolResult::error(captured.error().message, captured.error().kind));
  auto fields = std::make_shared<Fields>();
  MCPValue& v = fields->value;
  v["kind"] = rawValue(captured->kind);
  v["pixel_width"] = captured->image.width();
  v["pixel_height"] = captured->image.height();
  v["frame"] = MCPToolboxAnswers::frameDictionary(ScreenGeometry::flipped(captured->screenRect, primaryHeight()));
  v["saved_to_history"] = false;
  v["copied_to_clipboard"] = false;
  if (captured->sourceApp) v["app"] = captured->sourceApp->toStdString();
  if (captured->note) v["note"] = *captured->note;
  const QImage image = captured->image;
  const MCPOutput output = call.output;
  if (!call.saveToHistory && !call.copyToClipboard) return finishImage(image, v, output, reply);

  const QSizeF rectSize = captured->screenRect.size();
  const QSizeF logical = rectSize.width() >= 1 && rectSize.height() >= 1 ? rectSize : QSizeF(image.size());
  std::weak_ptr<int> life = life_;
  const bool copy = call.copyToClipboard;
  const bool save = call.saveToHistory;
  // No one watches an assistant's capture appear: its work never holds the interface thread.
  CaptureDocument::make(
      image, logical, captured->title, captured->kind, captured->sourceApp, {},
      [this, life, fields, copy, save, image, output, reply](std::expected<CaptureDocument, CaptureError> made) {
        onToolboxMain([=, this] {
          if (life.expired()) return reply(MCPToolResult::error(MCPMessages::connectionLost));
          std::expected<CaptureDocument, QString> document =
              made ? std::expected<CaptureDocument, QString>(*made) : std::unexpected(made.error().message());
          // A capture that could not be filed as asked (a full disk) is a failure, still with its picture.
          const Reply answer = [fields, reply](const MCPToolResult& result) {
            if (result.isError() || !fields->value.contains("error")) return reply(result);
            reply(MCPToolResult(result.content(), true, MCPErrorKind::failed));
          };
          saveAndCopy(document, fields, copy, save,
                      [this, fields, image, output, answer] { finishImage(image, fields->value, output, answer); });
        });
      },
      true);
}

void MCPToolbox::saveAndCopy(std::expected<CaptureDocument, QString> document, std::shared_ptr<Fields> fields, bool copy,
                             bool save, std::function<void()> then) {
  if (!document) {
    fields->value["error"] = "It couldn't be saved.";
    return then();
  }
  auto copyStep = [this, document, fields, copy, then] {
    if (!copy) return then();
    if (!actions_.copyToClipboard) return then();
    actions_.copyToClipboard(*document, [fields, then](std::optional<QString> error) {
      onToolboxMain([=] {
        fields->value["copied_to_clipboard"] = !error.has_value();
        then();
      });
    });
  };
  if (!save) return copyStep();
  const QUuid id = document->id;
  CaptureStore* store = &store_;
  // Queued always, like the capture itself.
  store_.save(
      *document,
      [store, id, fields, copyStep](std::expected<void, StoreError> saved) {
        onToolboxMain([=] {
          if (!saved) {
            fields->value["error"] = "It couldn't be saved to history: " + saved.error().message().toStdString();
          } else {
            fields->value["saved_to_history"] = true;
            fields->value["capture_id"] = captureIDText(id);
            fields->value["path"] = store->imageURL(id).string();
          }
          copyStep();
        });
      },
      true);
}

void MCPToolbox::finishImage(const QImage& image, MCPValue fields, const MCPOutput& output, Reply reply) {
  const std::optional<ImageCompression> compression = CompressionSettings::imageCompression(settings_);
  onWorker([image, fields = std::move(fields), output, compression, reply] {
    reply(MCPImageOutput::imageAnswer(image, fields, output, compression));
  });
}

}  // namespace pictavo
