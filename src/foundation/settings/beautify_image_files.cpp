#include "foundation/settings/beautify_image_files.h"

#include "foundation/settings/app_settings.h"
#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QCryptographicHash>

#include <list>
#include <mutex>
#include <set>
#include <system_error>

namespace pictavo {
namespace {

// A few recently read images, so that reading the settings again does not read the files again.
class BackgroundImageCache {
 public:
  std::optional<QByteArray> find(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, bytes] : entries_) {
      if (key == path) return bytes;
    }
    return std::nullopt;
  }
  void insert(const std::filesystem::path& path, const QByteArray& bytes) {
    std::lock_guard lock(mutex_);
    entries_.remove_if([&](const auto& entry) { return entry.first == path; });
    entries_.emplace_front(path, bytes);
    while (entries_.size() > 8) entries_.pop_back();
  }
  void erase(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    entries_.remove_if([&](const auto& entry) { return entry.first == path; });
  }

 private:
  std::mutex mutex_;
  std::list<std::pair<std::filesystem::path, QByteArray>> entries_;
};

BackgroundImageCache& backgroundImageCache() {
  static BackgroundImageCache cache;
  return cache;
}

}  // namespace

BeautifyImageFiles::BeautifyImageFiles(const AppSettings& settings) {
  if (&settings.defaults() == &UserDefaults::standard()) {
    directory_ = AppPaths::applicationSupport() / "Backgrounds";
  } else {
    directory_ = settings.defaults().file().parent_path() / "Backgrounds";
  }
}

bool BeautifyImageFiles::isImageFileName(const QString& name) {
  if (name.size() != 68 || !name.endsWith(QStringLiteral(".jpg"))) return false;
  for (qsizetype i = 0; i < 64; ++i) {
    const QChar c = name[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

std::optional<QString> BeautifyImageFiles::storeImage(const QByteArray& bytes) const {
  const QString name =
      QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + QStringLiteral(".jpg");
  const std::filesystem::path path = directory_ / name.toStdString();
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error) &&
      std::filesystem::file_size(path, error) == static_cast<std::uintmax_t>(bytes.size())) {
    return name;
  }
  if (!AppPaths::ensurePrivateFolder(directory_)) return std::nullopt;
  const auto* data = reinterpret_cast<const std::byte*>(bytes.constData());
  if (!FileOps::writeAtomically(path, std::span(data, static_cast<std::size_t>(bytes.size())), 0600)) {
    return std::nullopt;
  }
  backgroundImageCache().insert(path, bytes);
  return name;
}

std::optional<QByteArray> BeautifyImageFiles::loadImage(const QString& name) const {
  // The name comes from the settings file: only our own file names, never a path.
  if (!isImageFileName(name)) return std::nullopt;
  const std::filesystem::path path = directory_ / name.toStdString();
  if (auto cached = backgroundImageCache().find(path)) return cached;
  auto contents = FileOps::readFile(path, 64u << 20);
  if (!contents) return std::nullopt;
  QByteArray bytes = QByteArray::fromStdString(*contents);
  backgroundImageCache().insert(path, bytes);
  return bytes;
}

void BeautifyImageFiles::removeUnreferencedFiles(const AppSettings& settings) const {
  std::set<QString> referenced;
  if (auto name = settings.value(Setting::text("BeautifyImageFile"))) referenced.insert(*name);
  for (const QString& name : settings.storedPresetImageFiles()) referenced.insert(name);
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(directory_, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const QString name = QString::fromStdString(it->path().filename().string());
    if (!isImageFileName(name) || referenced.contains(name)) continue;
    std::error_code removeError;
    std::filesystem::remove(it->path(), removeError);
    backgroundImageCache().erase(it->path());
  }
}

}  // namespace pictavo
