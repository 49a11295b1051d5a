#pragma once

#include "foundation/image/image_format.h"
#include "imagelib/bridge/image_compression.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace pictavo {

class AppSettings;

// Where and how a capture's image file is written.
struct ExportOptions {
  std::filesystem::path folder;
  ImageFormat format = ImageFormat::png;
  QString template_;
  bool fullResolution = true;
  std::optional<ImageCompression> compression;
  bool sRGB = false;
  std::optional<QString> name;  // without extension, when already decided
  // Automatic saving after a capture: the file is remembered with its picture.
  bool automatic = false;
  // A save of a picture that automatic saving already wrote, unchanged, is that file rather than a copy.
  bool reusesAutomatic = false;

  // Read fresh every time a save starts; no name.
  static ExportOptions fromSettings(const AppSettings& settings);
};

}  // namespace pictavo
