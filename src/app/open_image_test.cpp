#include "app/open_image.h"

#include "app/shell_services.h"
#include "app/status_item_drop_target.h"
#include "capture/store/capture_store.h"
#include "capture/store/pasted_image.h"
#include "foundation/presentation/capture_ui.h"
#include "platform/testing/event_loop.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A private history, and what the user would see: toasts, error sentences and opened editors.
struct OpenFixture {
  QDir folder{QDir::home().filePath(QStringLiteral("pictures"))};
  CaptureStore store{std::filesystem::path(QDir::home().filePath(QStringLiteral("history")).toStdString())};
  QStringList toasts;
  QStringList errors;
  std::vector<QUuid> editors;

  OpenFixture() {
    QDir().mkpath(folder.path());
    ShellServices::shared().showToast = [this](const ToastMessage& toast) { toasts << toast.title; };
    ShellServices::shared().openEditor = [this](const QUuid& id) { editors.push_back(id); };
    CaptureUI::Presenter presenter;
    presenter.showNotice = [this](const CaptureNotice& notice) { errors << notice.message; };
    CaptureUI::setPresenter(presenter);
  }
  ~OpenFixture() {
    ShellServices::shared().showToast = nullptr;
    ShellServices::shared().openEditor = nullptr;
    CaptureUI::setPresenter({});
  }

  QUrl picture(const QString& name, QSize size = {4, 3}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return QUrl::fromLocalFile(path);
  }
  QUrl file(const QString& name, const QByteArray& bytes) {
    QFile out(folder.filePath(name));
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return QUrl::fromLocalFile(out.fileName());
  }
  std::vector<QString> titlesOf(const std::vector<CaptureDocument>& documents) {
    std::vector<QString> titles;
    for (const CaptureDocument& document : documents) titles.push_back(document.title);
    return titles;
  }
};

QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

std::optional<std::vector<CaptureDocument>> wait(std::optional<std::vector<CaptureDocument>>& result) {
  processEventsUntil([&] { return result.has_value(); });
  return result;
}

TEST(OpenImageTest, ThirteenPicturesOpenTwelveInOrderWithAToast) {
  OpenFixture f;
  QList<QUrl> urls;
  std::vector<QString> expected;
  for (int i = 1; i <= 13; ++i) {
    urls << f.picture(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
    if (i <= 12) expected.push_back(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')));
  }
  std::optional<std::vector<CaptureDocument>> opened;
  OpenImage::openPictureFiles(urls, f.store, true, [&](std::vector<CaptureDocument> documents) { opened = documents; });
  EXPECT_EQ(f.toasts, QStringList{QStringLiteral("Opened 12 of 13 pictures")});
  ASSERT_TRUE(wait(opened));
  EXPECT_EQ(f.titlesOf(*opened), expected);
  EXPECT_EQ(f.editors.size(), 12u);
  EXPECT_EQ(f.store.allEntries()->size(), 12u);
  EXPECT_EQ(opened->front().kind, CaptureKind::imported);
}

TEST(OpenImageTest, ABadPictureInTheMiddleLeavesTheOthers) {
  OpenFixture f;
  const QList<QUrl> urls{f.picture(QStringLiteral("first.png")), f.file(QStringLiteral("broken.png"), "not a png"),
                         f.picture(QStringLiteral("tiny.png"), {1, 1}), f.picture(QStringLiteral(".png"))};
  std::optional<std::vector<CaptureDocument>> opened;
  OpenImage::openPictureFiles(urls, f.store, false, [&](std::vector<CaptureDocument> documents) { opened = documents; });
  ASSERT_TRUE(wait(opened));
  EXPECT_EQ(f.titlesOf(*opened), (std::vector<QString>{"first", "Image"}));
  EXPECT_TRUE(f.editors.empty());
  ASSERT_EQ(f.errors.size(), 2);
  EXPECT_EQ(f.errors[0], QStringLiteral("“broken.png” couldn't be opened. It isn't a picture Pictavo can read, or "
                                        "it's larger than 100 megapixels."));
  EXPECT_TRUE(f.errors[1].startsWith(QStringLiteral("“tiny.png” couldn't be opened.")));
}

TEST(OpenImageTest, LinksSayWhetherAFileIsMissingOrUnreadable) {
  OpenFixture f;
  QDir(f.folder).mkdir(QStringLiteral("folder"));
  const QUrl text = f.file(QStringLiteral("notes.txt"), "hello");
  struct Case {
    QUrl url;
    QString error;
  } cases[] = {
      {QUrl::fromLocalFile(f.folder.filePath(QStringLiteral("a.png"))),
       QStringLiteral("“a.png” wasn't found. Check the file's path in the link.")},
      {QUrl::fromLocalFile(f.folder.filePath(QStringLiteral("folder"))),
       QStringLiteral("“folder” couldn't be opened. It isn't a picture Pictavo can read, or it's larger than 100 megapixels.")},
      {text, QStringLiteral("“notes.txt” couldn't be opened. It isn't a picture Pictavo can read, or it's larger than "
                            "100 megapixels.")},
  };
  for (const Case& c : cases) {
    f.errors.clear();
    std::optional<std::vector<CaptureDocument>> opened;
    OpenImage::openFile(c.url, f.store, true, [&](std::vector<CaptureDocument> documents) { opened = documents; });
    ASSERT_TRUE(opened) << c.url.toString().toStdString();
    EXPECT_TRUE(opened->empty());
    EXPECT_EQ(f.errors, QStringList{c.error});
  }
  // A symbolic link opens with its own name as the title.
  const QUrl target = f.picture(QStringLiteral("target.png"));
  const QString link = f.folder.filePath(QStringLiteral("shown name.png"));
  ASSERT_TRUE(QFile::link(target.toLocalFile(), link));
  std::optional<std::vector<CaptureDocument>> opened;
  OpenImage::openFile(QUrl::fromLocalFile(link), f.store, true, [&](std::vector<CaptureDocument> d) { opened = d; });
  ASSERT_TRUE(wait(opened));
  EXPECT_EQ(f.titlesOf(*opened), std::vector<QString>{"shown name"});
}

TEST(OpenImageTest, ClipboardFilesWinOverPictureData) {
  OpenFixture f;
  const QByteArray png = pngOf({5, 4});
  const QByteArray dotPng = pngOf({1, 1});

  // A text file's URL beside picture data: the URL wins, and it is no picture.
  QMimeData textAndImage;
  textAndImage.setUrls({f.file(QStringLiteral("a.txt"), "text")});
  textAndImage.setData(QStringLiteral("image/png"), png);
  std::optional<std::vector<CaptureDocument>> opened;
  OpenImage::openClipboard(&textAndImage, f.store, false, [&](std::vector<CaptureDocument> d) { opened = d; });
  ASSERT_TRUE(wait(opened));
  EXPECT_EQ(f.toasts, QStringList{QStringLiteral("No image on the clipboard")});

  // A file manager's copied files.
  QMimeData copied;
  copied.setData(QStringLiteral("x-special/gnome-copied-files"),
                 "copy\n" + f.picture(QStringLiteral("copied.png")).toEncoded());
  opened.reset();
  OpenImage::openClipboard(&copied, f.store, false, [&](std::vector<CaptureDocument> d) { opened = d; });
  ASSERT_TRUE(wait(opened));
  EXPECT_EQ(f.titlesOf(*opened), std::vector<QString>{"copied"});

  QMimeData data;
  data.setData(QStringLiteral("image/png"), png);
  opened.reset();
  OpenImage::openClipboard(&data, f.store, false, [&](std::vector<CaptureDocument> d) { opened = d; });
  ASSERT_TRUE(wait(opened));
  EXPECT_EQ(f.titlesOf(*opened), std::vector<QString>{"Clipboard Image"});
  EXPECT_EQ(opened->front().basePixelSize(), QSize(5, 4));

  QMimeData tiny;
  tiny.setData(QStringLiteral("image/png"), dotPng);
  opened.reset();
  OpenImage::openClipboard(&tiny, f.store, false, [&](std::vector<CaptureDocument> d) { opened = d; });
  ASSERT_TRUE(wait(opened));
  EXPECT_TRUE(opened->empty());
  const OpenImageError unreadable{OpenImageError::Kind::clipboardUnreadable, {}};
  EXPECT_EQ(f.errors, QStringList{unreadable.message()});
}

TEST(OpenImageTest, AnInProcessClipboardPictureComesLastAndKeepsTheSizeLimits) {
  OpenFixture f;
  QImage decoded(7, 7, QImage::Format_RGB32);
  decoded.fill(Qt::blue);
  // Encoded bytes beside Qt's own image type: the bytes are decoded on the queue, the image is not used.
  QMimeData both;
  both.setImageData(decoded);
  both.setData(QStringLiteral("image/png"), pngOf({5, 4}));
  std::optional<std::vector<CaptureDocument>> opened;
  OpenImage::openClipboard(&both, f.store, false, [&](std::vector<CaptureDocument> d) { opened = d; });
  ASSERT_TRUE(wait(opened));
  ASSERT_EQ(opened->size(), 1u);
  EXPECT_EQ(opened->front().basePixelSize(), QSize(5, 4));

  struct Row {
    QSize size;
    bool opens;
  };
  for (const Row& row : {Row{{7, 7}, true}, Row{{int(PastedImage::maxSide) + 1, 1}, false}}) {
    SCOPED_TRACE(row.size.width());
    QImage only(row.size, QImage::Format_RGB32);
    only.fill(Qt::blue);
    QMimeData image;
    image.setImageData(only);
    opened.reset();
    f.errors.clear();
    OpenImage::openClipboard(&image, f.store, false, [&](std::vector<CaptureDocument> d) { opened = d; });
    ASSERT_TRUE(wait(opened));
    EXPECT_EQ(opened->size(), row.opens ? 1u : 0u);
    EXPECT_EQ(f.errors.size(), row.opens ? 0 : 1);
  }
}

TEST(OpenImageTest, ThePanelOpensPicturesImportsProjectsAndIgnoresGuides) {
  OpenFixture f;
  QStringList imported;
  ShellServices::shared().importProject = [&](const QString& path) { imported << QFileInfo(path).fileName(); };
  OpenImage::openChosen({f.picture(QStringLiteral("one.png")), f.file(QStringLiteral("plan.orbeni"), "{}"),
                         f.file(QStringLiteral("steps.orbeniguide"), "{}"), f.picture(QStringLiteral("two.png"))},
                        f.store);
  processEventsUntil([&] { return f.editors.size() == 2; });
  EXPECT_EQ(f.editors.size(), 2u);
  EXPECT_EQ(imported, QStringList{QStringLiteral("plan.orbeni")});
  ShellServices::shared().importProject = nullptr;
}

TEST(StatusItemDropTargetTest, AcceptsPicturesProjectsAndGuidesOnly) {
  OpenFixture f;
  const QUrl picture = f.picture(QStringLiteral("shot.png"));
  const QUrl text = f.file(QStringLiteral("notes.txt"), "hello");
  const QUrl project = f.file(QStringLiteral("Plan.ORBENI"), "{}");
  const QUrl guide = f.file(QStringLiteral("steps.orbeniguide"), "{}");
  struct Case {
    QList<QUrl> offered;
    QList<QUrl> accepted;
  } cases[] = {
      {{text}, {}},
      {{text, picture}, {picture}},
      {{guide, project, picture}, {guide, project, picture}},
  };
  for (const Case& c : cases) {
    QMimeData data;
    data.setUrls(c.offered);
    EXPECT_EQ(StatusItemDropTarget::acceptedURLs(&data), c.accepted);
  }
  QMimeData words;
  words.setText(QStringLiteral("shot.png"));
  EXPECT_TRUE(StatusItemDropTarget::acceptedURLs(&words).isEmpty());
}

}  // namespace
}  // namespace pictavo
