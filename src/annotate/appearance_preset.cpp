#include "annotate/appearance_preset.h"

#include "annotate/beautify_image_files.h"
#include "foundation/l10n/l10n.h"
#include "annotate/video_look_preset.h"
#include "foundation/errors/platform_error.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <set>

namespace pictavo {

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Said of the user's preset file, never of the system call or a temporary name beside it.
AppearancePresetError fileError(const PlatformError& error) {
  return {AppearancePresetError::Kind::fileSystem, error.message()};
}

AppearancePresetError decodingError(const QString& detail) {
  return {AppearancePresetError::Kind::decoding, detail};
}

bool usablePicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  return size.isValid() && size.width() >= 1 && size.height() >= 1 &&
         std::max(size.width(), size.height()) <= AppearancePreset::maximumPictureSide;
}

bool isWhiteSpaceOrNewline(QChar c) { return c.isSpace() || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85); }

// A preset is two looks and a name; its pictures are strings, each one value.
constexpr json::ParseLimits presetLimits{.depth = 16, .values = 100'000};

}  // namespace

QString cutToCharacters(const QString& text, int length) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int taken = 0;
  qsizetype end = 0;
  while (taken < length) {
    const qsizetype next = finder.toNextBoundary();
    if (next == -1) break;
    end = next;
    ++taken;
  }
  return text.left(end);
}

QString trimmedPresetName(const QString& name, int length) {
  qsizetype start = 0, end = name.size();
  while (start < end && isWhiteSpaceOrNewline(name[start])) ++start;
  while (end > start && isWhiteSpaceOrNewline(name[end - 1])) --end;
  return cutToCharacters(name.mid(start, end - start), length);
}

QString AppearancePresetError::message() const {
  switch (kind) {
    case Kind::invalid: return L10n::lookup(QStringLiteral("This Pictavo preset can't be opened."));
    case Kind::full: return L10n::lookup(QStringLiteral("Delete a preset to save another"));
    case Kind::fileSystem:
    case Kind::decoding: return detail;
  }
  return {};
}

std::expected<AppearancePreset, AppearancePresetError> AppearancePreset::validated() const {
  AppearancePreset out = *this;
  out.name = trimmedPresetName(name, maximumNameLength);
  if (version != 1 || out.name.isEmpty()) return std::unexpected(AppearancePresetError::invalid());
  if (screenshot.has_value() == video.has_value()) return std::unexpected(AppearancePresetError::invalid());
  if (screenshot) {
    if (!screenshot->isValid()) return std::unexpected(AppearancePresetError::invalid());
    if (screenshot->image && !usablePicture(*screenshot->image)) return std::unexpected(AppearancePresetError::invalid());
  }
  if (video) out.video = video->normalized();
  return out;
}

std::expected<QByteArray, AppearancePresetError> AppearancePreset::encoded() const {
  auto valid = validated();
  if (!valid) return std::unexpected(valid.error());
  Json object = {{"version", valid->version}, {"name", valid->name.toStdString()}};
  if (valid->screenshot) object["screenshot"] = valid->screenshot->toJson();
  if (valid->video) object["video"] = valid->video->toJson();
  // nlohmann keeps object keys sorted, as the file format wants.
  const std::string text = object.dump(2);
  if (qint64(text.size()) > maximumFileBytes) return std::unexpected(AppearancePresetError::invalid());
  return QByteArray::fromStdString(text);
}

std::expected<AppearancePreset, AppearancePresetError> AppearancePreset::decode(const QByteArray& bytes) {
  const Json object =
      json::parseOrDiscarded(std::string_view(bytes.constData(), std::size_t(bytes.size())), presetLimits);
  if (object.is_discarded()) return std::unexpected(decodingError(QStringLiteral("The preset is not valid JSON.")));
  if (!object.is_object()) return std::unexpected(decodingError(QStringLiteral("The preset is not a JSON object.")));
  AppearancePreset preset;
  const auto version = object.find("version");
  const auto name = object.find("name");
  if (version == object.end() || !version->is_number_integer() || version->get<std::int64_t>() > INT32_MAX ||
      version->get<std::int64_t>() < INT32_MIN)
    return std::unexpected(decodingError(QStringLiteral("The preset has no version number.")));
  if (name == object.end() || !name->is_string())
    return std::unexpected(decodingError(QStringLiteral("The preset has no name.")));
  preset.version = int(version->get<std::int64_t>());
  preset.name = QString::fromStdString(name->get<std::string>());
  if (auto it = object.find("screenshot"); it != object.end() && !it->is_null()) {
    preset.screenshot = BeautifyStyle::fromJson(*it);
    if (!preset.screenshot) return std::unexpected(decodingError(QStringLiteral("The screenshot look is damaged.")));
  }
  if (auto it = object.find("video"); it != object.end() && !it->is_null()) {
    preset.video = VideoLook::fromJson(*it);
    if (!preset.video) return std::unexpected(decodingError(QStringLiteral("The video look is damaged.")));
  }
  return preset;
}

std::expected<AppearancePreset, AppearancePresetError> AppearancePreset::load(const fs::path& file) {
  std::error_code error;
  const fs::path resolved = fs::canonical(file, error);
  if (error) return std::unexpected(fileError(PlatformError::posix(error.value(), file)));
  const auto status = fs::status(resolved, error);
  if (error || !fs::is_regular_file(status)) return std::unexpected(AppearancePresetError::invalid());
  const auto size = fs::file_size(resolved, error);
  if (error || size > std::uintmax_t(maximumFileBytes)) return std::unexpected(AppearancePresetError::invalid());
  // A bounded plain read: a file that grows or shrinks meanwhile can neither crash nor exceed the limit.
  auto contents = FileOps::readFile(resolved, std::size_t(maximumFileBytes));
  if (!contents) {
    if (contents.error().code == EFBIG || contents.error().code == EINVAL)
      return std::unexpected(AppearancePresetError::invalid());
    return std::unexpected(fileError(PlatformError::posix(contents.error().code, file)));
  }
  auto decoded = decode(QByteArray::fromStdString(*contents));
  if (!decoded) return decoded;
  return decoded->validated();
}

std::expected<AppearancePreset, AppearancePresetError> AppearancePreset::install(AppSettings& settings) const {
  auto valid = validated();
  if (!valid) return valid;
  std::set<QString> names;
  std::vector<BeautifyPreset> beautify;
  std::vector<VideoLookPreset> looks;
  if (valid->screenshot) {
    beautify = settings.beautifyPresets<BeautifyPreset>();
    for (const auto& p : beautify) names.insert(p.name);
  } else {
    looks = VideoLookPreset::saved(settings);
    for (const auto& p : looks) names.insert(p.name);
  }
  if (names.size() >= std::size_t(BeautifyPreset::maxSaved) ||
      std::max(beautify.size(), looks.size()) >= std::size_t(BeautifyPreset::maxSaved))
    return std::unexpected(AppearancePresetError::full());
  QString finalName = valid->name;
  if (names.count(finalName)) {
    const QString stem = cutToCharacters(valid->name, 52);
    for (int k = 2;; ++k) {
      const QString candidate = stem + QStringLiteral(" (%1)").arg(k);
      if (!names.count(candidate)) {
        finalName = candidate;
        break;
      }
    }
  }
  valid->name = finalName;
  if (valid->screenshot) {
    beautify.push_back({finalName, *valid->screenshot});
    settings.setBeautifyPresets(std::span<const BeautifyPreset>(beautify));
  } else {
    looks.push_back({finalName, *valid->video});
    VideoLookPreset::store(settings, looks);
  }
  return valid;
}

QString AppearancePreset::suggestedFileName() const {
  QString base = name;
  base.replace(QLatin1Char('/'), QLatin1Char('-'));
  base.remove(QChar(0));
  base = trimmedPresetName(base, maximumNameLength);
  if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) base = QStringLiteral("Preset");
  return base + QLatin1Char('.') + QLatin1String(fileExtension);
}

std::expected<void, AppearancePresetError> AppearancePreset::write(const fs::path& file) const {
  auto bytes = encoded();
  if (!bytes) return std::unexpected(bytes.error());
  auto written = FileOps::writeAtomically(
      file, std::span(reinterpret_cast<const std::byte*>(bytes->constData()), std::size_t(bytes->size())));
  if (!written) return std::unexpected(fileError(PlatformError::writing(written.error(), file)));
  return {};
}

std::expected<AppearancePreset, AppearancePresetError> AppearancePreset::importLoaded(
    const std::expected<AppearancePreset, AppearancePresetError>& loaded, std::optional<Kind> expected,
    AppSettings& settings) {
  if (!loaded) return loaded;
  if (expected && (*expected == Kind::screenshot) != loaded->screenshot.has_value())
    return std::unexpected(AppearancePresetError::invalid());
  return loaded->install(settings);
}

}  // namespace pictavo
