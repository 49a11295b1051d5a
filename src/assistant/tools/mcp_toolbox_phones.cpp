#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/store/capture_document.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/timing/main_timers.h"
#include "phone/phone_settings.h"


#include <algorithm>

namespace pictavo {

namespace {

std::string_view kindName(PhoneDevice::Kind kind) {
  switch (kind) {
    case PhoneDevice::Kind::iPad: return "ipad";
    case PhoneDevice::Kind::android: return "android";
    case PhoneDevice::Kind::iPhone: break;
  }
  return "iphone";
}

bool nameContains(const PhoneDevice& device, const QString& text) { return device.name.contains(text, Qt::CaseInsensitive); }

// The document's points: pixels over the phone's own scale when it is plausible, else its kind's usual one.
QSizeF phoneLogicalSize(const QImage& image, const PhoneDevice& device) {
  double scale = device.kind == PhoneDevice::Kind::iPad ? 2 : 3;
  if (device.scale && *device.scale >= 1 && *device.scale <= 5) scale = *device.scale;
  return QSizeF(image.width() / scale, image.height() / scale);
}

}  // namespace

// What one capture_phone_screenshot call carries from step to step.
struct MCPToolbox::PhoneCapture {
  std::optional<std::string> deviceText;
  PhoneDevice device;
  MCPOutput output;
  bool deviceFrame = true;
  QColor frameColor;
  bool save = true;
  bool copy = false;
  Reply reply;
};

MCPValue MCPToolbox::phoneInfo(const PhoneDevice& device) {
  MCPValue info = {{"id", device.id.toStdString()},
                   {"name", device.name.toStdString()},
                   {"ready", device.isReady},
                   {"kind", kindName(device.kind)},
                   {"connection", device.connection == PhoneDevice::Connection::network ? "network" : "usb"}};
  if (device.pixelSize) {
    info["pixel_width"] = device.pixelSize->width();
    info["pixel_height"] = device.pixelSize->height();
  }
  return info;
}

MCPToolbox::Outcome<PhoneDevice> MCPToolbox::selectPhone(const std::optional<std::string>& text,
                                                         const std::vector<PhoneDevice>& devices) {
  if (devices.empty()) {
    return std::unexpected(MCPFailure{"No phone is connected. Plug in an iPhone or iPad with a cable, unlock it and tap "
                                      "Trust; Android phones need USB debugging turned on and adb installed.",
                                      MCPErrorKind::failed});
  }
  if (!text) {
    const auto ready = std::find_if(devices.begin(), devices.end(), [](const PhoneDevice& d) { return d.isReady; });
    return ready != devices.end() ? *ready : devices.front();
  }
  const QString wanted = QString::fromStdString(*text);
  for (const PhoneDevice& device : devices) {
    if (device.id == wanted) return device;
  }
  for (const PhoneDevice& device : devices) {
    if (nameContains(device, wanted)) return device;
  }
  QStringList names;
  for (const PhoneDevice& device : devices) names << device.name;
  return std::unexpected(MCPFailure{"No connected phone matches \"" + *text + "\". Connected: " +
                                        names.join(QStringLiteral(", ")).toStdString() + ".",
                                    MCPErrorKind::usage});
}

std::string MCPToolbox::phoneErrorMessage(const PhoneError& error) {
  switch (error.kind) {
    case PhoneError::Kind::permissionDenied:
      return "Pictavo isn't allowed to read the phone's screen over USB. Make sure usbmuxd is installed and running "
             "(sudo apt install usbmuxd), then reconnect the phone.";
    case PhoneError::Kind::lockedOrUntrusted:
      return "The phone sends no picture. Unlock it and tap Trust for this computer.";
    case PhoneError::Kind::inUse:
      return "Another app is showing this phone's screen. Close it there and try again.";
    case PhoneError::Kind::disconnected: return "The phone was disconnected.";
    case PhoneError::Kind::notAuthorized:
      return "The Android phone hasn't allowed USB debugging from this computer. Unlock it and allow it when asked.";
    case PhoneError::Kind::failed: break;
  }
  return "The phone's screen can't be read: " + error.message.toStdString();
}

void MCPToolbox::discoverPhones(bool preferLive, Reply reply, PhoneFound completion) {
  if (preferLive && actions_.phones.livePhone) {
    if (const auto live = actions_.phones.livePhone(); live && live->source) return completion(live->source, reply);
  }
  std::shared_ptr<PhoneSource> made = actions_.phones.makePhoneSource();
  if (!made) return reply(MCPToolResult::error("Phones can't be reached right now. Try again.", MCPErrorKind::failed));
  // A source made for one call ends with it, once it has answered.
  Reply answer = [reply = std::move(reply), made](const MCPToolResult& result) {
    reply(result);
    onToolboxMain([made] { made->stop(); });
  };
  const Clock::time_point deadline = toolboxDeadline(phoneDiscoveryTime);
  std::weak_ptr<int> life = life_;
  const auto settle = toolboxDelay(std::min(phoneDiscoveryTime, 0.5));
  // A source that has listed and found none is answered at once; a phone found waits a moment for the others.
  waitUntil([made] { return !made->devices().empty() || made->hasListed(); }, deadline,
            [life, made, answer, completion, settle](bool found) {
              if (!found || made->devices().empty()) return completion(made, answer);
              // Other phones usually show up a moment after the first.
              MainTimers::shared().schedule(settle, [life, made, answer, completion] {
                if (!life.expired()) completion(made, answer);
              });
            });
}

void MCPToolbox::capturePhoneScreenshot(const MCPToolCall::CapturePhoneScreenshot& call, Reply reply) {
  auto capture = std::make_shared<PhoneCapture>();
  capture->deviceText = call.device;
  capture->output = call.output;
  capture->deviceFrame = call.deviceFrame.value_or(settings_.value(PhoneSettings::deviceFrame));
  capture->frameColor = phoneFrameColorValue(PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex)));
  capture->save = call.saveToHistory;
  capture->copy = call.copyToClipboard;
  capture->reply = std::move(reply);

  std::optional<MCPPhoneServices::Live> live;
  if (actions_.phones.livePhone) live = actions_.phones.livePhone();
  if (live && live->source) {
    const QString text = call.device ? QString::fromStdString(*call.device) : QString();
    if (!call.device || live->device.id == text || nameContains(live->device, text)) {
      // The phone window keeps showing its phone: it is neither shown nor paused here.
      capture->device = live->device;
      std::weak_ptr<int> life = life_;
      return live->source->captureFrame([this, life, capture](std::optional<QImage> frame) {
        if (life.expired()) return capture->reply(MCPToolResult::error(MCPMessages::connectionLost));
        phoneFrameCaptured(std::move(frame), capture);
      });
    }
  }
  discoverPhones(false, capture->reply, [this, capture](std::shared_ptr<PhoneSource> source, Reply answer) {
    capture->reply = std::move(answer);
    const Outcome<PhoneDevice> device = selectPhone(capture->deviceText, source->devices());
    if (!device) return capture->reply(MCPToolResult::error(device.error().message, device.error().kind));
    capture->device = *device;
    capturePhoneFrame(std::move(source), capture);
  });
}

void MCPToolbox::capturePhoneFrame(std::shared_ptr<PhoneSource> source, std::shared_ptr<PhoneCapture> capture) {
  // The call's answer keeps the source alive; the source's own completions must not.
  std::weak_ptr<PhoneSource> weakSource = source;
  std::weak_ptr<int> life = life_;
  source->show(capture->device, [this, life, weakSource, capture](std::optional<PhoneError> error) {
    const std::shared_ptr<PhoneSource> shown = weakSource.lock();
    if (error) {
      if (shown) shown->hide();
      const MCPErrorKind kind =
          error->kind == PhoneError::Kind::permissionDenied ? MCPErrorKind::permission : MCPErrorKind::failed;
      return capture->reply(MCPToolResult::error(phoneErrorMessage(*error), kind));
    }
    if (!shown) return capture->reply(MCPToolResult::error("The phone's screen couldn't be read.", MCPErrorKind::failed));
    shown->captureFrame([this, life, weakSource, capture](std::optional<QImage> frame) {
      if (const auto source = weakSource.lock()) source->hide();
      if (life.expired()) return capture->reply(MCPToolResult::error(MCPMessages::connectionLost));
      phoneFrameCaptured(std::move(frame), capture);
    });
  });
}

void MCPToolbox::phoneFrameCaptured(std::optional<QImage> frame, std::shared_ptr<PhoneCapture> capture) {
  if (!frame || frame->isNull()) {
    return capture->reply(MCPToolResult::error("The phone's screen couldn't be read.", MCPErrorKind::failed));
  }
  const auto framed = capture->deviceFrame ? actions_.phones.framed : nullptr;
  const bool needsDocument = capture->save || capture->copy;
  std::weak_ptr<int> life = life_;
  onWorker([this, life, image = *frame, framed, needsDocument, capture] {
    QImage picture = image;
    if (framed) {
      if (std::optional<QImage> drawn = framed(image, capture->device, capture->frameColor); drawn && !drawn->isNull()) {
        picture = *drawn;
      }
    }
    std::expected<CaptureDocument, QString> document = std::unexpected(QString());
    if (needsDocument) {
      auto made = CaptureDocument::make(picture, phoneLogicalSize(picture, capture->device), {}, capture->device.name,
                                        CaptureKind::fullscreen, capture->device.name);
      if (made) document = std::move(*made);
    }
    onToolboxMain([this, life, picture, document, capture] {
      if (life.expired()) return capture->reply(MCPToolResult::error(MCPMessages::connectionLost));
      finishPhoneCapture(picture, document, capture);
    });
  });
}

void MCPToolbox::finishPhoneCapture(QImage image, std::expected<CaptureDocument, QString> document,
                                    std::shared_ptr<PhoneCapture> capture) {
  auto fields = std::make_shared<Fields>();
  MCPValue& v = fields->value;
  v["device"] = phoneInfo(capture->device);
  v["pixel_width"] = image.width();
  v["pixel_height"] = image.height();
  v["device_frame"] = capture->deviceFrame;
  v["saved_to_history"] = false;
  v["copied_to_clipboard"] = false;
  if (!capture->save && !capture->copy) return finishImage(image, v, capture->output, capture->reply);
  saveAndCopy(std::move(document), fields, capture->copy, capture->save, [this, fields, image, capture] {
    finishImage(image, fields->value, capture->output, capture->reply);
  });
}

}  // namespace pictavo
