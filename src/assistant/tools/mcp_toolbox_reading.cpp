#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/engine/screen_geometry.h"
#include "platform/dispatch/dispatch_queue.h"

#include <cmath>

namespace pictavo {

namespace {

DispatchQueue& recognitionQueue() {
  static DispatchQueue& queue = *new DispatchQueue(QStringLiteral("com.tessarine.quensor.mcp.recognition"));
  return queue;
}

double oneDecimal(double value) { return std::round(value * 10) / 10; }

}  // namespace

MCPValue MCPToolboxAnswers::frameDictionary(const QRectF& rect) {
  const QRectF r = rect.normalized();
  return {{"x", oneDecimal(r.x())}, {"y", oneDecimal(r.y())}, {"width", oneDecimal(r.width())},
          {"height", oneDecimal(r.height())}};
}

MCPValue MCPToolboxAnswers::boxFields(const QRectF& box, const MCPToolbox::Recognized& recognized) {
  const double w = recognized.width;
  const double h = recognized.height;
  const QRectF pixels(box.left() * w, (1 - box.bottom()) * h, box.width() * w, box.height() * h);
  MCPValue fields = {{"box", frameDictionary(pixels)}};
  if (recognized.screenRect && w > 0 && h > 0) {
    const QRectF s = ScreenGeometry::flipped(*recognized.screenRect, recognized.primaryHeight);
    const double sx = s.width() / w;
    const double sy = s.height() / h;
    fields["screen_box"] = frameDictionary(QRectF(s.x() + pixels.x() * sx, s.y() + pixels.y() * sy,
                                                  pixels.width() * sx, pixels.height() * sy));
  }
  return fields;
}

MCPToolResult MCPToolboxAnswers::textAnswer(const MCPToolbox::Outcome<MCPToolbox::Recognized>& recognized,
                                            bool includeBoxes) {
  if (!recognized) return MCPToolResult::error(recognized.error().message, recognized.error().kind);
  const std::string text = recognized->result.plainText().toStdString();
  if (!includeBoxes) return MCPToolResult::text(text.empty() ? "No text found." : text);
  MCPValue blocks = MCPValue::array();
  for (const RecognizedBlock& block : recognized->result.blocks) {
    MCPValue entry = boxFields(block.box, *recognized);
    entry["text"] = block.text.toStdString();
    MCPValue lines = MCPValue::array();
    for (const QString& line : block.lines) lines.push_back(line.toStdString());
    entry["lines"] = lines;
    blocks.push_back(entry);
  }
  return MCPToolResult::json({{"text", text}, {"blocks", blocks}, {"image_width", recognized->width},
                              {"image_height", recognized->height}});
}

MCPToolResult MCPToolboxAnswers::codesAnswer(const MCPToolbox::Outcome<MCPToolbox::Recognized>& recognized) {
  if (!recognized) return MCPToolResult::error(recognized.error().message, recognized.error().kind);
  MCPValue codes = MCPValue::array();
  for (const RecognizedCode& code : recognized->result.codes) {
    MCPValue entry = boxFields(code.box, *recognized);
    entry["text"] = code.payload.toStdString();
    codes.push_back(entry);
  }
  return MCPToolResult::json({{"count", codes.size()}, {"codes", codes}});
}

void MCPToolbox::recognizeImageSource(const MCPImageSource& source, std::function<void(Outcome<Recognized>)> then) {
  const double primary = primaryHeight();
  std::weak_ptr<int> life = life_;
  if (const MCPTarget* target = std::get_if<MCPTarget>(&source.kind)) {
    return captureTarget(*target, false, false, [this, life, primary, then](Outcome<Captured> captured) {
      if (life.expired()) return;
      if (!captured) return then(std::unexpected(captured.error()));
      recognize(captured->image, captured->screenRect, primary, then);
    });
  }
  if (const QUuid* id = std::get_if<QUuid>(&source.kind)) {
    const QUuid captureID = *id;
    return loadCapture(captureID, [this, life, captureID, primary, then](Outcome<Loaded> loaded) {
      if (life.expired()) return;
      if (!loaded) return then(std::unexpected(loaded.error()));
      const std::string idText = captureIDText(captureID);
      if (loaded->entry.isRecording()) {
        return then(std::unexpected(MCPFailure{
            "Capture " + idText + " is a screen recording; text and QR codes are read from screenshots.",
            MCPErrorKind::usage}));
      }
      if (!loaded->image) {
        return then(std::unexpected(MCPFailure{"The image of capture " + idText + " couldn't be read.", MCPErrorKind::failed}));
      }
      recognize(*loaded->image, std::nullopt, primary, then);
    });
  }
  readImageFile(std::get<MCPImageSource::File>(source.kind).path, [this, life, primary, then](Outcome<QImage> image) {
    if (life.expired()) return;
    if (!image) return then(std::unexpected(image.error()));
    recognize(*image, std::nullopt, primary, then);
  });
}

void MCPToolbox::recognize(const QImage& image, std::optional<QRectF> screenRect, double primary,
                           std::function<void(Outcome<Recognized>)> completion) {
  const RecognitionLanguages languages =
      actions_.recognitionLanguages ? actions_.recognitionLanguages() : RecognitionLanguages();
  auto recognizer = actions_.recognize;
  recognitionQueue().async([image, screenRect, primary, languages, recognizer, completion] {
    const auto result = recognizer(image, languages);
    if (!result) {
      return completion(std::unexpected(MCPFailure{
          "Text recognition failed: " + result.error().errorDescription().toStdString(), MCPErrorKind::failed}));
    }
    completion(Recognized{*result, image.width(), image.height(), screenRect, primary});
  });
}

}  // namespace pictavo
