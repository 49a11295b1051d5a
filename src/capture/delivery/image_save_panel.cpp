#include "capture/delivery/image_save_panel.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace pictavo::ImageSavePanel {
namespace {

QStringList extensions(ImageFormat format) {
  if (format == ImageFormat::jpeg) return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
  return {fileExtension(format)};
}

std::optional<ImageFormat> formatNamed(const std::filesystem::path& file) {
  const QString ext = QString::fromStdString(file.extension().string()).mid(1).toLower();
  for (const ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp, ImageFormat::heic})
    if (extensions(format).contains(ext)) return format;
  return std::nullopt;
}

QString filterText(ImageFormat format) {
  QStringList patterns;
  for (const QString& ext : extensions(format)) patterns << QStringLiteral("*.") + ext;
  return QStringLiteral("%1 (%2)").arg(title(format), patterns.join(QLatin1Char(' ')));
}

}  // namespace

std::vector<ImageFormat> offered(ImageFormat preferred) {
  std::vector<ImageFormat> formats{preferred};
  for (const ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp, ImageFormat::heic})
    if (format != preferred) formats.push_back(format);
  return formats;
}

std::optional<ChosenImageFile> ask(const QString& suggestedName, const std::vector<ImageFormat>& formats,
                                   const std::optional<std::filesystem::path>& folder) {
  if (formats.empty()) return std::nullopt;
  QStringList filters;
  for (const ImageFormat format : formats) filters << filterText(format);
  QString selected = filters.front();
  // Without a save folder the dialog would open wherever the application was started from.
  QString from = folder ? QString::fromStdString(folder->string())
                        : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!QDir(from).exists()) from = QDir::homePath();
  const QString start = QDir(from).filePath(suggestedName);
  const QString chosen = QFileDialog::getSaveFileName(nullptr, QString(), start, filters.join(QStringLiteral(";;")),
                                                      &selected);
  if (chosen.isEmpty()) return std::nullopt;
  const auto index = std::max<qsizetype>(filters.indexOf(selected), 0);
  return ChosenImageFile{chosen.toStdString(), formats[std::size_t(index)]};
}

std::pair<std::filesystem::path, ImageFormat> resolve(const ChosenImageFile& chosen) {
  if (const auto named = formatNamed(chosen.file)) return {chosen.file, *named};
  std::filesystem::path file = chosen.file;
  file += "." + fileExtension(chosen.filter).toStdString();
  return {file, chosen.filter};
}

QString freeName(const std::filesystem::path& folder, const QString& name, const QString& extension) {
  const auto taken = [&](const QString& candidate) {
    std::error_code ignored;
    return std::filesystem::exists(folder / (candidate + QLatin1Char('.') + extension).toStdString(), ignored);
  };
  if (!taken(name)) return name;
  for (int number = 2; number < 10'000; ++number)
    if (const QString candidate = QStringLiteral("%1 %2").arg(name).arg(number); !taken(candidate)) return candidate;
  return name;
}

}  // namespace pictavo::ImageSavePanel
