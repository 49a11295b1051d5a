#pragma once

#include "foundation/image/image_format.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

// Where "Save As…" and "Export Image…" write a picture: the file the user named and the format its filter says.
struct ChosenImageFile {
  std::filesystem::path file;
  ImageFormat filter = ImageFormat::png;
};

namespace ImageSavePanel {

// PNG, JPEG, WebP and HEIC, the settings' format first.
std::vector<ImageFormat> offered(ImageFormat preferred);
// The desktop's save dialog with one filter per format, the first chosen, in `folder` when there is one; none
// when cancelled.
std::optional<ChosenImageFile> ask(const QString& suggestedName, const std::vector<ImageFormat>& formats,
                                   const std::optional<std::filesystem::path>& folder);
// What to write: the format the name's extension names ("Shot.jpg" is JPEG whatever the filter), else the
// filter's, whose extension the name then takes.
std::pair<std::filesystem::path, ImageFormat> resolve(const ChosenImageFile& chosen);
// `name`, or "name N" for the first N from 2 whose file with `extension` is not in `folder`: a proposal never
// names the file an automatic save just wrote.
QString freeName(const std::filesystem::path& folder, const QString& name, const QString& extension);

}  // namespace ImageSavePanel
}  // namespace pictavo
