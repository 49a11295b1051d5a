#pragma once

#include "annotate/beautify_style.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pictavo {

class UserDefaults;

// Backdrop pictures of the stored beautify styles, kept once per content in files named by the SHA-256 of
// their bytes, so the settings hold a name instead of megabytes of Base64.
class BeautifyImageFiles {
 public:
  static constexpr const char* styleKey = "Orbeni.Beautify";
  static constexpr const char* styleImageFileKey = "Orbeni.BeautifyImageFile";
  static constexpr const char* presetsKey = "Orbeni.BeautifyPresets";
  static constexpr qsizetype cacheLimit = 32'000'000;

  // The stored form of a saved preset.
  struct Preset {
    QString name;
    BeautifyStyle style;
    std::optional<QString> imageFile;

    nlohmann::json toJson() const;
    static std::optional<Preset> fromJson(const nlohmann::json& object);
  };

  struct Stored {
    BeautifyStyle style;
    std::optional<QString> imageFile;
  };

  explicit BeautifyImageFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // Application Support/Orbeni/Backgrounds for the application's own defaults; a private temporary folder of
  // its own for any other defaults object (tests).
  static BeautifyImageFiles defaultDirectory(const UserDefaults& defaults);
  const std::filesystem::path& directory() const { return directory_; }

  // Only "<64 lower-case hex digits>.jpg" names are ever read or removed.
  static bool isFileName(const QString& name);

  std::optional<QString> storeImageData(const QByteArray& bytes) const;
  std::optional<QByteArray> loadImageData(const QString& name) const;
  void removeFiles(const std::set<QString>& keep) const;
  Stored storeImage(const BeautifyStyle& style) const;
  BeautifyStyle loadImage(const BeautifyStyle& style, const std::optional<QString>& name) const;
  // Keeps the files named by the stored presets and the default style. Does nothing when the stored presets
  // do not decode: an unreadable list must not cost the user their pictures.
  void removeUnusedFiles(const UserDefaults& defaults) const;

  // Scaled to at most 2400 pixels a side, flattened onto white, JPEG at 0.85, with its average colour.
  static std::optional<std::pair<QByteArray, QString>> encodeImage(const QImage& image);

  // Stored presets as read from the defaults; nothing when the value is there but does not decode.
  static std::optional<std::vector<Preset>> storedPresets(const UserDefaults& defaults);

 private:
  std::filesystem::path directory_;
};

// The settings side of beautify styles, over the user defaults: read and write the default style and the
// saved presets, with their pictures in files.
namespace BeautifySettings {
BeautifyStyle defaultStyle(const UserDefaults& defaults);
void setDefaultStyle(UserDefaults& defaults, const BeautifyStyle& style);
std::vector<BeautifyPreset> presets(const UserDefaults& defaults);
void setPresets(UserDefaults& defaults, const std::vector<BeautifyPreset>& presets);
}  // namespace BeautifySettings

// The lower-case hexadecimal text of a digest.
QString sha256Hex(const QByteArray& digest);

// Pixel width × height read from the file's header, without decoding.
std::optional<double> imagePixelCount(const std::filesystem::path& file);
// A thumbnail made from the full image, orientation applied, longer side at most `maxPixelSize`.
std::optional<QImage> loadThumbnail(const std::filesystem::path& file, int maxPixelSize);

// The desktop picture of a screen, from the desktop's own setting (GNOME, KDE, Xfce); nothing elsewhere.
namespace DesktopPicture {
using Provider = std::function<std::optional<std::filesystem::path>(const QString& screenName)>;
std::optional<std::filesystem::path> urlForScreen(const QString& screenName);
// Replaces the provider (tests); an empty function restores the default.
void setUrlForScreen(Provider provider);
// The default provider's readers, exposed for tests.
std::optional<std::filesystem::path> fromKdeConfig(const std::filesystem::path& appletsrc);
std::optional<std::filesystem::path> fromXfceConfig(const std::filesystem::path& channelXml, const QString& screenName);
std::optional<std::filesystem::path> fromGnomeUri(const QString& uri);
}  // namespace DesktopPicture

}  // namespace pictavo
