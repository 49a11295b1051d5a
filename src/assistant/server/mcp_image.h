#pragma once

#include "assistant/server/mcp_tool_call.h"
#include "foundation/errors/platform_error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <expected>

namespace pictavo {

// Scales a returned picture to the caller's limit and encodes it as PNG or JPEG for an image content item.
namespace MCPImage {

struct Encoded {
  QByteArray data;
  QString mimeType;
  int width = 0;
  int height = 0;

  // {"type": "image", "data": Base64, "mimeType"}.
  MCPValue contentItem() const;
};


// The given image itself when it needs neither scaling nor flattening; otherwise a redrawn copy whose longer
// side is at most `maxDimension`, on opaque white when `opaque`.
QImage scaled(const QImage& image, std::int64_t maxDimension, bool opaque);
// Fails with the shared image encoder's error.
std::expected<Encoded, PlatformError> encode(const QImage& image, const MCPImageOptions& options);

}  // namespace MCPImage
}  // namespace pictavo
