#include "capture/store/pasted_image.h"

#include "capture/store/capture_document.h"
#include "foundation/image/image_encoder.h"
#include "platform/files/file_ops.h"

#include <QBuffer>
#include <QDir>
#include <QMimeData>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace pictavo {
namespace {

QByteArray encodedAs(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

QImage imageAtDpi(int w, int h, double dpi) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  return image;
}

QByteArray pdfPage(QSizeF points) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(points, QPageSize::Point));
  writer.setPageMargins(QMarginsF());
  QPainter painter(&writer);
  painter.fillRect(QRectF(0, 0, 10, 10), Qt::black);
  painter.end();
  return bytes;
}

std::filesystem::path writeFile(const char* name, const QByteArray& bytes) {
  const auto path = std::filesystem::path(QDir::tempPath().toStdString()) / name;
  EXPECT_TRUE(FileOps::writeAtomically(path, std::string_view(bytes.constData(), bytes.size())).has_value());
  return path;
}

TEST(PastedImageTest, PointSizeFollowsTheStatedResolution) {
  const struct {
    const char* format;
    double dpi;
    QSizeF points;
  } rows[] = {
      {"PNG", 144, {1500, 1000}}, {"PNG", 72, {3000, 2000}},   {"PNG", 60, {3000, 2000}},
      {"PNG", 2000, {187.5, 125}}, {"JPEG", 144, {1500, 1000}}, {"JPEG", 72, {3000, 2000}},
  };
  for (const auto& row : rows) {
    const auto picture = PastedImage::image(encodedAs(imageAtDpi(3000, 2000, row.dpi), row.format));
    ASSERT_TRUE(picture) << row.format << " " << row.dpi;
    EXPECT_EQ(picture->bitmap.size(), QSize(3000, 2000));
    EXPECT_DOUBLE_EQ(picture->size.width(), row.points.width()) << row.format << " " << row.dpi;
    EXPECT_DOUBLE_EQ(picture->size.height(), row.points.height()) << row.format << " " << row.dpi;
  }
}

TEST(PastedImageTest, PicturesTheApplicationWritesComeBackAtTheirOwnSize) {
  // A new image carries the screen's resolution; what is written must not.
  QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkCyan);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  const struct {
    const char* writer;
    std::function<QByteArray()> encode;
  } rows[] = {
      {"encode PNG", [&] { return *ImageEncoder::encode(image, ImageFormat::png, false, 0.9); }},
      {"encode JPEG", [&] { return *ImageEncoder::encode(image, ImageFormat::jpeg, true, 0.9); }},
      {"pngData", [&] { return *CaptureDocument::pngData(image); }},
  };
  for (const auto& row : rows) {
    const auto picture = PastedImage::image(row.encode());
    ASSERT_TRUE(picture) << row.writer;
    EXPECT_EQ(picture->bitmap.size(), QSize(100, 50)) << row.writer;
    EXPECT_EQ(picture->size, QSizeF(100, 50)) << row.writer;
  }
  EXPECT_EQ(image.dotsPerMeterX(), 3780);  // the caller's image is left as it was
}

// A JPEG whose EXIF orientation asks for a quarter turn clockwise.
QByteArray sidewaysJpeg() {
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < 20; ++y)
    for (int x = 15; x < 30; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
  QByteArray jpeg = encodedAs(image, "JPEG");
  const char tiff[] = "MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0";
  QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff - 1);
  QByteArray segment("\xFF\xE1", 2);
  const int length = int(exif.size()) + 2;
  segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
  jpeg.insert(2, segment);
  return jpeg;
}

TEST(PastedImageTest, ExifOrientationIsApplied) {
  const auto picture = PastedImage::image(sidewaysJpeg());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bitmap.size(), QSize(20, 30));
  // Turned clockwise: the red left half is now on top.
  EXPECT_GT(qRed(picture->bitmap.pixel(10, 3)), 200);
  EXPECT_GT(qBlue(picture->bitmap.pixel(10, 27)), 200);
}

TEST(PastedImageTest, PdfFirstPageSizes) {
  const struct {
    QSizeF points;
    QSize pixels;
  } rows[] = {{{595, 842}, {1190, 1684}}, {{8000, 100}, {16000, 200}}};
  for (const auto& row : rows) {
    const auto picture = PastedImage::pdfImage(pdfPage(row.points));
    ASSERT_TRUE(picture) << row.points.width();
    EXPECT_EQ(picture->bitmap.size(), row.pixels);
    EXPECT_NEAR(picture->size.width(), row.points.width(), 0.01);
    EXPECT_NEAR(picture->size.height(), row.points.height(), 0.01);
  }
  EXPECT_FALSE(PastedImage::pdfImage(QByteArray("%PDF-1.4 nonsense")));
}

TEST(PastedImageTest, RefusesOversizedPictures) {
  // 61,000 pixels wide: refused from the header, before any decoding.
  const QImage wide(61000, 1, QImage::Format_Mono);
  EXPECT_FALSE(PastedImage::image(encodedAs(wide, "PNG")));
  EXPECT_FALSE(PastedImage::image(QByteArray("not an image")));
  EXPECT_FALSE(PastedImage::image(std::filesystem::path("/nonexistent/picture.png")));
}

TEST(PastedImageTest, FilesAreReadThroughLinks) {
  const auto file = writeFile("picture.png", encodedAs(imageAtDpi(40, 20, 144), "PNG"));
  const auto link = file.parent_path() / "picture-link.png";
  std::filesystem::create_symlink(file, link);
  const auto picture = PastedImage::image(link);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size, QSizeF(20, 10));

  const auto pdf = writeFile("page.pdf", pdfPage({200, 100}));
  const auto page = PastedImage::image(pdf);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->bitmap.size(), QSize(400, 200));
}

// HEIC files and clipboard data are read through libheif, as the open panel offers them.
TEST(PastedImageTest, HeicIsRead) {
  QImage source(48, 32, QImage::Format_RGB32);
  source.fill(QColor(30, 160, 90));
  const QByteArray heic = ImageEncoder::encode(source, ImageFormat::heic, false, 0.9).value();
  const auto file = PastedImage::image(writeFile("picture.heic", heic));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->bitmap.size(), QSize(48, 32));
  EXPECT_EQ(file->size, QSizeF(48, 32));
  EXPECT_NEAR(file->bitmap.pixelColor(24, 16).green(), 160, 8);

  QMimeData data;
  data.setData(QStringLiteral("image/heic"), heic);
  const auto pasted = PastedImage::read(&data);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->bitmap.size(), QSize(48, 32));
}

TEST(PastedImageTest, PasteboardPrefersNamedFilesThenImageDataInOrder) {
  const auto text = writeFile("notes.txt", QByteArray("plain text"));
  {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(text.string()))});
    data.setData(QStringLiteral("image/png"), encodedAs(imageAtDpi(10, 10, 72), "PNG"));
    EXPECT_FALSE(PastedImage::read(&data));  // the file is taken and fails; the PNG is not tried
  }
  {
    QMimeData data;
    data.setData(QStringLiteral("application/pdf"), pdfPage({100, 50}));
    data.setData(QStringLiteral("image/png"), encodedAs(imageAtDpi(10, 10, 72), "PNG"));
    const auto picture = PastedImage::read(&data);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap.size(), QSize(200, 100));
  }
  {
    QMimeData data;
    data.setData(QStringLiteral("application/pdf"), QByteArray("broken"));
    data.setData(QStringLiteral("image/png"), encodedAs(imageAtDpi(12, 8, 72), "PNG"));
    const auto picture = PastedImage::read(&data);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap.size(), QSize(12, 8));
  }
  {
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
    EXPECT_FALSE(PastedImage::fileURLs(&data));
    EXPECT_FALSE(PastedImage::read(&data));
  }
}

TEST(PastedImageTest, TheClipboardWalkFetchesTypesInOrderUntilOneDecodes) {
  const QByteArray png = encodedAs(imageAtDpi(12, 8, 72), "PNG");
  const QByteArray bmp = encodedAs(imageAtDpi(6, 4, 72), "BMP");
  QImage held(3, 3, QImage::Format_RGB32);
  held.fill(Qt::red);
  const struct {
    const char* what;
    QStringList formats;
    std::map<QString, QByteArray> bytes;
    QImage held;
    QSize picture;  // empty: none
    QStringList fetched;
    bool offersPicture;
  } rows[] = {
      {"the first decodes",
       {"text/plain", "image/png", "image/bmp"},
       {{"image/png", png}, {"image/bmp", bmp}},
       {},
       {12, 8},
       {"image/png"},
       true},
      {"the first is broken",
       {"image/png", "image/bmp"},
       {{"image/png", "broken"}, {"image/bmp", bmp}},
       {},
       {6, 4},
       {"image/png", "image/bmp"},
       true},
      {"a broken PDF, then a picture",
       {"application/pdf", "image/png"},
       {{"application/pdf", "%PDF-1.4 no"}, {"image/png", png}},
       {},
       {12, 8},
       {"application/pdf", "image/png"},
       true},
      {"encoded data before the held picture",
       {"application/x-qt-image", "image/png"},
       {{"image/png", png}},
       held,
       {12, 8},
       {"image/png"},
       true},
      {"only the held picture", {"application/x-qt-image"}, {}, held, {3, 3}, {}, true},
      {"nothing readable", {"text/plain"}, {{"text/plain", "words"}}, {}, {}, {}, false},
      {"nothing decodes", {"image/png"}, {{"image/png", "broken"}}, {}, {}, {"image/png"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QStringList fetched;
    const PastedImage::ClipboardOffer offer{
        row.formats,
        [&](const QString& format) -> std::optional<QByteArray> {
          fetched.push_back(format);
          const auto found = row.bytes.find(format);
          if (found == row.bytes.end()) return std::nullopt;
          return found->second;
        },
        row.held};
    const PastedImage::ClipboardPicture found = PastedImage::readClipboard(offer);
    EXPECT_TRUE(found.files.isEmpty());
    EXPECT_EQ(found.picture ? found.picture->bitmap.size() : QSize(), row.picture);
    EXPECT_EQ(fetched, row.fetched);
    EXPECT_EQ(found.offersPicture, row.offersPicture);
  }
}

// The walk fetched ahead of decoding goes past a picture whose header looks right but whose data is damaged.
TEST(PastedImageTest, TheFetchedWalkGoesPastADamagedPicture) {
  const QByteArray png = encodedAs(imageAtDpi(12, 8, 72), "PNG");
  const QByteArray bmp = encodedAs(imageAtDpi(6, 4, 72), "BMP");
  const struct {
    const char* what;
    QByteArray first;
    QSize picture;
  } rows[] = {
      {"a damaged PNG, then a BMP", png.left(png.size() / 2), {6, 4}},
      {"a good PNG, then a BMP", png, {12, 8}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QMimeData data;
    data.setData(QStringLiteral("image/png"), row.first);
    data.setData(QStringLiteral("image/bmp"), bmp);
    const PastedImage::ClipboardPicture found = PastedImage::walkOf(&data)();
    EXPECT_EQ(found.picture ? found.picture->bitmap.size() : QSize(), row.picture);
  }
}

TEST(PastedImageTest, NamedFilesWinAndTheirPicturesAreNotFetched) {
  const auto picture = writeFile("named.png", encodedAs(imageAtDpi(10, 10, 72), "PNG"));
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(picture.string()));
  const struct {
    const char* what;
    QString format;
    QByteArray list;
    QList<QUrl> files;
  } rows[] = {
      {"a URL list", QStringLiteral("text/uri-list"), url.toEncoded() + "\r\nhttps://example.org/a.png\r\n", {url}},
      {"a file manager's copy", QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded(), {url}},
      {"copied files that are not all local", QStringLiteral("x-special/gnome-copied-files"),
       "copy\n" + url.toEncoded() + "\nhttps://example.org/a.png", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QStringList fetched;
    const PastedImage::ClipboardOffer offer{{row.format, QStringLiteral("image/png")},
                                            [&](const QString& format) -> std::optional<QByteArray> {
                                              fetched.push_back(format);
                                              if (format == row.format) return row.list;
                                              return encodedAs(imageAtDpi(4, 4, 72), "PNG");
                                            },
                                            {}};
    const auto found = PastedImage::readClipboard(offer);
    EXPECT_EQ(found.files, row.files);
    EXPECT_EQ(fetched.contains(QStringLiteral("image/png")), row.files.isEmpty());
  }
}

}  // namespace
}  // namespace pictavo
