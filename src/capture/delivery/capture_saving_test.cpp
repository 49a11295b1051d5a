#include "capture/delivery/capture_actions.h"

#include "capture/delivery/delivery_settings.h"
#include "capture/delivery/delivery_test_support.h"
#include "platform/testing/event_loop.h"

#include <QColorSpace>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

struct Saving : DeliveryFixture {
  const std::filesystem::path& folder = saveFolder;
  DeliveryRecorder recorder;

  Saving() {
    settings.setSaveAfterCapture(true);
    settings.setFilenameTemplate(QStringLiteral("Shot {counter}"));
    settings.setValue(DeliverySettings::fileCounterKey, std::int64_t(7));
  }
  ExportOptions options() const { return ExportOptions::fromSettings(settings); }
};

TEST_F(Saving, EachDeliveryTakesTheNextCounter) {
  CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), false, store, settings);
  document.id = QUuid::createUuid();
  CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), false, store, settings);
  EXPECT_EQ(filesIn(folder), (std::vector{folder / "Shot 7.png", folder / "Shot 8.png"}));
  EXPECT_EQ(DeliverySettings::fileCounter(settings), 9);
}

TEST_F(Saving, CountingASavePostsNoSettingsChange) {
  int posts = 0;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      AppSettings::didChangeNotification(), [&](const Notification&) { ++posts; });
  DeliverySettings::consumeFileCounter(settings, std::int64_t(7), QStringLiteral("Shot 7"));
  EXPECT_EQ(DeliverySettings::fileCounter(settings), 8);
  EXPECT_EQ(posts, 0);
}

TEST_F(Saving, ATakenNameGetsASpaceAndTwoAndTheOldFileStays) {
  std::filesystem::create_directories(folder);
  FileOps::writeAtomically(folder / "Shot 7.png", std::string_view("older"));
  CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), false, store, settings);
  EXPECT_EQ(filesIn(folder), (std::vector{folder / "Shot 7 2.png", folder / "Shot 7.png"}));
  EXPECT_EQ(*FileOps::readFile(folder / "Shot 7.png"), "older");
}

// Save after automatic saving is the file automatic saving wrote while the picture is the same: no copy beside
// it and no counter taken, with or without a counter in the name. A changed picture, or a file that was taken
// away, is saved anew.
TEST_F(Saving, SavingAnAutomaticallySavedPictureIsThatFile) {
  for (const QString& template_ : {QStringLiteral("Shot {counter}"), QStringLiteral("Shot")}) {
    SCOPED_TRACE(template_.toStdString());
    std::filesystem::remove_all(folder);
    settings.setFilenameTemplate(template_);
    settings.setValue(DeliverySettings::fileCounterKey, std::int64_t(7));
    document.id = QUuid::createUuid();
    document.annotations.clear();
    const bool counts = template_.contains(QStringLiteral("{counter}"));
    const std::filesystem::path first = folder / (counts ? "Shot 7.png" : "Shot.png");
    const std::filesystem::path second = folder / (counts ? "Shot 8.png" : "Shot 2.png");
    CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), false, store, settings);
    ASSERT_EQ(filesIn(folder), std::vector{first});
    const auto save = [&](const CaptureDocument& saved) {
      std::optional<CaptureActions::FileResult> result;
      CaptureActions::saveToFolder(saved, settings, [&](CaptureActions::FileResult r) { result = r; });
      EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
      return result.value_or(CaptureActions::FileResult(std::unexpected(PlatformError::userCancelled())));
    };

    const auto same = save(document);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, first);
    EXPECT_EQ(filesIn(folder), std::vector{first});
    EXPECT_EQ(DeliverySettings::fileCounter(settings), counts ? 8 : 7);

    CaptureDocument edited = document;
    edited.annotations = {AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::small,
                                         QPointF(4, 4), QPointF(30, 20))};
    const auto changed = save(edited);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, second);
    EXPECT_EQ(DeliverySettings::fileCounter(settings), counts ? 9 : 7);

    std::filesystem::remove(first);
    const auto gone = save(document);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(std::filesystem::exists(*gone));
    EXPECT_NE(*gone, second);
  }
}

// The save folder changed in Settings after automatic saving: Save writes into the new folder and names that file.
TEST_F(Saving, SavingAfterTheSaveFolderChangedWritesIntoTheNewFolder) {
  CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), false, store, settings);
  ASSERT_EQ(filesIn(folder), std::vector{folder / "Shot 7.png"});
  const std::filesystem::path moved = folder.parent_path() / "Elsewhere";
  const RemovedPaths removedMoved{{moved}};
  settings.setSaveFolder(moved);
  std::optional<CaptureActions::FileResult> result;
  CaptureActions::saveToFolder(document, settings, [&](CaptureActions::FileResult r) { result = r; });
  ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(*result);
  EXPECT_EQ(**result, moved / "Shot 8.png");
  EXPECT_EQ(filesIn(moved), std::vector{moved / "Shot 8.png"});
  EXPECT_EQ(DeliverySettings::fileCounter(settings), 9);
}

TEST_F(Saving, ASaveFolderThatIsAFileSaysWhereItCannotWrite) {
  std::filesystem::create_directories(folder.parent_path());
  FileOps::writeAtomically(folder, std::string_view("a file"));
  const auto written = CaptureActions::writeImageFile(document, options());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            QStringLiteral("Pictavo can't write to “%1”. Choose another folder in Settings.")
                .arg(QString::fromStdString(folder.string())));
}

// A PNG of the capture as it was taken is the capture's own PNG, byte for byte. A picture that changes on the way
// (edited, scaled to its point size, redrawn into sRGB) and another format are encoded anew.
TEST_F(Saving, AnUneditedPngFileIsTheCapturesOwnPng) {
  QImage wide = coordinateImage(40, 30);
  wide.setColorSpace(QColorSpace::DisplayP3);
  const CaptureDocument halved = documentWith(QSize(40, 30), QSizeF(20, 15));
  const CaptureDocument displayP3 = documentOver(pngBytes(wide), QSizeF(40, 30));
  CaptureDocument edited = document;
  edited.annotations = {AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::small,
                                       QPointF(4, 4), QPointF(30, 20))};
  const struct {
    const char* name;
    const CaptureDocument& document;
    ImageFormat format;
    bool fullResolution;
    bool sRGB;
    bool own;
    QSize pixels;
  } rows[] = {
      {"as taken", document, ImageFormat::png, true, false, true, {40, 30}},
      {"as taken, sRGB asked", document, ImageFormat::png, true, true, true, {40, 30}},
      {"2x at full resolution", halved, ImageFormat::png, true, false, true, {40, 30}},
      {"2x at its point size", halved, ImageFormat::png, false, false, false, {20, 15}},
      {"Display P3 kept", displayP3, ImageFormat::png, true, false, true, {40, 30}},
      {"Display P3 into sRGB", displayP3, ImageFormat::png, true, true, false, {40, 30}},
      {"edited", edited, ImageFormat::png, true, false, false, {40, 30}},
      {"JPEG", document, ImageFormat::jpeg, true, false, false, {40, 30}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExportOptions chosen = options();
    chosen.format = row.format;
    chosen.fullResolution = row.fullResolution;
    chosen.sRGB = row.sRGB;
    const auto written = CaptureActions::writeImageFile(row.document, chosen);
    ASSERT_TRUE(written);
    const auto bytes = FileOps::readFile(*written);
    ASSERT_TRUE(bytes);
    const QByteArray file(bytes->data(), qsizetype(bytes->size()));
    EXPECT_EQ(file == row.document.basePNG, row.own);
    const QImage shown = QImage::fromData(file);
    EXPECT_EQ(shown.size(), row.pixels);
    QImage taken = coordinateImage(40, 30);
    taken.setColorSpace(shown.colorSpace());
    if (row.own) {
      EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), taken);
    }
  }
}

TEST_F(Saving, TheAnswerToTheNameQuestionDecidesTheFile) {
  document.title = QStringLiteral("Quarterly");
  const struct {
    FileNameAnswer answer;
    ImageFormat format;
    std::vector<std::string> files;
    std::int64_t counter;
  } rows[] = {
      {FileNameAnswer::name(QStringLiteral("Report.PNG")), ImageFormat::png, {"Report.png"}, 7},
      {FileNameAnswer::name(QStringLiteral("Report.png")), ImageFormat::jpeg, {"Report.png.jpg"}, 7},
      {FileNameAnswer::name(QStringLiteral("{title}")), ImageFormat::png, {"Quarterly.png"}, 7},
      {FileNameAnswer::name(QStringLiteral("Shot {counter}")), ImageFormat::png, {"Shot 7.png"}, 8},
      {FileNameAnswer::name(QStringLiteral("../../escape")), ImageFormat::png, {"escape.png"}, 7},
      {FileNameAnswer::keep(), ImageFormat::png, {}, 7},
      {FileNameAnswer::discard(), ImageFormat::png, {}, 7},
  };
  for (const auto& row : rows) {
    std::filesystem::remove_all(folder);
    settings.setValue(DeliverySettings::fileCounterKey, std::int64_t(7));
    settings.setImageFormat(row.format);
    bool discarded = false;
    std::optional<CaptureActions::FileResult> result;
    CaptureActions::handleNameAnswer(row.answer, [&] { discarded = true; }, options(), document, 7, settings,
                                     [&](CaptureActions::FileResult r) { result = r; });
    std::vector<std::string> names;
    for (const auto& file : filesIn(folder)) names.push_back(file.filename().string());
    EXPECT_EQ(names, row.files) << row.answer.text.toStdString();
    EXPECT_EQ(DeliverySettings::fileCounter(settings), row.counter) << row.answer.text.toStdString();
    EXPECT_EQ(discarded, row.answer.kind == FileNameAnswer::Kind::discard);
    EXPECT_EQ(result.has_value(), row.answer.kind == FileNameAnswer::Kind::name);
  }
}

TEST_F(Saving, TheSaveActionAsksWithoutDiscard) {
  settings.setValue(DeliverySettings::askForFileNameKey, true);
  std::optional<bool> discardable;
  DeliveryHooks::AnswerFileName answer;
  DeliveryHooks::shared().askFileName = [&](const QString&, const std::filesystem::path& where, bool canDiscard,
                                            DeliveryHooks::AnswerFileName reply) {
    EXPECT_EQ(where, folder);
    discardable = canDiscard;
    answer = std::move(reply);
  };
  std::optional<CaptureActions::FileResult> saved;
  CaptureActions::saveToFolder(document, settings, [&](CaptureActions::FileResult r) { saved = r; });
  EXPECT_EQ(discardable, false);
  answer(FileNameAnswer::name(QStringLiteral("Kept")));
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ(**saved, folder / "Kept.png");
}

TEST_F(Saving, TheEditorsDragFileLandsInThePrivateDragFolder) {
  const auto write = CaptureActions::dragFileWriter(document, settings);
  const auto file = write();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename(), "Shot.png") << "no counter in drag files";
  EXPECT_EQ(file->parent_path().parent_path().filename(),
            document.id.toString(QUuid::WithoutBraces).toUpper().toStdString());
  EXPECT_EQ(file->parent_path().parent_path().parent_path(), AppPaths::caches() / "Orbeni-Drag");
}

}  // namespace
}  // namespace pictavo
