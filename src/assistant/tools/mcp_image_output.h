#pragma once

#include "assistant/server/mcp_capture_interfaces.h"
#include "assistant/server/mcp_tool_call.h"
#include "imagelib/bridge/image_compression.h"

#include <QImage>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace pictavo {

// The picture files the tools read and write, and the answer that ends every image tool. Any thread.
namespace MCPImageOutput {

struct WriteFailure {
  std::string reason;
  // The folder check's own sentence (kind usage in the answer) rather than a failed encode or write.
  bool isToolboxFailure = false;
};

// Why nothing may be written at `path`, a file someone named for output: a symbolic link, a folder, a device or
// anything else that is not a regular file stands there. Nothing when the path is free or holds a regular file.
std::optional<std::string> outputRefusal(const std::string& path);

// A named picture file's first image, decoded now.
std::expected<QImage, MCPFailure> loadImageFile(const std::string& path);
// Encodes (JPEG flattened on white), recompresses when `compression` is given, and writes `path` atomically,
// replacing only a regular file.
std::expected<void, WriteFailure> writeImage(const QImage& image, const std::string& path, MCPImageFormat format,
                                             const std::optional<ImageCompression>& compression);
// The output file, the returned picture and the answer's text item, in that order.
MCPToolResult imageAnswer(const QImage& image, MCPValue fields, const MCPOutput& output,
                          const std::optional<ImageCompression>& compression);

}  // namespace MCPImageOutput
}  // namespace pictavo
