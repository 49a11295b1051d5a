#include "assistant/tools/mcp_image_output.h"

#include "assistant/server/mcp_image.h"
#include "foundation/image/heic_decoder.h"
#include "foundation/image/image_encoder.h"
#include "foundation/image/pixel_budget.h"
#include "imagelib/bridge/image_compressor.h"
#include "foundation/errors/platform_error.h"
#include "platform/files/file_ops.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <filesystem>
#include <span>

namespace pictavo::MCPImageOutput {

namespace {

QImage flattenedOnWhite(const QImage& image) {
  QImage flat(std::max(1, image.width()), std::max(1, image.height()), QImage::Format_RGB32);
  if (flat.isNull()) return image;
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(0, 0, image);
  painter.end();
  if (image.colorSpace().isValid()) flat.setColorSpace(image.colorSpace());
  return flat;
}

}  // namespace

std::optional<std::string> outputRefusal(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found || std::filesystem::is_regular_file(status))
    return std::nullopt;
  if (std::filesystem::is_symlink(status))
    return "it's a symbolic link, and Pictavo doesn't write through links. Name the file itself.";
  if (error) return PlatformError::posix(error.value(), std::filesystem::path(path)).message().toStdString();
  return "something other than a file is there, and Pictavo replaces only files.";
}

namespace {

// Why `path` cannot be read as a file, as the user would say it: nothing there, or something that is no file.
std::optional<std::string> notAFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_regular_file(status)) return std::nullopt;
  if (status.type() == std::filesystem::file_type::not_found) return "There's no file at " + path + ".";
  if (std::filesystem::is_directory(status)) return path + " is a folder, not a file.";
  // A FIFO, a device, a socket, links that lead round in a loop: something is there, but no file to read.
  return path + " isn't a regular file.";
}

}  // namespace

std::expected<QImage, MCPFailure> loadImageFile(const std::string& path) {
  if (auto refused = notAFile(path)) return std::unexpected(MCPFailure{*refused, MCPErrorKind::usage});
  const std::string name = std::filesystem::path(path).filename().string();
  const QString file = QString::fromStdString(path);
  QImage image = PixelBudget::read(file);
  if (!image.isNull()) return image;
  QFile input(file);
  const bool readable = QImageReader(file).canRead() ||
                        (input.open(QIODevice::ReadOnly) && HeicDecoder::recognizes(input.peek(64)));
  if (!readable) return std::unexpected(MCPFailure{name + " isn't an image Pictavo can read.", MCPErrorKind::failed});
  return std::unexpected(MCPFailure{name + " is too large or can't be decoded.", MCPErrorKind::failed});
}

std::expected<void, WriteFailure> writeImage(const QImage& image, const std::string& path, MCPImageFormat format,
                                             const std::optional<ImageCompression>& compression) {
  const std::filesystem::path file(path);
  std::filesystem::path folder = file.parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(folder.empty() ? std::filesystem::path(".") : folder, error)) {
    return std::unexpected(WriteFailure{"The folder " + folder.string() + " doesn't exist.", true});
  }
  if (auto refused = outputRefusal(path)) return std::unexpected(WriteFailure{*refused, true});
  const bool jpeg = format == MCPImageFormat::jpeg;
  const auto encoded = ImageEncoder::encode(jpeg ? flattenedOnWhite(image) : image,
                                            jpeg ? ImageFormat::jpeg : ImageFormat::png, false,
                                            ImageEncoder::defaultQuality);
  if (!encoded) return std::unexpected(WriteFailure{encoded.error().message().toStdString(), false});
  QByteArray bytes = *encoded;
  if (compression) bytes = ImageCompressor::compress(bytes, *compression).data;
  const auto written = FileOps::writeOverRegularFile(
      file, std::span(reinterpret_cast<const std::byte*>(bytes.constData()), std::size_t(bytes.size())));
  if (!written)
    return std::unexpected(WriteFailure{PlatformError::writing(written.error(), file).message().toStdString(), false});
  return {};
}

MCPToolResult imageAnswer(const QImage& image, MCPValue fields, const MCPOutput& output,
                          const std::optional<ImageCompression>& compression) {
  std::vector<MCPValue> content;
  if (output.outputPath) {
    const auto written = writeImage(image, *output.outputPath, output.image.format, compression);
    if (!written) {
      return MCPToolResult::error("The image couldn't be written to " + *output.outputPath + ": " + written.error().reason,
                                  written.error().isToolboxFailure ? MCPErrorKind::usage : MCPErrorKind::failed);
    }
    fields["output_path"] = *output.outputPath;
  }
  if (output.includeImage) {
    const auto encoded = MCPImage::encode(image, output.image);
    if (!encoded) return MCPToolResult::error("The image couldn't be encoded.", MCPErrorKind::failed);
    fields["returned_width"] = encoded->width;
    fields["returned_height"] = encoded->height;
    content.push_back(encoded->contentItem());
  }
  const MCPToolResult text = MCPToolResult::json(fields);
  for (const MCPValue& item : text.content()) content.push_back(item);
  return MCPToolResult(std::move(content), false);
}

}  // namespace pictavo::MCPImageOutput
