#include "app/image_services.h"

#include "app/shell_services.h"
#include "app/single_instance.h"
#include "capture/store/capture_error.h"
#include "foundation/clipboard/clipboard_request.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/source_path.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <thread>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

const QString refusal = QStringLiteral("Choose up to 12 image files and try again.");

// The provider with every outlet recorded; recognition answers by the picture's width.
struct ServiceFixture {
  QDir folder{QDir::home().filePath(QStringLiteral("selected"))};
  ImageServices services;
  std::vector<QList<QUrl>> annotated;
  QStringList pinned;
  QStringList written;
  QStringList copied;
  QStringList errors;
  QStringList toasts;
  std::map<int, QString> textByWidth;

  ServiceFixture() {
    QDir().mkpath(folder.path());
    services.annotate = [this](const QList<QUrl>& files) { annotated.push_back(files); };
    services.pin = [this](const CaptureDocument& document) { pinned << document.title; };
    services.recognize = [this](const QImage& image) -> std::expected<QString, QString> {
      if (image.width() == 13) return std::unexpected(QStringLiteral("recogniser failed"));
      return textByWidth[image.width()];
    };
    services.writeText = [this](const QString& text) { written << text; };
    services.copied = [this](const QString& text) { copied << text; };
    services.showError = [this](const QString& message) { errors << message; };
    ShellServices::shared().showToast = [this](const ToastMessage& toast) { toasts << toast.title; };
    ClipboardRequest::setChangeCountSource([] { return std::int64_t{0}; });
  }
  ~ServiceFixture() {
    ShellServices::shared().showToast = nullptr;
    ClipboardRequest::setChangeCountSource({});
  }
  QUrl picture(const QString& name, int width = 4) {
    QImage image(width, 3, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = folder.filePath(name);
    image.save(path, "PNG");
    return QUrl::fromLocalFile(path);
  }
  QList<QUrl> pictures(int count) {
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) urls << picture(QStringLiteral("p%1.png").arg(i));
    return urls;
  }
  void waitForWork() { processEventsUntil([] { return false; }, std::chrono::milliseconds(400)); }
};

TEST(ImageServicesTest, OnlyTheThreeModesAndOneToTwelvePictureFilesPass) {
  ServiceFixture f;
  QFile text(f.folder.filePath(QStringLiteral("notes.txt")));
  text.open(QIODevice::WriteOnly);
  text.write("words");
  text.close();
  QDir(f.folder).mkdir(QStringLiteral("folder.png"));
  const QString unavailable = CaptureError::imageUnavailable().message();
  struct Case {
    const char* name;
    QList<QUrl> files;
    QString mode;
    std::optional<QString> answer;
  } cases[] = {
      {"thirteen pictures", f.pictures(13), QStringLiteral("annotate"), refusal},
      {"none", {}, QStringLiteral("annotate"), refusal},
      {"a picture and a text file", {f.picture(QStringLiteral("a.png")), QUrl::fromLocalFile(text.fileName())},
       QStringLiteral("pin"), refusal},
      {"a folder named like a picture", {QUrl::fromLocalFile(f.folder.filePath(QStringLiteral("folder.png")))},
       QStringLiteral("pin"), refusal},
      {"a link that is no file", {QUrl(QStringLiteral("https://example.com/a.png"))}, QStringLiteral("pin"), refusal},
      {"another word", f.pictures(1), QStringLiteral("delete"), unavailable},
      {"no word", f.pictures(1), QString(), unavailable},
      {"the word in another case", f.pictures(1), QStringLiteral("Annotate"), unavailable},
      {"twelve to annotate", f.pictures(12), QStringLiteral("annotate"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(f.services.handle(c.files, c.mode), c.answer) << c.name;
  ASSERT_EQ(f.annotated.size(), 1u);
  EXPECT_EQ(f.annotated[0].size(), 12);
  f.waitForWork();
  EXPECT_TRUE(f.pinned.isEmpty());
}

TEST(ImageServicesTest, CopyTextJoinsTheTextsWithABlankLine) {
  ServiceFixture f;
  f.textByWidth = {{4, QStringLiteral("first line\nsecond line")}, {5, QStringLiteral("  \n")}, {6, QStringLiteral("last")}};
  const QList<QUrl> files{f.picture(QStringLiteral("a.png"), 4), f.picture(QStringLiteral("b.png"), 5),
                          f.picture(QStringLiteral("c.png"), 6)};
  EXPECT_EQ(f.services.handle(files, QStringLiteral("copyText")), std::nullopt);
  processEventsUntil([&] { return !f.copied.isEmpty(); });
  EXPECT_EQ(f.written, QStringList{QStringLiteral("first line\nsecond line\n\nlast")});
  EXPECT_EQ(f.copied, f.written);
  EXPECT_EQ(ImageServices::sizeSummary(f.copied.value(0)), QStringLiteral("3 lines"));
  EXPECT_EQ(ImageServices::sizeSummary(QStringLiteral("last")), QStringLiteral("4 characters"));
}

TEST(ImageServicesTest, TheSummaryCountsCharactersAsAReaderDoes) {
  const struct {
    QString text;
    const char* summary;
  } cases[] = {
      {QStringLiteral("\u00e9"), "1 characters"},        // é composed
      {QStringLiteral("e\u0301"), "1 characters"},       // é as e and a combining accent
      {QStringLiteral("\U0001F44D\U0001F3FD"), "1 characters"},  // thumbs up with a skin tone
      {QStringLiteral("ab"), "2 characters"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageServices::sizeSummary(c.text), QString::fromUtf8(c.summary)) << c.summary;
}

TEST(ImageServicesTest, NoTextFailuresAndANewerClipboardAreRespected) {
  ServiceFixture f;
  f.services.handle({f.picture(QStringLiteral("empty.png"), 7)}, QStringLiteral("copyText"));
  processEventsUntil([&] { return !f.toasts.isEmpty(); });
  EXPECT_EQ(f.toasts, QStringList{QStringLiteral("No text recognized")});

  f.services.handle({f.picture(QStringLiteral("bad.png"), 13)}, QStringLiteral("copyText"));
  processEventsUntil([&] { return !f.errors.isEmpty(); });
  EXPECT_EQ(f.errors, QStringList{QStringLiteral("recogniser failed")});

  // Something else is copied while the text is being read: the newer clipboard stays, silently.
  f.textByWidth[8] = QStringLiteral("late");
  std::int64_t changes = 0;
  ClipboardRequest::setChangeCountSource([&] { return changes; });
  f.services.handle({f.picture(QStringLiteral("late.png"), 8)}, QStringLiteral("copyText"));
  changes = 1;
  f.waitForWork();
  EXPECT_TRUE(f.written.isEmpty());
  EXPECT_TRUE(f.copied.isEmpty());
  EXPECT_EQ(f.toasts.size(), 1);
}

TEST(ImageServicesTest, PinPinsEveryPictureInOrderAndStopsAtAnUnreadableOne) {
  ServiceFixture f;
  f.services.handle({f.picture(QStringLiteral("one.png")), f.picture(QStringLiteral("two.png")),
                     f.picture(QStringLiteral("three.png"))},
                    QStringLiteral("pin"));
  processEventsUntil([&] { return f.pinned.size() == 3; });
  EXPECT_EQ(f.pinned, (QStringList{"one", "two", "three"}));

  QFile broken(f.folder.filePath(QStringLiteral("broken.png")));
  broken.open(QIODevice::WriteOnly);
  broken.write("no picture");
  broken.close();
  f.services.handle({QUrl::fromLocalFile(broken.fileName()), f.picture(QStringLiteral("four.png"))}, QStringLiteral("pin"));
  processEventsUntil([&] { return !f.errors.isEmpty(); });
  EXPECT_TRUE(f.errors.value(0).startsWith(QStringLiteral("“broken.png” couldn't be opened.")));
  EXPECT_EQ(f.pinned.size(), 3);
}

TEST(ImageServicesTest, TheEntriesHandTheirModeToTheRunningApplication) {
  const auto request = ImageServices::requestFromArguments({"--service", "pin", "/a.png", "b.png"});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->mode, QStringLiteral("pin"));
  EXPECT_EQ(request->arguments, (QStringList{"/a.png", "b.png"}));
  EXPECT_FALSE(ImageServices::requestFromArguments({"/a.png"}));

  std::unique_ptr<SingleInstance> running = SingleInstance::acquire();
  ASSERT_TRUE(running);
  ASSERT_TRUE(running->listen());
  QString mode;
  QList<QUrl> files;
  QObject::connect(running.get(), &SingleInstance::serviceRequested, [&](const QString& m, const QList<QUrl>& u) {
    mode = m;
    files = u;
  });
  const QList<QUrl> sent{QUrl::fromLocalFile(QStringLiteral("/pictures/a b.png"))};
  bool handed = false;
  std::thread later([&] { handed = SingleInstance::handOver(sent, QStringLiteral("copyText")); });
  processEventsUntil([&] { return !mode.isEmpty(); });
  later.join();
  EXPECT_TRUE(handed);
  EXPECT_EQ(mode, QStringLiteral("copyText"));
  EXPECT_EQ(files, sent);
}

TEST(ImageServicesTest, TheOpenWithEntriesValidate) {
  const QDir resources(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "resources").string()));
  for (const char* name : {"pictavo-annotate.desktop", "pictavo-pin.desktop", "pictavo-copy-text.desktop"}) {
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {resources.filePath(QString::fromUtf8(name))});
    ASSERT_TRUE(validator.waitForFinished(60'000));
    EXPECT_EQ(validator.exitCode(), 0) << name;
    EXPECT_TRUE(validator.readAll().trimmed().isEmpty()) << name;
    QFile entry(resources.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nNoDisplay=true\n"))) << name;
    EXPECT_TRUE(text.contains(QStringLiteral(" %F\n"))) << name;
  }
}

}  // namespace
}  // namespace pictavo
