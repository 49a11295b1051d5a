#include "imagelib/bridge/image_compressor.h"
#include "platform/testing/event_loop.h"

#include "imagelib/bridge/webp_encoder.h"
#include "platform/dispatch/foreground_work.h"
#include "platform/files/file_ops.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/read_only_folder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <climits>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

using namespace ImageCompressor;
using namespace std::chrono_literals;

QImage sampleImage(int w = 120, int h = 80) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, (x * y) % 256));
  return image;
}

QByteArray encoded(const QImage& image, const char* format, int dpi = 0) {
  QImage copy = image;
  if (dpi) {
    copy.setDotsPerMeterX(qRound(dpi / 0.0254));
    copy.setDotsPerMeterY(qRound(dpi / 0.0254));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(100);
  writer.write(copy);
  return bytes;
}

TEST(ImageCompressor, SavingTextTable) {
  struct Case {
    qsizetype size;
    qint64 original;
    std::optional<QString> text;
  };
  const Case cases[] = {{650, 1000, QStringLiteral("35% smaller")},
                        {999, 1000, QStringLiteral("0% smaller")},
                        {1000, 1000, std::nullopt},
                        {1200, 1000, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(savingText(QByteArray(c.size, 'x'), c.original), c.text);
}

TEST(ImageCompressor, InputsThatAreNeverSentToTheLibraryComeBackUnchanged) {
  const QByteArray gif("GIF89a\x01\0\x01\0\0\0\0;", 14);
  QByteArray shortPng = encoded(QImage(1, 1, QImage::Format_RGB32), "png").left(64);
  for (const QByteArray& input : {gif, shortPng, QByteArray("plain text, not an image at all, long enough to try")}) {
    const Outcome o = compress(input, 80, false);
    EXPECT_EQ(o.data, input);
    EXPECT_EQ(o.originalSize, input.size());
    EXPECT_FALSE(o.hasSaving());
  }
}

TEST(ImageCompressor, KeepsSizeAndRestoresLostPngDensity) {
  const QByteArray png = encoded(sampleImage(), "png", 144);
  ASSERT_EQ(dotsPerInch(png), 144);
  const Outcome o = compress(png, 80, false);
  ASSERT_TRUE(o.hasSaving());
  EXPECT_EQ(dotsPerInch(o.data), 144);
  EXPECT_EQ(o.data.mid(37, 4), "pHYs") << "right after IHDR";
  EXPECT_EQ(o.data.mid(41, 4), QByteArray("\x00\x00\x16\x25", 4)) << "5669 pixels per metre";
  EXPECT_EQ(o.data.count("pHYs"), 1);
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(o.data));
  EXPECT_EQ(decoded.size(), QSize(120, 80));
}

TEST(ImageCompressor, DensityRewriteRules) {
  QByteArray jfif = encoded(sampleImage(16, 16), "jpeg", 0);
  ASSERT_EQ(std::uint8_t(jfif[3]), 0xE0);
  const auto rewritten = settingDensity(jfif, 300);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(dotsPerInch(*rewritten), 300);
  EXPECT_FALSE(settingDensity(jfif, 70000)) << "does not fit the JFIF field";
  QByteArray noJfif = jfif;
  noJfif[3] = char(0xE1);
  EXPECT_FALSE(settingDensity(noJfif, 144));
  EXPECT_FALSE(settingDensity(QByteArray("RIFF1234WEBPVP8 "), 144));
}

TEST(ImageCompressor, RewriteFileKeepsModeAndReplacesInPlace) {
  QTemporaryDir dir;
  const std::filesystem::path file = dir.path().toStdString() + "/shot.png";
  const QByteArray png = encoded(sampleImage(), "png");
  FileOps::writeAtomically(file, std::as_bytes(std::span(png.constData(), size_t(png.size()))), 0640).value();
  const auto outcome = rewriteFile(file, {80, true});
  ASSERT_TRUE(outcome);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(qint64(st.st_size), outcome->data.size());
  EXPECT_LT(st.st_size, png.size());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);
}

TEST(ImageCompressor, RewriteFileLeavesTheFileWhenTheFolderRefusesTheTemporary) {
  // A folder so deep that the picture's path fits the system's limit and a temporary name beside it does
  // not: a refusal that binds root too, unlike folder permissions.
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  const std::size_t depth = PATH_MAX - 40;
  while (folder.size() < depth) folder += "/" + std::string(std::min<std::size_t>(200, depth - folder.size()), 'd');
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::filesystem::path file = folder + "/shot.png";
  const QByteArray png = encoded(sampleImage(), "png");
  {
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(png), png.size());
  }
  EXPECT_FALSE(rewriteFile(file, {80, true}));
  EXPECT_TRUE(FileOps::readFile(file).value() == png.toStdString());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(ImageCompressor, ReplacementIsRefusedWhenTheOriginalChangedMeanwhile) {
  QTemporaryDir dir;
  const std::filesystem::path file = dir.path().toStdString() + "/shot.png";
  const std::filesystem::path staged = dir.path().toStdString() + "/.staged";
  FileOps::writeAtomically(file, std::string_view("original")).value();
  FileOps::writeAtomically(staged, std::string_view("smaller")).value();
  const auto before = identityOf(file).value();
  FileOps::writeAtomically(file, std::string_view("edited by the user")).value();
  EXPECT_FALSE(replaceIfUnchanged(staged, file, before));
  EXPECT_EQ(FileOps::readFile(file).value(), "edited by the user");
  EXPECT_TRUE(replaceIfUnchanged(staged, file, identityOf(file).value()));
  EXPECT_EQ(FileOps::readFile(file).value(), "smaller");
}

// A saved file's compression starts once the copy the user waits for is compressed, not beside it.
TEST(ImageCompressor, AFileIsCompressedOnlyOnceNoCopyIsBeingCompressed) {
  QTemporaryDir dir;
  const std::filesystem::path file = dir.path().toStdString() + "/shot.png";
  const QByteArray png = encoded(sampleImage(), "png");
  FileOps::writeAtomically(file, std::as_bytes(std::span(png.constData(), size_t(png.size()))), 0644).value();
  std::optional<ForegroundWork::Scope> copying(std::in_place);
  auto rewritten = std::async(std::launch::async, [&] { return rewriteFile(file, {80, true}); });
  EXPECT_EQ(rewritten.wait_for(200ms), std::future_status::timeout);
  EXPECT_TRUE(FileOps::readFile(file).value() == png.toStdString());
  copying.reset();
  ASSERT_EQ(rewritten.wait_for(60s), std::future_status::ready);
  const auto outcome = rewritten.get();
  ASSERT_TRUE(outcome);
  EXPECT_LT(std::filesystem::file_size(file), std::uintmax_t(png.size()));
}

class FakePasteboard : public CompressorPasteboard {
 public:
  qint64 changeCount() const override { return count; }
  void replacePng(const QByteArray& png) override { replaced = png; }
  qint64 count = 5;
  std::optional<QByteArray> replaced;
};

TEST(ImageCompressor, ClipboardCopyIsReplacedOnlyWhileItIsCurrent) {
  FakePasteboard pasteboard;
  setPasteboard(&pasteboard);
  std::vector<ClipboardCompression> heard;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      clipboardCompressedNotification(),
      [&](const Notification& n) { heard.push_back(n.object.value<ClipboardCompression>()); });
  const QByteArray png = encoded(sampleImage(), "png");

  compressPasteboardCopy(png, ImageCompression{80, false});
  ASSERT_TRUE(processEventsUntil([&] { return heard.size() == 1; }));
  EXPECT_EQ(heard[0].changeCount, 5);
  ASSERT_TRUE(heard[0].saving);
  EXPECT_EQ(pasteboard.replaced, heard[0].saving->data);
  EXPECT_EQ(clipboardSavingText(), savingText(heard[0].saving->data, png.size()));

  pasteboard.replaced.reset();
  compressPasteboardCopy(png, ImageCompression{80, false});
  pasteboard.count = 6;  // the user copied something else meanwhile
  ASSERT_TRUE(processEventsUntil([&] { return heard.size() == 2; }));
  EXPECT_FALSE(heard[1].saving);
  EXPECT_FALSE(pasteboard.replaced);
  EXPECT_EQ(clipboardSavingText(), std::nullopt);
  setPasteboard(nullptr);
}

TEST(WebPEncoder, LosslessKeepsPixelsAndLeavesNoFolder) {
  const QImage image = sampleImage(64, 40);
  const auto webp = WebPEncoder::encode(image, 0, true);
  ASSERT_TRUE(webp) << webp.error().message().toStdString();
  EXPECT_TRUE(isWebPData(*webp));
  EXPECT_NE(webp->indexOf("VP8L"), -1);
  const auto lossy = WebPEncoder::encode(image, 150, false);
  ASSERT_TRUE(lossy);
  EXPECT_NE(lossy->indexOf("VP8 "), -1);
  const auto caches = AppPaths::caches();
  bool leftover = false;
  for (const auto& e : std::filesystem::recursive_directory_iterator(caches))
    leftover |= e.path().filename().string().starts_with("Orbeni-WebP-");
  EXPECT_FALSE(leftover);
}

// The encoder's temporary files go under the caches folder: a disk there that can't be written to is said as such,
// in our words and without the private folder's name, and the presentation sees the system's error beneath.
TEST(WebPEncoder, ACachesDiskThatCannotBeWrittenIsSaidInOurWords) {
  const auto readOnly = testing::readOnlyFolder();
  if (!readOnly) return;
  const QByteArray before = qgetenv("XDG_CACHE_HOME");
  const bool had = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(readOnly->string()));
  const auto encoded = WebPEncoder::encodeForExport(sampleImage(16, 16));
  had ? qputenv("XDG_CACHE_HOME", before) : qunsetenv("XDG_CACHE_HOME");
  ASSERT_FALSE(encoded);
  EXPECT_EQ(encoded.error().message(), "The disk can't be written to. Choose another place, then try again.");
  EXPECT_TRUE(encoded.error().is(PlatformError::posixDomain, EROFS));
}

TEST(WebPEncoder, SignatureAndSRGBConversion) {
  EXPECT_FALSE(isWebPData(QByteArray("RIFF\0\0\0\0WEBP", 12)));
  EXPECT_TRUE(isWebPData(QByteArray("RIFF\0\0\0\0WEBPV", 13)));
  EXPECT_FALSE(isWebPData(QByteArray("RIFX\0\0\0\0WEBPV", 13)));

  QTemporaryDir dir;
  const std::filesystem::path srgbFile = dir.path().toStdString() + "/srgb.png";
  QImage srgb = sampleImage(8, 8);
  srgb.setColorSpace(QColorSpace::SRgb);
  srgb.save(QString::fromStdString(srgbFile.string()));
  EXPECT_FALSE(convertPNGFileToSRGB(srgbFile));
  const std::filesystem::path wide = dir.path().toStdString() + "/p3.png";
  QImage p3 = sampleImage(8, 8);
  p3.setColorSpace(QColorSpace::DisplayP3);
  p3.save(QString::fromStdString(wide.string()));
  EXPECT_TRUE(convertPNGFileToSRGB(wide));
  EXPECT_EQ(QImage(QString::fromStdString(wide.string())).colorSpace().primaries(), QColorSpace::Primaries::SRgb);
  const std::filesystem::path jpeg = dir.path().toStdString() + "/a.jpg";
  p3.save(QString::fromStdString(jpeg.string()));
  EXPECT_FALSE(convertPNGFileToSRGB(jpeg));
}

}  // namespace
}  // namespace pictavo
