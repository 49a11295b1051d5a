#include "library/library_actions.h"

#include "capture/delivery/delivery_settings.h"
#include "capture/store/capture_work.h"
#include "capture/store/recording_actions.h"
#include "capture/store/recording_test_media.h"
#include "capture/store/store_test_support.h"
#include "foundation/image/image_encoder.h"
#include "imagelib/bridge/image_compression.h"
#include "imagelib/bridge/webp_encoder.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QTemporaryDir>

#include <algorithm>

namespace pictavo {
namespace {

using testsupport::pathText;
using testsupport::runTool;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& child : std::filesystem::directory_iterator(folder, missing)) names.push_back(child.path().filename());
  std::ranges::sort(names);
  return names;
}

// The size a decoding peer reports, from its PNM output header ("P6\n<w> <h>\n…").
QSize decodedSize(const QString& tool, const QStringList& arguments) {
  QByteArray out;
  if (!runTool(tool, arguments, &out)) return {};
  const QList<QByteArray> fields = out.left(64).simplified().split(' ');
  return fields.size() >= 3 ? QSize(fields[1].toInt(), fields[2].toInt()) : QSize();
}

class LibraryExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CompressionSettings::setCompressImages(settings, false);
    ImageEncoder::setWebPEncoder(WebPEncoder::encodeForExport);
  }
  void TearDown() override {
    ImageEncoder::setWebPEncoder({});
    RecordingHooks::renderShareable() = {};
  }

  CaptureEntry image(int width, int height = 8) {
    auto saved = testsupport::writeNow(store, testsupport::documentWith(QSize(width, height), QSizeF(width, height)));
    EXPECT_TRUE(saved);
    return store.entry(saved->id).value();
  }

  // A real one-second movie, filed as a recording; `edit` makes its deliverable a render.
  CaptureEntry recording(std::optional<nlohmann::json> edit = std::nullopt) {
    const auto movie = std::filesystem::path(folder.filePath(QStringLiteral("in")).toStdString()) /
                       (QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".mp4");
    EXPECT_TRUE(testsupport::makeMovie(movie, 32, 24, 10, 1));
    auto filed = store.addRecording({.fileURL = movie, .duration = 1, .pixelSize = QSizeF(32, 24), .edit = edit},
                                    QStringLiteral("Take"), std::nullopt);
    EXPECT_TRUE(filed);
    return *filed;
  }

  std::filesystem::path destination(const char* name = "Exports") const {
    return std::filesystem::path(folder.filePath(QString::fromUtf8(name)).toStdString());
  }

  LibraryActions::ExportResult run(const std::vector<CaptureEntry>& entries, const std::filesystem::path& to) {
    std::optional<LibraryActions::ExportResult> result;
    LibraryActions::exportToFolder(
        entries, to, store, settings, [this](const PlatformError& e) { errors.push_back(e); },
        [this](const QString& title, const QString& detail) { toasts << title + u'|' + detail; },
        [&](const LibraryActions::ExportResult& r) { result = r; });
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(std::unexpected(PlatformError::userCancelled()));
  }

  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  std::vector<PlatformError> errors;
  QStringList toasts;
};

TEST_F(LibraryExportTest, EachFormatIsReadByItsOwnDecoderAtTheStoredSize) {
  const CaptureEntry shot = image(21, 13);
  settings.setFilenameTemplate(QStringLiteral("Shot"));
  struct Case {
    ImageFormat format;
    const char* file;
    QString tool;
  };
  for (const Case& c : {Case{ImageFormat::png, "Shot.png", QString()}, Case{ImageFormat::jpeg, "Shot.jpg", "djpeg"},
                        Case{ImageFormat::webp, "Shot.webp", "dwebp"}}) {
    SCOPED_TRACE(c.file);
    settings.setImageFormat(c.format);
    const auto to = destination(c.file);
    const auto written = run({shot}, to);
    ASSERT_TRUE(written) << written.error().message().toStdString();
    ASSERT_EQ(*written, std::vector{to / c.file});
    const QString file = pathText(written->front());
    if (c.format == ImageFormat::png) {
      // Stored bytes as they are: no decoding, no colour change, no compression.
      EXPECT_EQ(FileOps::readFile(written->front()).value(), FileOps::readFile(store.imageURL(shot.id)).value());
      EXPECT_TRUE(runTool(QStringLiteral("pngcheck"), {QStringLiteral("-q"), file}));
    } else {
      const QStringList arguments = c.tool == QLatin1String("dwebp") ? QStringList{file, "-ppm", "-o", "-"}
                                                                      : QStringList{"-pnm", file};
      EXPECT_EQ(decodedSize(c.tool, arguments), QSize(21, 13));
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(LibraryExportTest, ImagesTakeReservedNumbersAndRecordingsNone) {
  settings.setFilenameTemplate(QStringLiteral("{counter}"));
  settings.setRecordingFilenameTemplate(QStringLiteral("Clip"));
  settings.setValue(DeliverySettings::fileCounterKey, std::int64_t{7});
  const CaptureEntry first = image(10);
  const CaptureEntry video = recording();
  const CaptureEntry second = image(12);

  const auto to = destination();
  const auto written = run({first, video, second}, to);
  ASSERT_TRUE(written) << written.error().message().toStdString();
  EXPECT_EQ(*written, (std::vector{to / "7.png", to / "Clip.mp4", to / "8.png"}));
  EXPECT_EQ(DeliverySettings::fileCounter(settings), 9);
  EXPECT_EQ(FileOps::readFile(to / "8.png").value(), FileOps::readFile(store.imageURL(second.id)).value());
  EXPECT_EQ(toasts, QStringList{QStringLiteral("Exported 3 images|Exports")});

  // The exported movie is a whole movie of the stored length.
  const auto duration = testsupport::probe(to / "Clip.mp4", QStringLiteral("duration"));
  ASSERT_TRUE(duration);
  EXPECT_NEAR(*duration, video.duration.value_or(0), 0.15);

  // Exporting again never overwrites: the taken names get " 2".
  settings.setFilenameTemplate(QStringLiteral("8"));
  const auto again = run({video, second}, to);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, (std::vector{to / "Clip 2.mp4", to / "8 2.png"}));
  EXPECT_EQ(toasts.last(), QStringLiteral("Exported 2 images|Exports"));
  EXPECT_EQ(CaptureWork::pendingCount(), 0);
  EXPECT_EQ(namesIn(to), (std::vector<std::string>{"7.png", "8 2.png", "8.png", "Clip 2.mp4", "Clip.mp4"}));
}

TEST_F(LibraryExportTest, ASingleRecordingIsStillCountedAsAnImage) {
  const auto written = run({recording()}, destination("Movies"));
  ASSERT_TRUE(written);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("Exported 1 image|Movies")});
}

TEST_F(LibraryExportTest, AFailedRenderStopsBeforeAnythingIsWrittenButKeepsTheNumbersTaken) {
  settings.setFilenameTemplate(QStringLiteral("{counter}"));
  settings.setValue(DeliverySettings::fileCounterKey, std::int64_t{7});
  int renders = 0;
  RecordingHooks::renderShareable() = [&](const std::filesystem::path&, const nlohmann::json&,
                                          RecordingHooks::Rendered done,
                                          RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
    ++renders;
    done(std::unexpected(PlatformError::posix(EIO)));
    return {};
  };
  const nlohmann::json trimmed = {{"start", 0.5}};
  const auto to = destination();
  const auto result = run({image(10), recording(trimmed), image(11), recording(trimmed)}, to);
  ASSERT_FALSE(result);
  EXPECT_EQ(renders, 1);  // the first failure ends the requests
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_TRUE(namesIn(to).empty());
  EXPECT_EQ(DeliverySettings::fileCounter(settings), 9);
  EXPECT_EQ(CaptureWork::pendingCount(), 0);  // quitting no longer waits for it
}

TEST_F(LibraryExportTest, AnUnreadableImageEndsTheExportLeavingWhatWasWritten) {
  settings.setFilenameTemplate(QStringLiteral("{counter}"));
  settings.setImageFormat(ImageFormat::jpeg);
  const CaptureEntry good = image(10);
  const CaptureEntry broken = image(11);
  const CaptureEntry after = image(12);
  ASSERT_TRUE(FileOps::writeAtomically(store.imageURL(broken.id), "not a picture"));
  const auto to = destination();
  const auto result = run({good, broken, after}, to);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), ImageEncoder::imageUnavailable().message());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(namesIn(to), std::vector<std::string>{"1.jpg"});
}

TEST_F(LibraryExportTest, AnImageLinkedOutOfTheHistoryIsNotExported) {
  settings.setFilenameTemplate(QStringLiteral("{counter}"));
  settings.setImageFormat(ImageFormat::png);
  const CaptureEntry good = image(10);
  const CaptureEntry linked = image(11);
  // A picture outside the history, planted as the item's own.
  const auto outside = std::filesystem::path(folder.filePath(QStringLiteral("outside.png")).toStdString());
  ASSERT_TRUE(FileOps::writeAtomically(outside, *FileOps::readFile(store.imageURL(good.id))));
  std::filesystem::remove(store.imageURL(linked.id));
  std::filesystem::create_symlink(outside, store.imageURL(linked.id));
  const auto to = destination();
  const auto result = run({good, linked}, to);
  EXPECT_FALSE(result);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(namesIn(to), std::vector<std::string>{"1.png"});
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

QByteArray pngIn(QColorSpace::NamedColorSpace space) {
  QImage image(9, 6, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 90));
  image.setColorSpace(QColorSpace(space));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(LibraryExportTest, SRGBConversionRewritesOnlyPicturesInAnotherColourSpace) {
  settings.setConvertToSRGB(true);
  settings.setFilenameTemplate(QStringLiteral("Shot"));
  struct Case {
    QColorSpace::NamedColorSpace stored;
    bool keepsBytes;
  };
  for (const Case& c : {Case{QColorSpace::SRgb, true}, Case{QColorSpace::DisplayP3, false}}) {
    SCOPED_TRACE(c.keepsBytes);
    const CaptureEntry shot = image(9, 6);
    const QByteArray stored = pngIn(c.stored);
    ASSERT_TRUE(FileOps::writeAtomically(store.imageURL(shot.id), stored.toStdString()));
    const auto written = run({shot}, destination(c.keepsBytes ? "Kept" : "Converted"));
    ASSERT_TRUE(written) << written.error().message().toStdString();
    const std::string bytes = FileOps::readFile(written->front()).value();
    EXPECT_EQ(bytes == stored.toStdString(), c.keepsBytes);
    const QImage exported = QImage::fromData(QByteArray::fromStdString(bytes));
    EXPECT_EQ(exported.size(), QSize(9, 6));
    EXPECT_TRUE(exported.colorSpace().isValid());
    EXPECT_EQ(exported.colorSpace(), QColorSpace(QColorSpace::SRgb));
  }
}

}  // namespace
}  // namespace pictavo
