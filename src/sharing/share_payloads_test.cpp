#include "sharing/sharing.h"

#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/recording_test_media.h"
#include "capture/store/store_test_support.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct PayloadFixture : ::testing::Test {
  CaptureStore store{testsupport::historyFolder()};
  AppSettings& settings = AppSettings::shared();

  std::optional<Sharing::PayloadResult> payloadOf(const ShareItem& item) {
    std::optional<Sharing::PayloadResult> made;
    Sharing::makePayload(item, store, settings, [&made](Sharing::PayloadResult result) { made = std::move(result); });
    processEventsUntil([&made] { return made.has_value(); }, std::chrono::seconds(60));
    return made;
  }
};

QImage filled(QSize size, double ratio) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::darkCyan);
  image.setDevicePixelRatio(ratio);
  return image;
}

// A file made on demand, as an export hands it over.
ShareItem exported(const std::filesystem::path& file) {
  return ShareItem{ShareItem::Exported{QStringLiteral("Clip"), std::nullopt, [file](auto done) { done(file); }}};
}

TEST_F(PayloadFixture, EachKindOfItemGivesItsTypeSizeDensityAndPoster) {
  const std::filesystem::path folder = AppPaths::caches() / "fixtures";
  ASSERT_TRUE(testsupport::makeMovie(folder / "clip.mp4", 64, 48, 10, 1));
  ASSERT_TRUE(testsupport::makeMovie(folder / "clip.mov", 64, 48, 10, 1));
  ASSERT_TRUE(testsupport::makeFFmpegGIF(folder / "clip.gif", 32, 24, 10, 1));
  struct Case {
    const char* name;
    ShareItem item;
    QString type;
    QSize size;
    std::optional<double> density;
    bool hasDuration;
    bool hasPoster;
  };
  const std::vector<Case> cases = {
      {"small picture at 2x", ShareItem{ShareItem::Image{filled(QSize(40, 30), 2), QStringLiteral("A")}},
       "image/png", QSize(40, 30), 2.0, false, false},
      {"picture wider than 2400 pixels", ShareItem{ShareItem::Image{filled(QSize(2600, 20), 1), QStringLiteral("B")}},
       "image/png", QSize(2600, 20), 1.0, false, true},
      {"document", ShareItem{ShareItem::Document{testsupport::documentWith(QSize(80, 60), QSizeF(40, 30))}},
       "image/png", QSize(80, 60), 2.0, false, false},
      {"MPEG-4 movie", exported(folder / "clip.mp4"), "video/mp4", QSize(64, 48), std::nullopt, true, true},
      {"QuickTime movie", exported(folder / "clip.mov"), "video/quicktime", QSize(64, 48), std::nullopt, true, true},
      {"GIF", exported(folder / "clip.gif"), "image/gif", QSize(32, 24), std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    const auto made = payloadOf(c.item);
    ASSERT_TRUE(made) << c.name;
    ASSERT_TRUE(made->has_value()) << c.name << ": " << Sharing::sentence(made->error()).toStdString();
    const ShareUpload::File& file = (*made)->file;
    EXPECT_EQ(file.type, c.type) << c.name;
    EXPECT_EQ(QSize(int(file.width.value_or(0)), int(file.height.value_or(0))), c.size) << c.name;
    EXPECT_EQ(file.density, c.density) << c.name;
    EXPECT_EQ(file.duration.has_value(), c.hasDuration) << c.name;
    EXPECT_EQ(file.poster.has_value(), c.hasPoster) << c.name;
    if (file.poster) { EXPECT_TRUE(file.poster->startsWith("\xFF\xD8\xFF")) << c.name; }
    EXPECT_TRUE(std::filesystem::is_regular_file(file.url)) << c.name;
  }
}

TEST_F(PayloadFixture, ACapturePictureLinkedOutOfTheHistoryIsNeverAPayload) {
  const std::filesystem::path outside = AppPaths::home() / "outside.png";
  ASSERT_TRUE(filled(QSize(20, 10), 1).save(QString::fromStdString(outside.string())));
  for (const bool compressed : {false, true}) {
    CompressionSettings::setCompressImages(settings, compressed);
    const CaptureDocument stored = testsupport::documentWith(QSize(40, 30), QSizeF(40, 30));
    ASSERT_TRUE(testsupport::writeNow(store, stored));
    std::filesystem::remove(store.imageURL(stored.id));
    std::filesystem::create_symlink(outside, store.imageURL(stored.id));
    const auto made = payloadOf(ShareItem{ShareItem::Capture{stored.id}});
    ASSERT_TRUE(made) << compressed;
    EXPECT_FALSE(made->has_value()) << compressed;
  }
  CompressionSettings::setCompressImages(settings, false);
}

// An unedited recording is shared as its own copy in the drag folder; when that copy cannot be made, the share
// fails with the reason instead of handing out the history's file.
TEST_F(PayloadFixture, ARecordingIsSharedAsACopyAndAFailedCopySaysWhy) {
  const std::filesystem::path movie = AppPaths::caches() / "fixtures" / "take.mp4";
  ASSERT_TRUE(testsupport::makeMovie(movie, 64, 48, 10, 1));
  RecordingLibrary::Recording recording;
  recording.fileURL = movie;
  recording.duration = 1;
  recording.pixelSize = QSizeF(64, 48);
  const auto entry = store.addRecording(recording, QStringLiteral("Take"), std::nullopt);
  ASSERT_TRUE(entry);
  const std::filesystem::path own = store.fileURL(entry->id);

  const auto shared = payloadOf(ShareItem{ShareItem::Capture{entry->id}});
  ASSERT_TRUE(shared && shared->has_value()) << (shared ? Sharing::sentence(shared->error()).toStdString() : "");
  EXPECT_NE((*shared)->file.url, own);
  EXPECT_EQ((*shared)->file.url.parent_path().parent_path().parent_path(), QuickDrag::directory());

  // The capture's drag folder is a file: no copy can be made there.
  const std::filesystem::path blocked =
      QuickDrag::directory() / entry->id.toString(QUuid::WithoutBraces).toUpper().toStdString();
  std::filesystem::remove_all(blocked);
  ASSERT_TRUE(FileOps::writeAtomically(blocked, std::string_view("not a folder")));
  const auto failed = payloadOf(ShareItem{ShareItem::Capture{entry->id}});
  std::filesystem::remove(blocked);
  ASSERT_TRUE(failed);
  ASSERT_FALSE(failed->has_value()) << "shared " << (*failed)->file.url;
  EXPECT_FALSE(Sharing::sentence(failed->error()).isEmpty());
  EXPECT_TRUE(std::filesystem::is_regular_file(own)) << "the history keeps its file";
  ASSERT_TRUE(store.delete_(entry->id));
}

TEST_F(PayloadFixture, PickerFilesComeInItemOrderOneForEachKind) {
  const CaptureDocument stored = testsupport::documentWith(QSize(40, 30), QSizeF(40, 30));
  ASSERT_TRUE(testsupport::writeNow(store, stored));
  const std::filesystem::path made = AppPaths::caches() / "fixtures" / "made.mp4";
  std::filesystem::create_directories(made.parent_path());
  QFile(QString::fromStdString(made.string())).open(QIODevice::WriteOnly);
  const std::vector<ShareItem> items = {
      ShareItem{ShareItem::Capture{stored.id}},
      ShareItem{ShareItem::Document{testsupport::documentWith(QSize(60, 20), QSizeF(60, 20))}},
      ShareItem{ShareItem::Image{filled(QSize(30, 30), 1), QStringLiteral("Picture")}},
      exported(made),
      ShareItem{ShareItem::Capture{QUuid::createUuid()}},  // not in the history
  };
  std::optional<std::vector<Sharing::FileResult>> files;
  Sharing::pickerFiles(items, store, settings, false, [&files](std::vector<Sharing::FileResult> r) { files = std::move(r); });
  ASSERT_TRUE(processEventsUntil([&files] { return files.has_value(); }));
  ASSERT_EQ(files->size(), items.size());
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    ASSERT_TRUE((*files)[i].has_value()) << i;
    EXPECT_TRUE(std::filesystem::is_regular_file(*(*files)[i])) << i;
  }
  EXPECT_EQ(QImage(QString::fromStdString((*files)[0]->string())).size(), QSize(40, 30));
  EXPECT_EQ(QImage(QString::fromStdString((*files)[1]->string())).size(), QSize(60, 20));
  EXPECT_EQ(QImage(QString::fromStdString((*files)[2]->string())).size(), QSize(30, 30));
  EXPECT_EQ(*(*files)[3], made);
  EXPECT_FALSE((*files)[4].has_value());
}

TEST_F(PayloadFixture, TheShareMenuOffersTheLinkFirstAndItsChoiceCopiesTheFile) {
  QWidget anchor;
  anchor.resize(100, 40);
  anchor.show();
  ASSERT_TRUE(processEventsUntil([&anchor] { return anchor.isVisible(); }));
  QStringList entries;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->objectName() != QLatin1String("share.picker") || !entries.isEmpty()) return;
    for (QAction* action : menu->actions())
      entries << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    for (QAction* action : menu->actions())
      if (action->objectName() == QLatin1String("share.picker.copyFile")) action->trigger();
    menu->close();
  });
  poll.start(20);
  std::optional<std::optional<QString>> closed;
  Sharing::showPicker({ShareItem{ShareItem::Image{filled(QSize(30, 30), 1), QStringLiteral("Picture")}}}, &anchor,
                      anchor.rect(), store, settings, [&closed](std::optional<QString> chosen) { closed = chosen; });
  ASSERT_TRUE(processEventsUntil([&closed] { return closed.has_value(); }));
  EXPECT_EQ(entries, (QStringList{"share.picker.copyLink", "-", "share.picker.open", "share.picker.reveal",
                                  "share.picker.copyFile"}));
  EXPECT_EQ(*closed, QStringLiteral("share.picker.copyFile"));
  const QList<QUrl> copied = QApplication::clipboard()->mimeData()->urls();
  ASSERT_EQ(copied.size(), 1);
  EXPECT_EQ(QImage(copied.front().toLocalFile()).size(), QSize(30, 30));
}

// The file is gone by the time "Copy File" is chosen: the copy is refused, and the user hears why.
TEST_F(PayloadFixture, ARefusedCopyOfOneFileSaysSo) {
  const std::filesystem::path made = AppPaths::caches() / "fixtures" / "gone.mp4";
  std::filesystem::create_directories(made.parent_path());
  QFile(QString::fromStdString(made.string())).open(QIODevice::WriteOnly);
  std::vector<CaptureNotice> notices;
  CaptureUI::Presenter presenter;
  presenter.showNotice = [&notices](const CaptureNotice& notice) { notices.push_back(notice); };
  CaptureUI::setPresenter(presenter);
  const auto restore = qScopeGuard([] { CaptureUI::setPresenter({}); });
  QWidget anchor;
  anchor.resize(100, 40);
  anchor.show();
  ASSERT_TRUE(processEventsUntil([&anchor] { return anchor.isVisible(); }));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->objectName() != QLatin1String("share.picker")) return;
    std::filesystem::remove(made);
    for (QAction* action : menu->actions())
      if (action->objectName() == QLatin1String("share.picker.copyFile")) action->trigger();
    menu->close();
  });
  poll.start(20);
  std::optional<std::optional<QString>> closed;
  Sharing::showPicker({exported(made)}, &anchor, anchor.rect(), store, settings,
                      [&closed](std::optional<QString> chosen) { closed = chosen; });
  ASSERT_TRUE(processEventsUntil([&closed] { return closed.has_value(); }));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_FALSE(notices.front().message.isEmpty());
}

TEST(SharePayloadRulesTest, APosterIsMadeOverOneAndAHalfMegabytesOrPast2400Pixels) {
  EXPECT_FALSE(Sharing::stillNeedsPoster(1'500'000, 2400, 2400));
  EXPECT_TRUE(Sharing::stillNeedsPoster(1'500'001, 10, 10));
  EXPECT_TRUE(Sharing::stillNeedsPoster(10, 2401, 10));
  EXPECT_TRUE(Sharing::stillNeedsPoster(10, 10, 2401));
  EXPECT_EQ(Sharing::stillType("\xFF\xD8\xFF"), "image/jpeg");
  EXPECT_EQ(Sharing::stillType("\x89PN"), "image/png");
}

}  // namespace
}  // namespace pictavo
