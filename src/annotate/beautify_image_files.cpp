#include "annotate/beautify_image_files.h"

#include "annotate/rgba_color.h"
#include "foundation/image/pixel_budget.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QBuffer>
#include <QCache>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QUrl>
#include <QXmlStreamReader>

#include <unistd.h>

#include <map>
#include <mutex>

namespace pictavo {

namespace fs = std::filesystem;

namespace {

struct PictureDataCache {
  std::mutex mutex;
  QCache<QString, QByteArray> data{BeautifyImageFiles::cacheLimit};
};

PictureDataCache& pictureDataCache() {
  static PictureDataCache cache;
  return cache;
}

void cachePicture(const QString& key, const QByteArray& bytes) {
  auto& cache = pictureDataCache();
  std::lock_guard lock(cache.mutex);
  cache.data.insert(key, new QByteArray(bytes), std::max<qsizetype>(1, bytes.size()));
}

}  // namespace

QString sha256Hex(const QByteArray& digest) { return QString::fromLatin1(digest.toHex()); }

bool BeautifyImageFiles::isFileName(const QString& name) {
  if (name.size() != 68 || !name.endsWith(QLatin1String(".jpg"))) return false;
  for (int i = 0; i < 64; ++i) {
    const char16_t c = name[i].unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

BeautifyImageFiles BeautifyImageFiles::defaultDirectory(const UserDefaults& defaults) {
  if (&defaults == &UserDefaults::standard()) return BeautifyImageFiles(AppPaths::applicationSupport() / "Backgrounds");
  // Other stores are tests: each gets a private folder of its own, never a guessable name in a shared place.
  static std::mutex mutex;
  static std::map<const UserDefaults*, fs::path> folders;
  static int counter = 0;
  std::lock_guard lock(mutex);
  auto found = folders.find(&defaults);
  if (found != folders.end()) return BeautifyImageFiles(found->second);
  const std::string name = "Orbeni-tests-backgrounds-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  auto made = AppPaths::makeTemporaryFolder(name);
  const fs::path folder = made ? *made : fs::path();
  folders[&defaults] = folder;
  return BeautifyImageFiles(folder);
}

std::optional<QString> BeautifyImageFiles::storeImageData(const QByteArray& bytes) const {
  if (directory_.empty()) return std::nullopt;
  const QString name = sha256Hex(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)) + QStringLiteral(".jpg");
  const fs::path file = directory_ / name.toStdString();
  std::error_code error;
  if (!fs::exists(file, error)) {
    fs::create_directories(directory_, error);
    if (error) return std::nullopt;
    auto written = FileOps::writeAtomically(
        file, std::span(reinterpret_cast<const std::byte*>(bytes.constData()), std::size_t(bytes.size())), 0600);
    if (!written) return std::nullopt;
  }
  cachePicture(QString::fromStdString(file.string()), bytes);
  return name;
}

std::optional<QByteArray> BeautifyImageFiles::loadImageData(const QString& name) const {
  if (!isFileName(name) || directory_.empty()) return std::nullopt;
  const fs::path file = directory_ / name.toStdString();
  const QString key = QString::fromStdString(file.string());
  {
    auto& cache = pictureDataCache();
    std::lock_guard lock(cache.mutex);
    if (QByteArray* found = cache.data.object(key)) return *found;
  }
  auto contents = FileOps::readFile(file, std::size_t(maximumImageBytes));
  if (!contents) return std::nullopt;
  QByteArray bytes = QByteArray::fromStdString(*contents);
  cachePicture(key, bytes);
  return bytes;
}

void BeautifyImageFiles::removeFiles(const std::set<QString>& keep) const {
  if (directory_.empty()) return;
  std::error_code error;
  for (fs::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    const QString name = QString::fromStdString(it->path().filename().string());
    if (!isFileName(name) || keep.count(name)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
    auto& cache = pictureDataCache();
    std::lock_guard lock(cache.mutex);
    cache.data.remove(QString::fromStdString(it->path().string()));
  }
}

std::optional<std::pair<QByteArray, QString>> BeautifyImageFiles::encodeImage(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const int w = image.width(), h = image.height();
  const double s = std::min(2400.0 / std::max(w, h), 1.0);
  const int tw = std::max(1, int(w * s)), th = std::max(1, int(h * s));
  QImage flat(tw, th, QImage::Format_RGB32);
  if (flat.isNull()) return std::nullopt;
  flat.setColorSpace(QColorSpace::SRgb);
  flat.fill(Qt::white);
  {
    QPainter painter(&flat);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = image;
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
      source.convertToColorSpace(QColorSpace::SRgb);
    painter.drawImage(QRectF(0, 0, tw, th), source.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(85);
  if (!writer.write(flat) || jpeg.size() > maximumImageBytes) return std::nullopt;
  const QImage average = flat.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QRgb rgb = average.pixel(0, 0);
  const RgbaColor colour{qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0, 1};
  return std::pair{jpeg, colour.colorCode()};
}

std::optional<double> imagePixelCount(const fs::path& file) {
  QImageReader reader(QString::fromStdString(file.string()));
  const QSize size = reader.size();
  if (!size.isValid()) return std::nullopt;
  return double(size.width()) * double(size.height());
}

std::optional<QImage> loadThumbnail(const fs::path& file, int maxPixelSize) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(true);
  QImage image = PixelBudget::read(reader);
  if (image.isNull() || maxPixelSize < 1) return std::nullopt;
  if (std::max(image.width(), image.height()) > maxPixelSize)
    image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

namespace DesktopPicture {

namespace {
std::mutex providerMutex;
Provider& currentProvider() {
  static Provider provider;
  return provider;
}

std::optional<fs::path> existingFile(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QString local = text.startsWith(QLatin1String("file:")) ? QUrl(text).toLocalFile() : text;
  std::error_code error;
  if (local.isEmpty() || !fs::is_regular_file(local.toStdString(), error)) return std::nullopt;
  return fs::path(local.toStdString());
}

std::optional<fs::path> fromGnomeSettings() {
  QProcess process;
  process.start(QStringLiteral("gsettings"),
                {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri")});
  if (!process.waitForFinished(2000) || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(500);
    return std::nullopt;
  }
  QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
    value = value.mid(1, value.size() - 2);
  return fromGnomeUri(value);
}

std::optional<fs::path> defaultProvider(const QString& screenName) {
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
  const fs::path config = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                              ? fs::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString())
                              : AppPaths::home() / ".config";
  if (desktop.contains(QLatin1String("KDE"))) return fromKdeConfig(config / "plasma-org.kde.plasma.desktop-appletsrc");
  if (desktop.contains(QLatin1String("XFCE")))
    return fromXfceConfig(config / "xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml", screenName);
  if (desktop.contains(QLatin1String("GNOME")) || desktop.contains(QLatin1String("UNITY")) ||
      desktop.contains(QLatin1String("BUDGIE")))
    return fromGnomeSettings();
  return std::nullopt;
}
}  // namespace

std::optional<fs::path> fromGnomeUri(const QString& uri) { return existingFile(uri.trimmed()); }

std::optional<fs::path> fromKdeConfig(const fs::path& appletsrc) {
  // Section names hold nested brackets ("[Containments][1][Wallpaper][org.kde.image][General]"), which
  // QSettings does not read back; the lines are simple enough to read directly.
  QFile file(QString::fromStdString(appletsrc.string()));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  bool inImageSection = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inImageSection = line.endsWith(QLatin1String("[Wallpaper][org.kde.image][General]"));
    } else if (inImageSection && line.startsWith(QLatin1String("Image="))) {
      if (auto picture = existingFile(line.mid(6))) return picture;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> fromXfceConfig(const fs::path& channelXml, const QString& screenName) {
  QFile file(QString::fromStdString(channelXml.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QXmlStreamReader xml(&file);
  QStringList path;
  std::optional<fs::path> first;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
      path.push_back(xml.attributes().value(QLatin1String("name")).toString());
      if (path.last() == QLatin1String("last-image")) {
        const QString joined = path.join(QLatin1Char('/'));
        auto picture = existingFile(xml.attributes().value(QLatin1String("value")).toString());
        if (picture && !screenName.isEmpty() && joined.contains(QLatin1String("monitor") + screenName)) return picture;
        if (picture && !first) first = picture;
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("property")) {
      if (!path.isEmpty()) path.pop_back();
    }
  }
  return first;
}

std::optional<fs::path> urlForScreen(const QString& screenName) {
  Provider provider;
  {
    std::lock_guard lock(providerMutex);
    provider = currentProvider();
  }
  return provider ? provider(screenName) : defaultProvider(screenName);
}

void setUrlForScreen(Provider provider) {
  std::lock_guard lock(providerMutex);
  currentProvider() = std::move(provider);
}

}  // namespace DesktopPicture
}  // namespace pictavo
