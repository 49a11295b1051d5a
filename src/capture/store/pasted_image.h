#pragma once

#include "capture/store/sized_image.h"
#include "foundation/image/pixel_budget.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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

// What a clipboard (or a drop) offers: its types in the owner's order, one type's bytes fetched when asked, and
// the picture Qt holds decoded for this process's own data ("application/x-qt-image"), which comes last; and the
// pictures already decoded by type, when a walk fetched ahead, so none is decoded twice.
struct ClipboardOffer {
  QStringList formats;
  std::function<std::optional<QByteArray>(const QString& format)> data;
  QImage heldImage;
  std::shared_ptr<const std::map<QString, SizedImage>> decoded;
};
// What the one walk of a clipboard found: the local files it names, which win over its data (they are not read
// here); else the first picture type, in the clipboard's order, that decodes, every later one left unfetched;
// else the picture Qt holds.
struct ClipboardPicture {
  QList<QUrl> files;
  std::optional<SizedImage> picture;
  bool offersPicture = false;  // a picture type had data, whether or not it decoded
};
ClipboardPicture readClipboard(const ClipboardOffer& offer);
// The offer of `data`, fetched from it when asked: on the thread `data` belongs to, while it lives.
ClipboardOffer offerOf(const QMimeData* data);

// The platform's own reader of the clipboard, run off the interface thread (on X11 a connection of its own);
// none where it has no answer.
using ClipboardReader = std::function<std::optional<ClipboardOffer>()>;
void setClipboardReader(ClipboardReader reader);
bool hasClipboardReader();
// The walk of `data` over a copy of what it may ask for, made now: to run on any thread.
std::function<ClipboardPicture()> walkOf(const QMimeData* data);
// Main thread: reads what the walk of the clipboard asks for (with the platform's reader, on a queue of its own,
// as an owner may take long to answer; else, or when this process owns the clipboard, from the interface now) and
// calls `then` on the main thread with the walk over what was read, which only decodes: to run off the interface
// thread.
void readClipboardThen(std::function<void(std::function<ClipboardPicture()>)> then);

// The picture of `data` on the spot: its first named file when it names one (even when that fails), else the walk.
std::optional<SizedImage> read(const QMimeData* data);
std::optional<SizedImage> read(const QClipboard* clipboard);
// The local files named by the data ("text/uri-list", else GNOME's "x-special/gnome-copied-files"), or none when
// it names no file.
std::optional<QList<QUrl>> fileURLs(const QMimeData* data);
std::optional<SizedImage> image(const std::filesystem::path& file);
std::optional<SizedImage> pdfImage(const QByteArray& pdf);
std::optional<SizedImage> image(const QByteArray& bytes);

}  // namespace PastedImage
}  // namespace pictavo
