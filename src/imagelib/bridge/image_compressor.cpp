#include "imagelib/bridge/image_compressor.h"

#include "foundation/l10n/l10n.h"
#include "imagelib/bridge/lossless_reuse.h"
#include "imagelib/imagelib.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/foreground_work.h"
#include "platform/dispatch/thread_priority.h"
#include "foundation/files/file_naming.h"
#include "foundation/format/rounding.h"
#include "imagelib/png_chunks.h"
#include "platform/files/file_ops.h"
#include "platform/notifications/notification_center.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QThreadPool>
#include <QUuid>

#include <webp/decode.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace pictavo::ImageCompressor {
namespace {

constexpr qint64 kMinimumInput = 65;
constexpr qint64 kMaximumPixels = 40'000'000;

bool hasPrefix(const QByteArray& data, std::string_view prefix) {
  return data.size() >= static_cast<qsizetype>(prefix.size()) &&
         std::memcmp(data.constData(), prefix.data(), prefix.size()) == 0;
}
bool isPng(const QByteArray& d) { return hasPrefix(d, std::string_view("\x89PNG\r\n\x1A\n", 8)); }
bool isJpeg(const QByteArray& d) { return hasPrefix(d, "\xFF\xD8\xFF"); }
bool isWebP(const QByteArray& d) { return d.size() > 12 && hasPrefix(d, "RIFF") && std::memcmp(d.constData() + 8, "WEBP", 4) == 0; }

std::optional<QSize> pictureSize(const QByteArray& data) {
  if (isWebP(data)) {
    int w = 0, h = 0;
    if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size()), &w, &h))
      return std::nullopt;
    return QSize(w, h);
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid()) return std::nullopt;
  return size;
}

// The chunks of a whole, undamaged PNG; none otherwise.
std::optional<std::vector<imagelib::PngChunk>> compressorPngChunks(const QByteArray& d) {
  auto chunks = imagelib::parsePngChunks(
      imagelib::ByteView(reinterpret_cast<const std::uint8_t*>(d.constData()), std::size_t(d.size())));
  if (!chunks) return std::nullopt;
  return std::move(*chunks);
}

QThreadPool& compressPool() {
  // The concurrent "com.tessarine.quensor.compress" queue.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setObjectName(QStringLiteral("com.tessarine.quensor.compress"));
    // Work still running after the application object has gone reads pictures through image plugins that are
    // being unloaded. What has not started is dropped: a file is only ever replaced whole, so it stays intact.
    qAddPostRoutine([] {
      compressPool().clear();
      compressPool().waitForDone();
    });
    return p;
  }();
  return *pool;
}

// Files one at a time, on a pool of their own: a copy's compression never waits for a thread behind them.
QThreadPool& filePool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setObjectName(QStringLiteral("com.tessarine.quensor.compress-files"));
    p->setMaxThreadCount(1);
    qAddPostRoutine([] {
      filePool().clear();
      filePool().waitForDone();
    });
    return p;
  }();
  return *pool;
}

CompressorPasteboard* gPasteboard = nullptr;
CopiedToastPresenter* gToast = nullptr;
std::optional<qint64> gPendingClipboardChangeCount;
std::optional<ClipboardCompression> gLastClipboardCompression;
// Made after the default centre, so it is destroyed before it at exit.
NotificationCenter::Observation& copiedToastObserver() {
  NotificationCenter::defaultCenter();
  static NotificationCenter::Observation observation;
  return observation;
}

CompressorPasteboard& pasteboard() { return gPasteboard ? *gPasteboard : CompressorPasteboard::system(); }

std::optional<QString> joined(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (a && b) return *a + QStringLiteral(" · ") + *b;
  return a ? a : b;
}

// The library's output, copied out of its buffer, which is released at once; nothing on a failure or no output.
std::optional<QByteArray> libraryOutput(const QByteArray& input, const CompressionParameters& p) {
  ByteArray output{nullptr, 0};
  const CompressionResult result = c_compress_in_memory(reinterpret_cast<const uint8_t*>(input.constData()),
                                                        static_cast<size_t>(input.size()), &output, p);
  if (result.message) c_free_string(result.message);
  std::optional<QByteArray> bytes;
  if (result.success && output.data && output.len > 0)
    bytes = QByteArray(reinterpret_cast<const char*>(output.data), qsizetype(output.len));
  c_free_byte_array(output);
  return bytes;
}

}  // namespace

const QString& clipboardCompressedNotification() {
  static const QString name = QStringLiteral("Orbeni.ClipboardImageCompressed");
  return name;
}

int dotsPerInch(const QByteArray& d) {
  if (isPng(d)) {
    const auto chunks = compressorPngChunks(d);
    if (!chunks) return 72;
    for (const imagelib::PngChunk& chunk : *chunks) {
      if (chunk.is("IDAT")) break;
      if (chunk.is("pHYs") && chunk.data.size() >= 9 && chunk.data[8] == 1) {
        const std::uint32_t perMetre = (std::uint32_t(chunk.data[0]) << 24) | (std::uint32_t(chunk.data[1]) << 16) |
                                       (std::uint32_t(chunk.data[2]) << 8) | chunk.data[3];
        const int dpi = roundAway(perMetre * 0.0254);
        return dpi > 0 ? dpi : 72;
      }
    }
    return 72;
  }
  if (isJpeg(d) && d.size() > 18 && std::uint8_t(d[2]) == 0xFF && std::uint8_t(d[3]) == 0xE0 &&
      std::memcmp(d.constData() + 6, "JFIF\0", 5) == 0) {
    const int x = (std::uint8_t(d[14]) << 8) | std::uint8_t(d[15]);
    const double dpi = d[13] == 1 ? x : d[13] == 2 ? x * 2.54 : 0;
    return dpi > 0 ? roundAway(dpi) : 72;
  }
  return 72;
}

std::optional<QByteArray> settingDensity(const QByteArray& d, int dpi) {
  if (isPng(d)) {
    const double ppm = std::round(dpi / 0.0254);
    if (ppm < 0 || ppm > 4294967295.0) return std::nullopt;
    auto chunks = compressorPngChunks(d);
    if (!chunks || !chunks->front().is("IHDR")) return std::nullopt;
    std::erase_if(*chunks, [](const imagelib::PngChunk& chunk) { return chunk.is("pHYs"); });
    const auto perMetre = std::uint32_t(ppm);
    imagelib::Bytes body;
    for (int twice = 0; twice < 2; ++twice)
      for (int shift = 24; shift >= 0; shift -= 8) body.push_back(std::uint8_t(perMetre >> shift));
    body.push_back(1);
    chunks->insert(chunks->begin() + 1, imagelib::makePngChunk("pHYs", std::move(body)));
    const imagelib::Bytes out = imagelib::serializePngChunks(*chunks);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
  }
  if (isJpeg(d) && d.size() > 18 && std::uint8_t(d[2]) == 0xFF && std::uint8_t(d[3]) == 0xE0 &&
      std::memcmp(d.constData() + 6, "JFIF\0", 5) == 0 && dpi >= 0 && dpi <= 65535) {
    QByteArray out = d;
    out[13] = 1;
    out[14] = out[16] = char(dpi >> 8);
    out[15] = out[17] = char(dpi);
    return out;
  }
  return std::nullopt;
}

namespace {

// The core compression. A saved file's (`forFile`) may take the output kept from a copy of the same picture; a copy
// keeps its output for such a file.
Outcome compressKeeping(const QByteArray& input, int quality, bool lossless, bool forFile) {
  const Outcome unchanged{input, input.size()};
  std::uint8_t keepMetadata = 0;
  if (isPng(input) || isJpeg(input)) keepMetadata = 1;
  else if (!isWebP(input)) return unchanged;
  if (input.size() < kMinimumInput) return unchanged;
  const auto size = pictureSize(input);
  if (!size || qint64(size->width()) * size->height() > kMaximumPixels) return unchanged;

  const auto q = static_cast<std::uint32_t>(std::clamp(quality, 1, 100));
  CompressionParameters p{};
  p.keep_metadata = keepMetadata;
  p.jpeg_quality = p.png_quality = p.reserved_28 = p.webp_quality = q;
  p.jpeg_progressive = 1;
  p.jpeg_lossless = p.png_lossless = p.webp_lossless = lossless ? 1 : 0;
  p.keep_icc_profile = 1;
  p.png_preset = 3;
  p.reserved_44 = 6;
  p.keep_orientation = 1;

  const bool reusable = lossless && isPng(input);
  std::optional<QByteArray> output = reusable && forFile ? LosslessReuse::find(input, int(q)) : std::nullopt;
  if (!output) {
    output = libraryOutput(input, p);
    if (reusable && output && output->size() < input.size()) LosslessReuse::keep(input, int(q), *output);
  }
  if (!output || output->size() >= input.size()) return unchanged;

  QByteArray candidate = std::move(*output);
  const int inputDpi = dotsPerInch(input);
  if (dotsPerInch(candidate) != inputDpi)
    if (auto adjusted = settingDensity(candidate, inputDpi)) candidate = std::move(*adjusted);
  if (candidate.size() >= input.size()) return unchanged;
  const auto candidateSize = pictureSize(candidate);
  if (!candidateSize || candidateSize != size) return unchanged;
  if (dotsPerInch(candidate) != inputDpi) return unchanged;
  return Outcome{candidate, input.size()};
}

}  // namespace

Outcome compress(const QByteArray& input, int quality, bool lossless) {
  return compressKeeping(input, quality, lossless, false);
}

Outcome compress(const QByteArray& bytes, const ImageCompression& c) { return compress(bytes, c.quality, c.lossless); }

void compressInBackground(QByteArray bytes, ImageCompression compression, std::function<void(Outcome)> completion) {
  compressPool().start([bytes = std::move(bytes), compression, completion = std::move(completion)] {
    Outcome outcome = compress(bytes, compression);
    MainQueue::async([completion, outcome = std::move(outcome)] {
      if (completion) completion(outcome);
    });
  });
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size,
                      std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool replaceIfUnchanged(const std::filesystem::path& staged, const std::filesystem::path& file,
                        const FileIdentity& before) {
  if (identityOf(file) != before) return false;
  if (::rename(staged.c_str(), file.c_str()) != 0) return false;
  (void)FileOps::syncFolder(file.parent_path());
  return true;
}

std::optional<Outcome> rewriteFile(const std::filesystem::path& file, const ImageCompression& compression) {
  // Only regular files are replaced: a link would be turned into a copy.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  QByteArray bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  const FileIdentity before{st.st_dev, st.st_ino, st.st_size,
                            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};

  // Nobody waits for a file's compression. It starts after the copy being compressed (a capture saved and copied
  // at once is the same picture twice), ten nice steps down on a thread of its own, which the image library
  // keeps off its pool: a copy made meanwhile has the cores.
  ForegroundWork::waitUntilNone();
  Outcome outcome;
  std::thread([&] {
    ThreadPriority::lowerCurrentThread();
    outcome = compressKeeping(bytes, compression.quality, compression.lossless, true);
  }).join();
  if (!outcome.hasSaving()) return outcome;

  const std::filesystem::path staged = FileNaming::temporaryName(file.parent_path());
  const int out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return std::nullopt;
  bool written = ::fchmod(out, st.st_mode & 07777) == 0 &&
                 FileOps::writeAll(out, std::as_bytes(std::span(outcome.data.constData(), size_t(outcome.data.size()))),
                                   staged)
                     .has_value() &&
                 ::fsync(out) == 0;
  written = (::close(out) == 0) && written;
  if (!written || !replaceIfUnchanged(staged, file, before)) {
    ::unlink(staged.c_str());
    return std::nullopt;
  }
  return outcome;
}

std::optional<Outcome> compressFile(const std::filesystem::path& file, const std::optional<ImageCompression>& compression) {
  if (!compression) return std::nullopt;
  if (MainQueue::isMainThread()) {
    compressFileInBackground(file, *compression);
    return std::nullopt;
  }
  return rewriteFile(file, *compression);
}

void compressFileInBackground(const std::filesystem::path& file, ImageCompression compression,
                              std::function<void(std::optional<Outcome>)> completion) {
  // From now on a copy's output is kept for this file, which may be the same picture.
  auto waiting = std::make_shared<LosslessReuse::Waiting>();
  filePool().start([file, compression, completion = std::move(completion), waiting] {
    auto outcome = rewriteFile(file, compression);
    MainQueue::async([completion, outcome = std::move(outcome)] {
      if (completion) completion(outcome);
    });
  });
}

namespace {

// Main thread: the copy's compression is done; it replaces the copy while the clipboard still holds that.
void clipboardCompressed(qint64 count, const Outcome& outcome) {
  if (gPendingClipboardChangeCount == count) gPendingClipboardChangeCount.reset();
  std::optional<Outcome> saving;
  if (outcome.hasSaving() && pasteboard().changeCount() == count) {
    pasteboard().replacePng(outcome.data);
    saving = outcome;
    gLastClipboardCompression = ClipboardCompression{count, outcome};
  }
  NotificationCenter::defaultCenter().post(clipboardCompressedNotification(),
                                           QVariant::fromValue(ClipboardCompression{count, saving}));
}

}  // namespace

void compressPasteboardCopy(const QByteArray& png, const std::optional<ImageCompression>& compression) {
  if (!compression) return;
  const qint64 count = pasteboard().changeCount();
  gPendingClipboardChangeCount = count;
  // Opened here, not once a pool thread takes the work: a file queued meanwhile must already wait for it.
  auto waitedFor = std::make_shared<ForegroundWork::Scope>();
  compressPool().start([png, compression = *compression, count, waitedFor]() mutable {
    Outcome outcome = compress(png, compression);
    waitedFor.reset();
    MainQueue::async([count, outcome = std::move(outcome)] { clipboardCompressed(count, outcome); });
  });
}


std::optional<QString> savingText(const QByteArray& data, qint64 originalSize) {
  if (data.size() >= originalSize || originalSize <= 0) return std::nullopt;
  const double saved = 1.0 - double(data.size()) / double(originalSize);
  const int percent = roundAway(saved * 100.0);
  return L10n::localized(QStringLiteral("%d%% smaller"), {percent});
}

std::optional<QString> clipboardSavingText() {
  if (!gLastClipboardCompression || gLastClipboardCompression->changeCount != pasteboard().changeCount() ||
      !gLastClipboardCompression->saving)
    return std::nullopt;
  return savingText(gLastClipboardCompression->saving->data, gLastClipboardCompression->saving->originalSize);
}

void showCopiedToast(const std::optional<QString>& detail, const QString& symbol) {
  const qint64 count = pasteboard().changeCount();
  const bool pending = gPendingClipboardChangeCount == count;
  copiedToastObserver().reset();
  if (!gToast) return;
  const QString title = L10n::localized(QStringLiteral("Copied"));
  auto shown = std::make_shared<QElapsedTimer>();
  shown->start();
  const int toast = gToast->show(title, joined(detail, clipboardSavingText()), symbol, pending ? 5.0 : 2.0);
  if (!pending) return;
  copiedToastObserver() = NotificationCenter::defaultCenter().addObserver(
      clipboardCompressedNotification(), [count, toast, detail, shown](const Notification& n) {
        const auto compression = n.object.value<ClipboardCompression>();
        if (compression.changeCount != count || !gToast) return;
        const double remaining = 2.0 - shown->elapsed() / 1000.0;
        std::optional<QString> text;
        if (compression.saving) text = savingText(compression.saving->data, compression.saving->originalSize);
        MainQueue::async([toast, detail, text, remaining] {
          if (!gToast) return;
          if (text) gToast->update(toast, joined(detail, text), std::max(remaining, 1.5));
          else gToast->update(toast, std::nullopt, std::max(remaining, 0.1));
        });
      });
}

void setPasteboard(CompressorPasteboard* p) { gPasteboard = p; }
void setToastPresenter(CopiedToastPresenter* p) { gToast = p; }

}  // namespace pictavo::ImageCompressor
