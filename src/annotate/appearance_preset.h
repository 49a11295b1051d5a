#pragma once

#include "annotate/beautify_style.h"
#include "annotate/video_look.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

class AppSettings;

// What can go wrong with a preset; file-system and JSON errors keep their own descriptions.
struct AppearancePresetError {
  enum class Kind { invalid, full, fileSystem, decoding };
  Kind kind = Kind::invalid;
  QString detail;

  static AppearancePresetError invalid() { return {Kind::invalid, {}}; }
  static AppearancePresetError full() { return {Kind::full, {}}; }
  QString message() const;
  bool operator==(const AppearancePresetError& other) const { return kind == other.kind; }
};

// One named look in a small file: the beautify framing of screenshots or the look of a video.
struct AppearancePreset {
  static constexpr qint64 maximumFileBytes = 12'000'000;
  static constexpr int maximumNameLength = 60;
  static constexpr int maximumPictureSide = 2400;
  static constexpr const char* fileExtension = "pictavopreset";
  static constexpr const char* contentType = "com.tessarine.quensor.preset";

  int version = 1;
  QString name;
  std::optional<BeautifyStyle> screenshot;
  std::optional<VideoLook> video;

  bool operator==(const AppearancePreset&) const = default;

  // Trims and shortens the name; version 1, a name, exactly one look, a valid style with a usable picture.
  std::expected<AppearancePreset, AppearancePresetError> validated() const;
  // Pretty JSON with sorted keys, at most 12,000,000 bytes.
  std::expected<QByteArray, AppearancePresetError> encoded() const;
  static std::expected<AppearancePreset, AppearancePresetError> decode(const QByteArray& bytes);
  // Follows links, wants a regular file of at most 12,000,000 bytes, reads it with a bounded plain read.
  static std::expected<AppearancePreset, AppearancePresetError> load(const std::filesystem::path& file);

  // Adds the preset to the saved beautify presets or video looks under a name that clashes with none.
  std::expected<AppearancePreset, AppearancePresetError> install(AppSettings& settings) const;
  // "<name>.pictavopreset", safe as a file name.
  QString suggestedFileName() const;
  // Encodes and writes the file atomically.
  std::expected<void, AppearancePresetError> write(const std::filesystem::path& file) const;

  enum class Kind { screenshot, video };
  // The import flow after the file was read: the kind check when one is expected, then the installation.
  static std::expected<AppearancePreset, AppearancePresetError> importLoaded(
      const std::expected<AppearancePreset, AppearancePresetError>& loaded, std::optional<Kind> expected,
      AppSettings& settings);
};

// The first `length` user-perceived characters.
QString cutToCharacters(const QString& text, int length);
// Trimmed of white space and line breaks, then cut to `length` characters.
QString trimmedPresetName(const QString& name, int length);

}  // namespace pictavo
