#pragma once

#include "capture/store/sized_image.h"
#include "foundation/image/pixel_budget.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <optional>

class QClipboard;
class QMimeData;

namespace pictavo {

// Turns what the user pastes, drops or imports into a picture with a sensible size in points. Every
// function answers none for anything it cannot read; callers word the failure.
namespace PastedImage {

inline constexpr qint64 maxFileBytes = PixelBudget::maxEncodedBytes;
inline constexpr qint64 maxSide = PixelBudget::maxSide;
inline constexpr qint64 maxPixels = PixelBudget::maxPixels;

// The clipboard types a picture can be read from: Qt's and HEIC.
QStringList readableTypes();
std::optional<SizedImage> read(const QMimeData* data);
std::optional<SizedImage> read(const QClipboard* clipboard);
// The local files named by the data, or none when it names no file.
std::optional<QList<QUrl>> fileURLs(const QMimeData* data);
std::optional<SizedImage> image(const std::filesystem::path& file);
std::optional<SizedImage> pdfImage(const QByteArray& pdf);
std::optional<SizedImage> image(const QByteArray& bytes);

}  // namespace PastedImage
}  // namespace pictavo
