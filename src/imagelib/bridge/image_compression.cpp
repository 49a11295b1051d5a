#include "imagelib/bridge/image_compression.h"

#include <algorithm>

namespace pictavo {

const std::array<ImageCompression, 4>& ImageCompression::levels() {
  static const std::array<ImageCompression, 4> list{{{60, false}, {80, false}, {90, false}, {80, true}}};
  return list;
}

const std::array<QString, 4>& ImageCompression::levelLabelKeys() {
  static const std::array<QString, 4> keys{QStringLiteral("Smaller [compression]"),
                                           QStringLiteral("Balanced [compression]"),
                                           QStringLiteral("Best Quality [compression]"), QStringLiteral("Lossless")};
  return keys;
}

std::size_t ImageCompression::shownLevel(const ImageCompression& stored) {
  const auto& list = levels();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == stored) return i;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!list[i].lossless && list[i].quality >= stored.quality) return i;
  return 1;
}

namespace CompressionSettings {

const SettingKey<bool> compressImagesKey = Setting::boolean(QStringLiteral("CompressImages"), true);
const SettingKey<std::int64_t> compressionQualityKey =
    Setting::integer(QStringLiteral("CompressionQuality"), 80, 1, 100);
const SettingKey<bool> compressLosslessKey = Setting::boolean(QStringLiteral("CompressLossless"), false);

bool compressImages(const AppSettings& settings) { return settings.value(compressImagesKey); }
void setCompressImages(AppSettings& settings, bool value) { settings.setValue(compressImagesKey, value); }

int compressionQuality(const AppSettings& settings) {
  return static_cast<int>(settings.value(compressionQualityKey));
}
void setCompressionQuality(AppSettings& settings, int value) {
  settings.setValue(compressionQualityKey, std::int64_t{std::clamp(value, 1, 100)});
}

bool compressLossless(const AppSettings& settings) { return settings.value(compressLosslessKey); }
void setCompressLossless(AppSettings& settings, bool value) { settings.setValue(compressLosslessKey, value); }

std::optional<ImageCompression> imageCompression(const AppSettings& settings) {
  if (!compressImages(settings)) return std::nullopt;
  return ImageCompression{compressionQuality(settings), compressLossless(settings)};
}

void chooseLevel(AppSettings& settings, std::size_t index) {
  const auto& level = ImageCompression::levels().at(index);
  setCompressionQuality(settings, level.quality);
  setCompressLossless(settings, level.lossless);
}

}  // namespace CompressionSettings
}  // namespace pictavo
