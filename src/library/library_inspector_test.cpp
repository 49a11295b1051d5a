#include "library/library_inspector.h"

#include "capture/store/store_test_support.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "library/library_page_actions.h"
#include "library/library_preview.h"
#include "mainui/test_input.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class LibraryInspectorTest : public ::testing::Test {
 protected:
  LibraryInspectorTest() {
    index = CaptureIndex::create(store, [] { return CaptureIndex::LoadResult{}; });
    model = std::make_unique<LibraryModel>(index, settings, [] { return std::set<QUuid>{}; });
    page = LibraryPageActions::create(store, settings, *model);
    page->hooks.present = [this](const PlatformError& e) { errors.push_back(e); };
    inspector.setController(page);
  }

  CaptureEntry saved(const QString& title) {
    auto written = testsupport::writeNow(store, testsupport::documentWith(QSize(40, 30), QSizeF(40, 30)));
    EXPECT_TRUE(written);
    EXPECT_TRUE(store.rename(written->id, title));
    return store.entry(written->id).value();
  }

  static CaptureEntry made(std::int64_t width, std::int64_t height) {
    CaptureEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = QStringLiteral("Made");
    entry.createdAt = entry.updatedAt = QDateTime::currentDateTimeUtc();
    entry.pixelWidth = width;
    entry.pixelHeight = height;
    return entry;
  }

  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  std::shared_ptr<CaptureIndex> index;
  std::unique_ptr<LibraryModel> model;
  std::shared_ptr<LibraryPageActions> page;
  std::vector<PlatformError> errors;
  LibraryInspector inspector;
};

TEST_F(LibraryInspectorTest, ExactlyOneFaceShowsAndOnlyTheSingleOneHasACapture) {
  using Face = LibraryInspector::Face;
  EXPECT_EQ(inspector.face(), Face::nothing);
  const CaptureEntry entry = made(10, 10);
  inspector.show(entry, store, false);
  EXPECT_EQ(inspector.face(), Face::single);
  EXPECT_EQ(inspector.currentID(), entry.id);
  inspector.showMultiple(3);
  EXPECT_EQ(inspector.face(), Face::multiple);
  EXPECT_FALSE(inspector.currentID());
  EXPECT_EQ(inspector.multipleTitle()->text(), "3 captures selected");
  EXPECT_EQ(inspector.multipleDelete()->title(), "Delete 3 Captures…");
  inspector.showNothing();
  EXPECT_EQ(inspector.face(), Face::nothing);
  EXPECT_FALSE(inspector.currentID());
}

TEST_F(LibraryInspectorTest, ThePreviewLoadsOncePerVersionAndNeverForHugeImagesOrRecordings) {
  CaptureEntry entry = made(1200, 800);
  inspector.show(entry, store, false);
  EXPECT_EQ(inspector.previewLoadsStarted(), 1);
  inspector.show(entry, store, false);
  EXPECT_EQ(inspector.previewLoadsStarted(), 1);
  entry.updatedAt = entry.updatedAt.addSecs(5);
  inspector.show(entry, store, false);
  EXPECT_EQ(inspector.previewLoadsStarted(), 2);

  inspector.show(made(8000, 5001), store, false);  // above 40,000,000 pixels
  EXPECT_EQ(inspector.previewLoadsStarted(), 2);
  inspector.show(made(8000, 5000), store, false);
  EXPECT_EQ(inspector.previewLoadsStarted(), 3);
  CaptureEntry movie = made(640, 480);
  movie.kind = CaptureKind::recording;
  inspector.show(movie, store, false);
  EXPECT_EQ(inspector.previewLoadsStarted(), 3);
}

// The stored thumbnail of a recording (no full preview) is decoded on the thumbnails' queue, then shown while the
// capture still is; once cached it shows at once.
TEST_F(LibraryInspectorTest, TheThumbnailIsDecodedOffTheInterfaceThreadThenShown) {
  CaptureEntry movie = saved(QStringLiteral("Take"));
  movie.kind = CaptureKind::recording;
  QImage thumbnail(24, 16, QImage::Format_RGB32);
  thumbnail.fill(Qt::darkGreen);
  ASSERT_TRUE(thumbnail.save(QString::fromStdString(store.thumbnailURL(movie.id).string()), "PNG"));
  inspector.show(movie, store, false);
  EXPECT_TRUE(inspector.preview()->image().isNull()) << "the thumbnail was decoded on the interface thread";
  ASSERT_TRUE(processEventsUntil([&] { return !inspector.preview()->image().isNull(); }));
  EXPECT_EQ(inspector.preview()->image().size(), QSize(24, 16));

  inspector.showNothing();
  inspector.show(movie, store, false);
  EXPECT_EQ(inspector.preview()->image().size(), QSize(24, 16)) << "a cached thumbnail shows at once";
}

// A new capture whose text the history is still reading says so, not that it has none.
TEST_F(LibraryInspectorTest, TextNotReadYetIsSaidToBeBeingRead) {
  CaptureStore unread{std::filesystem::path(folder.filePath(QStringLiteral("Unread")).toStdString()), false};
  struct Case {
    std::optional<std::int64_t> qrCount;
    CaptureStore* shownFrom;
    const char* says;
  };
  const Case cases[] = {
      {std::nullopt, &store, "Reading the text of this capture…"},
      {0, &store, "No text was found in this capture."},
      {std::nullopt, &unread, "No text was found in this capture."},
  };
  for (const Case& c : cases) {
    CaptureEntry image = made(1920, 1080);
    image.qrCount = c.qrCount;
    inspector.show(image, *c.shownFrom, false);
    EXPECT_EQ(inspector.textLabel()->text().toStdString(), c.says);
    EXPECT_FALSE(inspector.copyTextButton()->isEnabled());
  }
}

TEST_F(LibraryInspectorTest, FactsTextAndButtonsFollowTheKindOfCapture) {
  CaptureEntry image = made(1920, 1080);
  image.annotationCount = 3;
  image.frameCount = 1;
  image.qrCount = 0;  // its text was read
  inspector.show(image, store, true);
  auto rows = inspector.infoRows();
  ASSERT_GE(rows.size(), 3);
  EXPECT_EQ(rows[0], (QPair<QString, QString>("Size", "1920 × 1080 px")));
  EXPECT_EQ(rows[1], (QPair<QString, QString>("Type", "Area · Pinned")));  // no kind reads as an area
  EXPECT_TRUE(rows.contains(QPair<QString, QString>("Annotations", "3, still editable")));
  for (const auto& row : rows) EXPECT_NE(row.first, "Frames");
  EXPECT_EQ(inspector.textLabel()->text(), "No text was found in this capture.");
  EXPECT_FALSE(inspector.copyTextButton()->isEnabled());

  image.annotationCount.reset();
  image.recognizedText = QStringLiteral("  invoice 42 \n");
  inspector.show(image, store, false);
  EXPECT_TRUE(inspector.infoRows().contains(QPair<QString, QString>("Annotations", "None")));
  EXPECT_EQ(inspector.textLabel()->text(), "invoice 42");
  EXPECT_TRUE(inspector.copyTextButton()->isEnabled());

  CaptureEntry movie = made(640, 480);
  movie.kind = CaptureKind::recording;
  movie.duration = 3;
  inspector.show(movie, store, false);
  EXPECT_EQ(inspector.editButton()->title(), "Edit & Export…");
  EXPECT_EQ(inspector.copyButton()->title(), "Copy Video");
  EXPECT_EQ(inspector.pinButton()->title(), "Save…");
  EXPECT_EQ(inspector.caption()->text(), "Drag the preview to deliver the video");
  EXPECT_TRUE(inspector.textHeader()->isHidden());
  EXPECT_TRUE(inspector.actionRowTwo()->isHidden());
  inspector.show(image, store, false);
  EXPECT_EQ(inspector.editButton()->title(), "Continue Editing");
  EXPECT_EQ(inspector.pinButton()->title(), "Pin to Screen");
  EXPECT_FALSE(inspector.textHeader()->isHidden());
  EXPECT_FALSE(inspector.actionRowTwo()->isHidden());
}

// A capture's text can run to megabytes: the inspector shows its first lines, the last one cut with an ellipsis,
// and "Copy All" still copies all of it, as it was stored.
TEST_F(LibraryInspectorTest, AVeryLongTextShowsItsFirstLinesAndCopyAllCopiesAllOfIt) {
  CaptureEntry image = saved(QStringLiteral("Long log"));
  QString text = QStringLiteral("\n  ");
  for (int line = 0; text.size() < 2'000'000; ++line) text += QStringLiteral("line %1 of a long log\n").arg(line);
  ASSERT_TRUE(store.setRecognizedText(text, 0, image.id, [] { return true; }));
  image = store.entry(image.id).value();
  inspector.show(image, store, false);
  const Label* label = inspector.textLabel();
  EXPECT_TRUE(label->text().startsWith(QStringLiteral("line 0 of a long log\nline 1 of a long log\n")));
  EXPECT_LT(label->text().size(), 10'000);
  const QStringList lines = label->visibleLines(260);
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines.front(), QStringLiteral("line 0 of a long log"));
  EXPECT_TRUE(lines.back().startsWith(QStringLiteral("line 9 of a long log"))) << lines.back().toStdString();
  EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
  ASSERT_TRUE(inspector.copyTextButton()->isEnabled());
  inspector.copyTextButton()->click();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_TRUE(copied == text) << copied.size() << " characters copied of " << text.size();
}

TEST_F(LibraryInspectorTest, ANameTypedBeforeTheSelectionMovedRenamesTheCaptureItWasTypedFor) {
  const CaptureEntry first = saved("First");
  const CaptureEntry second = saved("Second");
  inspector.show(first, store, false);
  inspector.nameField()->setText("Receipt");
  Q_EMIT inspector.nameField()->textEdited("Receipt");
  // The selection moves on before the field reports that editing ended.
  inspector.show(second, store, false);
  Q_EMIT inspector.nameField()->editingFinished();
  EXPECT_EQ(store.entry(first.id)->title, "Receipt");
  EXPECT_EQ(store.entry(second.id)->title, "Second");
  EXPECT_EQ(inspector.nameField()->text(), "Second");
}

TEST_F(LibraryInspectorTest, BlankOrUnchangedNamesSaveNothingAndAFailedRenameShowsTheStoredTitle) {
  const CaptureEntry entry = saved("Kept");
  const auto rename = [&](const QString& text) {
    inspector.nameField()->setText(text);
    Q_EMIT inspector.nameField()->textEdited(text);
    Q_EMIT inspector.nameField()->editingFinished();
  };
  inspector.show(entry, store, false);
  rename("   ");
  EXPECT_EQ(inspector.nameField()->text(), "Kept");
  rename(" Kept ");
  EXPECT_EQ(store.entry(entry.id)->updatedAt, entry.updatedAt);

  // A damaged project cannot take the new name.
  ASSERT_TRUE(FileOps::writeAtomically(store.fileURL(entry.id, CaptureFiles::project), "damaged"));
  rename("New name");
  EXPECT_EQ(errors.size(), 0u);  // the store's error goes to the shared presenter, not the page
  EXPECT_EQ(store.entry(entry.id)->title, "Kept");
  EXPECT_EQ(inspector.nameField()->text(), "Kept");
  EXPECT_EQ(inspector.currentTitle(), "Kept");
}

class RecordingPreview : public LibraryPreview {
 public:
  std::unique_ptr<QMimeData> dragged;

 protected:
  void beginDrag(QMimeData* data) override { dragged.reset(data); }
};

TEST(LibraryPreviewTest, DragsBeyondFourPointsAndADoubleClickOpensWithoutDragging) {
  using namespace pictavo::testing;
  RecordingPreview preview;
  preview.resize(200, 160);
  preview.fileURL = QUrl::fromLocalFile("/tmp/shot.png");
  int opens = 0;
  preview.onOpen = [&] { ++opens; };
  sendMouse(&preview, QEvent::MouseButtonPress, {10, 10});
  sendMouse(&preview, QEvent::MouseMove, {14, 10});
  EXPECT_EQ(preview.dragged, nullptr);
  sendMouse(&preview, QEvent::MouseMove, {15, 10});
  ASSERT_NE(preview.dragged, nullptr);
  EXPECT_EQ(preview.dragged->urls(), QList<QUrl>{*preview.fileURL});
  sendMouse(&preview, QEvent::MouseButtonRelease, {15, 10});

  preview.dragged.reset();
  sendMouse(&preview, QEvent::MouseButtonPress, {10, 10});
  sendMouse(&preview, QEvent::MouseButtonRelease, {10, 10});
  sendMouse(&preview, QEvent::MouseButtonDblClick, {10, 10});
  sendMouse(&preview, QEvent::MouseMove, {40, 40});
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(preview.dragged, nullptr);
}

}  // namespace
}  // namespace pictavo
