#pragma once

#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"

#include <QString>

#include <array>
#include <optional>

namespace pictavo {

// How saved and copied pictures are recompressed.
struct ImageCompression {
  int quality = 80;  // 1...100
  bool lossless = false;

  bool operator==(const ImageCompression&) const = default;

  // The four levels the settings window offers, in menu order.
  static const std::array<ImageCompression, 4>& levels();
  // Their label keys, in the same order (looked up through L10n).
  static const std::array<QString, 4>& levelLabelKeys();
  // The level shown for stored settings: an exact match, else the first lossy level at or above the quality,
  // else the balanced level.
  static std::size_t shownLevel(const ImageCompression& stored);
};

// The compression settings, declared over the settings store.
namespace CompressionSettings {

extern const SettingKey<bool> compressImagesKey;           // "Orbeni.CompressImages"
extern const SettingKey<std::int64_t> compressionQualityKey;  // "Orbeni.CompressionQuality"
extern const SettingKey<bool> compressLosslessKey;          // "Orbeni.CompressLossless"

bool compressImages(const AppSettings& settings);
void setCompressImages(AppSettings& settings, bool value);
int compressionQuality(const AppSettings& settings);
// Clamped to 1...100 before it is stored.
void setCompressionQuality(AppSettings& settings, int value);
bool compressLossless(const AppSettings& settings);
void setCompressLossless(AppSettings& settings, bool value);

// Nothing when compression is switched off.
std::optional<ImageCompression> imageCompression(const AppSettings& settings);

// Stores the level's quality, then its lossless flag (two change notifications, in that order).
void chooseLevel(AppSettings& settings, std::size_t index);

}  // namespace CompressionSettings
}  // namespace pictavo
