#pragma once

#include "imagelib/bridge/compressor_services.h"
#include "imagelib/bridge/image_compression.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

// Recompresses image bytes through the image library whenever that makes them smaller and shows the same
// picture at the same density. No failure ever reaches the user: the input is used instead.
namespace ImageCompressor {

struct Outcome {
  QByteArray data;        // the bytes to use: compressed, or the input unchanged
  qint64 originalSize = 0;
  bool hasSaving() const { return data.size() < originalSize; }
};

struct ClipboardCompression {
  qint64 changeCount = 0;
  std::optional<Outcome> saving;
};

// "Orbeni.ClipboardImageCompressed"; the object is a ClipboardCompression.
const QString& clipboardCompressedNotification();

Outcome compress(const QByteArray& bytes, int quality, bool lossless);
Outcome compress(const QByteArray& bytes, const ImageCompression& compression);
// On the compress pool; the completion runs on the main thread.
void compressInBackground(QByteArray bytes, ImageCompression compression, std::function<void(Outcome)> completion);

// Replaces the file with its compressed form when that is smaller: a private temporary beside it (same
// mode, synced), renamed over the original only if the original did not change meanwhile. Blocks.
std::optional<Outcome> rewriteFile(const std::filesystem::path& file, const ImageCompression& compression);
// Nothing without a compression; on the main thread the work moves to the pool and nothing is returned.
std::optional<Outcome> compressFile(const std::filesystem::path& file, const std::optional<ImageCompression>& compression);
void compressFileInBackground(const std::filesystem::path& file, ImageCompression compression,
                              std::function<void(std::optional<Outcome>)> completion = {});

// Main thread: compresses the PNG just copied and swaps it in while the clipboard still holds that copy.
void compressPasteboardCopy(const QByteArray& png, const std::optional<ImageCompression>& compression);

// "35% smaller", or nothing when the data is not smaller.
std::optional<QString> savingText(const QByteArray& data, qint64 originalSize);
std::optional<QString> clipboardSavingText();
// Shows "Copied" with the caller's detail and the clipboard saving; updates it when a pending compression
// finishes.
void showCopiedToast(const std::optional<QString>& detail, const QString& symbol);

// Density handling, exposed for tests: 72 when the bytes carry none.
int dotsPerInch(const QByteArray& bytes);
std::optional<QByteArray> settingDensity(const QByteArray& bytes, int dotsPerInch);

// Where the clipboard and the toast live; the defaults are the system clipboard and no toast.
void setPasteboard(CompressorPasteboard* pasteboard);
void setToastPresenter(CopiedToastPresenter* presenter);

// Replaces `file` by `staged` unless the file changed since `before` was taken; exposed for tests.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const std::filesystem::path& file);
bool replaceIfUnchanged(const std::filesystem::path& staged, const std::filesystem::path& file,
                        const FileIdentity& before);

}  // namespace ImageCompressor
}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::ImageCompressor::ClipboardCompression)
