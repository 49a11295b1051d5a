#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace pictavo {

class UserDefaults;

// Backdrop pictures of the stored beautify styles, kept once per content in files named by the SHA-256 of
// their bytes, so the settings hold a name instead of megabytes of Base64.
class BeautifyImageFiles {
 public:
  static constexpr qsizetype cacheLimit = 32'000'000;
  // The largest picture file read back.
  static constexpr qsizetype maximumImageBytes = 8'000'000;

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

  // Scaled to at most 2400 pixels a side, flattened onto white, JPEG at 0.85, with its average colour.
  static std::optional<std::pair<QByteArray, QString>> encodeImage(const QImage& image);

 private:
  std::filesystem::path directory_;
};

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
