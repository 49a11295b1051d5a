#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

namespace pictavo {

class AppSettings;

// Keeps the background images of beautify styles out of the settings: each image is a file named by the
// lower-case hexadecimal SHA-256 of its bytes plus ".jpg", in "Backgrounds" of Application Support for the
// standard settings, else beside the settings file of the store.
class BeautifyImageFiles {
 public:
  explicit BeautifyImageFiles(const AppSettings& settings);

  const std::filesystem::path& directory() const { return directory_; }

  // Writes `bytes` to their file and gives its name; nothing when the file cannot be written.
  std::optional<QString> storeImage(const QByteArray& bytes) const;
  // The bytes of a file named by storeImage; nothing for any other name or an unreadable file.
  std::optional<QByteArray> loadImage(const QString& name) const;
  // Deletes every image file that neither "Orbeni.BeautifyImageFile" nor a stored preset names.
  void removeUnreferencedFiles(const AppSettings& settings) const;

  static bool isImageFileName(const QString& name);

 private:
  std::filesystem::path directory_;
};

}  // namespace pictavo
