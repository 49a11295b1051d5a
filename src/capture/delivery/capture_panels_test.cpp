#include "capture/delivery/capture_actions.h"

#include "capture/delivery/delivery_settings.h"
#include "capture/delivery/image_save_panel.h"
#include "capture/delivery/delivery_test_support.h"
#include "capture/store/recording_actions.h"
#include "foundation/image/image_encoder.h"
#include "imagelib/bridge/webp_encoder.h"
#include "platform/testing/captured_standard_error.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_session_bus.h"
#include "platform/testing/qt_session_bus.h"
#include "platform/testing/stand_in_file_manager.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <fstream>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pictavo {
namespace {

using namespace testsupport;

struct Panels : DeliveryFixture {
  // The "Show in Folder" tests point the session bus and the path at their own stand-ins.
  KeptEnvironment keptEnvironment{"PATH", "DBUS_SESSION_BUS_ADDRESS"};
  RemovedPaths standIns{{AppPaths::home() / "bin", AppPaths::home() / "opened"}};
  decltype(RecordingPresenter::chooseDestination) keptChooseDestination = RecordingPresenter::shared().chooseDestination;
  DeliveryRecorder recorder;
  std::vector<QString> proposed;
  std::optional<std::filesystem::path> chosen;
  std::vector<QUuid> opened;

  ImageFormat filter = ImageFormat::png;
  std::vector<ImageFormat> offered;

  Panels() {
    RecordingPresenter::shared().chooseDestination = [this](const QString& name, const QString&,
                                                            const std::optional<std::filesystem::path>&) {
      proposed.push_back(name);
      return chosen;
    };
    DeliveryHooks::shared().chooseImageFile = [this](const QString& name, const std::vector<ImageFormat>& formats,
                                                     const std::optional<std::filesystem::path>&)
        -> std::optional<ChosenImageFile> {
      proposed.push_back(name);
      offered = formats;
      if (!chosen) return std::nullopt;
      return ChosenImageFile{*chosen, filter};
    };
    DeliveryHooks::shared().openEditor = [this](const CaptureDocument& opened_) { opened.push_back(opened_.id); };
    settings.setFilenameTemplate(QStringLiteral("Shot {counter}"));
    settings.setValue(DeliverySettings::fileCounterKey, std::int64_t(7));
  }
  ~Panels() override { RecordingPresenter::shared().chooseDestination = keptChooseDestination; }
};

TEST_F(Panels, SaveAsAdvancesTheCounterOnlyWhenTheChosenNameKeepsIt) {
  const struct {
    std::optional<std::string> chosen;
    std::int64_t counter;
  } rows[] = {{std::nullopt, 7}, {"Elsewhere.png", 7}, {"Shot 7.png", 8}};
  for (const auto& row : rows) {
    settings.setValue(DeliverySettings::fileCounterKey, std::int64_t(7));
    if (row.chosen) chosen = AppPaths::home() / *row.chosen;
    else chosen.reset();
    CaptureActions::saveAs(document, settings);
    EXPECT_EQ(proposed.back(), QStringLiteral("Shot 7.png"));
    EXPECT_EQ(DeliverySettings::fileCounter(settings), row.counter);
    if (row.chosen) { EXPECT_TRUE(std::filesystem::exists(*chosen)) << *row.chosen; }
  }
}

// The size another program's decoder reads from its PNM output; an empty size when it cannot read the file.
QSize decodedSize(const QString& tool, const QStringList& arguments) {
  QProcess decoder;
  decoder.start(tool, arguments);
  if (!decoder.waitForFinished(60'000) || decoder.exitCode() != 0) return {};
  const QList<QByteArray> fields = decoder.readAllStandardOutput().left(64).simplified().split(' ');
  return fields.size() >= 3 ? QSize(fields[1].toInt(), fields[2].toInt()) : QSize();
}

// Export Image… offers every format, the setting's first, and writes what the name says, or else its filter.
TEST_F(Panels, SaveAsWritesTheFormatItsNameOrFilterSaysForAnotherDecoder) {
  ImageEncoder::setWebPEncoder(WebPEncoder::encodeForExport);
  CompressionSettings::setCompressImages(settings, false);
  settings.setImageFormat(ImageFormat::webp);
  const QString heicOut = QString::fromStdString((AppPaths::home() / "decoded.png").string());
  struct Row {
    const char* name;
    ImageFormat filter;
    const char* written;
    QString tool;
    QStringList arguments;
  };
  const auto at = [](const char* name) { return QString::fromStdString((AppPaths::home() / name).string()); };
  const Row rows[] = {
      {"Shot.jpg", ImageFormat::png, "Shot.jpg", "djpeg", {"-pnm", at("Shot.jpg")}},
      {"Shot.webp", ImageFormat::png, "Shot.webp", "dwebp", {at("Shot.webp"), "-ppm", "-o", "-"}},
      {"Shot.heic", ImageFormat::png, "Shot.heic", "heif-convert", {at("Shot.heic"), heicOut}},
      {"Plain", ImageFormat::jpeg, "Plain.jpg", "djpeg", {"-pnm", at("Plain.jpg")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    chosen = AppPaths::home() / row.name;
    filter = row.filter;
    CaptureActions::saveAs(document, settings);
    EXPECT_EQ(offered, (std::vector{ImageFormat::webp, ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic}));
    const auto written = AppPaths::home() / row.written;
    ASSERT_TRUE(processEventsUntil([&] { return std::filesystem::exists(written); })) << row.written;
    if (row.tool == QLatin1String("heif-convert")) {
      QProcess decoder;
      decoder.start(row.tool, row.arguments);
      ASSERT_TRUE(decoder.waitForFinished(60'000));
      EXPECT_EQ(decoder.exitCode(), 0) << decoder.readAll().toStdString();
      EXPECT_EQ(QImage(heicOut).size(), QSize(40, 30));
    } else {
      EXPECT_EQ(decodedSize(row.tool, row.arguments), QSize(40, 30));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(AppPaths::home() / "Plain")) << "the name took the filter's extension";
  ImageEncoder::setWebPEncoder({});
}

// An automatic save just wrote "Shot.webp": the panel proposes the next free name, never that file.
TEST_F(Panels, SaveAsProposesANameNoFileHasYet) {
  settings.setImageFormat(ImageFormat::webp);
  settings.setFilenameTemplate(QStringLiteral("Shot"));
  std::filesystem::create_directories(settings.saveFolder());
  ASSERT_TRUE(FileOps::writeAtomically(settings.saveFolder() / "Shot.webp", std::string_view("saved")));
  chosen.reset();
  CaptureActions::saveAs(document, settings);
  EXPECT_EQ(proposed.back(), QStringLiteral("Shot 2.webp"));
  ASSERT_TRUE(FileOps::writeAtomically(settings.saveFolder() / "Shot 2.webp", std::string_view("saved")));
  CaptureActions::saveAs(document, settings);
  EXPECT_EQ(proposed.back(), QStringLiteral("Shot 3.webp"));
}

// With no save folder on disk, the Save As dialog opens among the user's pictures or at home, never in the
// folder the application was started from.
TEST_F(Panels, SaveAsWithoutASaveFolderOpensAmongThePicturesOrAtHome) {
  QString opened;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      opened = dialog->directory().absolutePath();
      dialog->reject();
    }
  });
  watch.start(20);
  const auto chosen = ImageSavePanel::ask(QStringLiteral("Screenshot.png"), {ImageFormat::png}, std::nullopt);
  watch.stop();
  EXPECT_FALSE(chosen);
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  EXPECT_TRUE(opened == QDir(QDir::homePath()).absolutePath() ||
              (QDir(pictures).exists() && opened == QDir(pictures).absolutePath()))
      << opened.toStdString() << ", started from " << QDir::currentPath().toStdString();
}

TEST_F(Panels, TheProjectExportProposesTheTitleAndItsOwnExtension) {
  document.title = QStringLiteral("Budget / Q3");
  chosen = AppPaths::home() / "Budget.orbeni";
  CaptureActions::exportProject(document);
  EXPECT_EQ(proposed, std::vector<QString>{QStringLiteral("Budget - Q3.orbeni")});
  ASSERT_TRUE(std::filesystem::exists(*chosen));
  EXPECT_EQ(CaptureDocument::read(*chosen)->id, document.id);
}

// The import's answer, once it has come; the file is read off the interface thread, so never at once.
std::optional<CaptureDocument> imported(const std::filesystem::path& file, CaptureStore& store) {
  std::optional<std::optional<CaptureDocument>> answer;
  CaptureActions::importProject(file, store, [&](std::optional<CaptureDocument> document) { answer = std::move(document); });
  EXPECT_FALSE(answer) << "the project was read on the interface thread";
  EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  return answer.value_or(std::nullopt);
}

TEST_F(Panels, ImportingTwiceMakesTwoEntriesAndAMissingKindBecomesImported) {
  const auto file = AppPaths::home() / "in.orbeni";
  document.kind.reset();
  ASSERT_TRUE(document.write(file));
  const auto first = imported(file, store);
  const auto second = imported(file, store);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  EXPECT_EQ(first->kind, CaptureKind::imported);
  EXPECT_EQ(opened, (std::vector<QUuid>{first->id, second->id}));
  EXPECT_TRUE(store.entry(first->id) && store.entry(second->id));

  document.kind = CaptureKind::window;
  ASSERT_TRUE(document.write(file));
  EXPECT_EQ(imported(file, store)->kind, CaptureKind::window);
  EXPECT_EQ(imported(AppPaths::home() / "missing.orbeni", store), std::nullopt);
}

// Any file can be opened with the application; one that is not a project at all is said to be neither a picture
// nor a project, not to hold bad data.
TEST_F(Panels, AFileThatIsNoProjectAtAllIsSaidToBeNone) {
  const auto file = AppPaths::home() / "passwd";
  std::ofstream(file) << "root:x:0:0:root:/root:/bin/bash\n";
  EXPECT_EQ(imported(file, store), std::nullopt);
  EXPECT_EQ(recorder.shown, (std::vector<std::string>{
                       "error “passwd” couldn’t be opened because it isn’t a picture or a Pictavo project."}));
}

TEST_F(Panels, AnImportOpensOnceFiledAndACaptureSavedMeanwhileNeverWaitsForItsHistoryCopy) {
  const auto file = AppPaths::home() / "in.orbeni";
  ASSERT_TRUE(document.write(file));
  // The import's history copy is held at its first step until the capture's save has come back; should the two
  // share one queue, it gives up after a while, so the test fails instead of hanging.
  std::mutex lock;
  std::condition_variable changed;
  bool captureSaved = false;
  std::atomic<bool> held = false;
  CaptureStore::setCrashPointForTesting([&](std::string_view step) {
    if (step != "staging.created" || held.exchange(true)) return;
    std::unique_lock guard(lock);
    changed.wait_for(guard, std::chrono::seconds(20), [&] { return captureSaved; });
  });
  std::optional<std::optional<CaptureDocument>> answer;
  CaptureActions::importProject(file, store, [&](std::optional<CaptureDocument> imported) { answer = std::move(imported); });

  // Held before the capture starts, so the step held is the import's.
  ASSERT_TRUE(processEventsUntil([&] { return held.load(); }));
  EXPECT_TRUE(opened.empty()) << "the editor opened a project not yet filed";

  const CaptureDocument capture = documentWith(QSize(50, 20), QSizeF(50, 20));
  std::optional<std::expected<void, StoreError>> saved;
  store.save(capture, [&](std::expected<void, StoreError> result) {
    saved = result;
    std::lock_guard guard(lock);
    captureSaved = true;
    changed.notify_all();
  });
  ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
  EXPECT_TRUE(*saved);
  EXPECT_FALSE(answer) << "the capture's save waited for the import";
  EXPECT_TRUE(opened.empty());

  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(*answer);
  EXPECT_EQ(opened, std::vector<QUuid>{(*answer)->id});
  EXPECT_TRUE(store.entry((*answer)->id)) << "opened only once filed";
  CaptureStore::setCrashPointForTesting({});
}

TEST_F(Panels, OpeningAnEntryTwiceWhileItLoadsOpensOneEditor) {
  ASSERT_TRUE(writeNow(store, document));
  CaptureActions::openEditor(document.id, store);
  CaptureActions::openEditor(document.id, store);
  ASSERT_TRUE(processEventsUntil([&] { return !opened.empty(); }));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(opened, std::vector<QUuid>{document.id});

  DeliveryHooks::shared().showEditor = [](const QUuid&) { return true; };
  CaptureActions::openEditor(document.id, store);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(opened.size(), 1u) << "an open editor is brought forward, nothing loads";
}

TEST_F(Panels, TheDeleteQuestionNamesWhatGoes) {
  ASSERT_TRUE(writeNow(store, document));
  std::vector<QString> titles;
  auto refuse = [&](const QString& title, const QString&) { titles.push_back(title); return false; };
  EXPECT_FALSE(CaptureActions::confirmDelete(document.id, store, refuse));
  EXPECT_TRUE(store.entry(document.id));
  std::filesystem::remove(store.fileURL(document.id, "metadata.json"));
  EXPECT_FALSE(CaptureActions::confirmDelete(document.id, store, refuse));
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Delete this screenshot?"), QStringLiteral("Delete this screenshot?")}));
  EXPECT_TRUE(CaptureActions::confirmDelete(document.id, store, [](const QString&, const QString&) { return true; }));
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(document.id)));
}

TEST_F(Panels, TheSummaryAlwaysStartsWithTheDuration) {
  CaptureEntry entry;
  entry.pixelWidth = 1920;
  entry.pixelHeight = 1080;
  EXPECT_EQ(CaptureActions::summaryText(entry, false), QStringLiteral("00:00"));
  entry.byteCount = 2000;
  entry.duration = 65;
  EXPECT_EQ(CaptureActions::summaryText(entry, true), QStringLiteral("01:05 · 1920 × 1080 · 2 KB"));
}

// "Show in Folder" on a desktop without a file manager service: a stand-in `xdg-open` on the path, which says
// where it was asked to go and chatters as a browser does, and the test's own error output to read.
struct FolderOpener {
  const QString folder = QDir::home().filePath(QStringLiteral("bin"));
  const QString asked = QDir::home().filePath(QStringLiteral("opened"));

  FolderOpener() {
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/xdg-open"));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'a browser starts' >&2\necho 'and says more'\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" " +
                 asked.toLocal8Bit() + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", folder.toLocal8Bit() + ":" + qgetenv("PATH"));
  }
  QString askedFor() const {
    QFile file(asked);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
  }
};

TEST_F(Panels, ShowInFolderWithoutAFileManagerOpensTheFolderQuietly) {
  testing::PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  FolderOpener opener;
  testing::CapturedStandardError ownErrors;
  const std::filesystem::path file = std::filesystem::path(QDir::homePath().toStdString()) / "Shots" / "Shot 7.png";
  std::filesystem::create_directories(file.parent_path());
  CaptureActions::revealFile(file);
  ASSERT_TRUE(processEventsUntil([&] { return !opener.askedFor().isEmpty(); }));
  EXPECT_EQ(opener.askedFor(), QString::fromStdString(file.parent_path().string()));
  EXPECT_EQ(ownErrors.text().find("browser"), std::string::npos) << "the opener's chatter reached the log";
}

// The opener fails: no program to show a folder with (xdg-open's status 3), the folder gone, or an opener that
// ran and failed. The user is told which, under a title that says what did not happen.
TEST_F(Panels, ShowInFolderWithoutAFileManagerSaysWhyNothingShowed) {
  testing::PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  const QString bin = QDir::home().filePath(QStringLiteral("bin"));
  QDir().mkpath(bin);
  const QByteArray path = qgetenv("PATH");
  const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
  qputenv("PATH", bin.toLocal8Bit() + ":" + path);
  const std::filesystem::path home = QDir::homePath().toStdString();
  std::filesystem::create_directories(home / "Shots");
  const struct {
    const char* what;
    int status;
    std::filesystem::path folder;
    QString says;
  } rows[] = {
      {"nothing to show a folder with", 3, home / "Shots", QStringLiteral("No file manager is installed")},
      {"the folder is gone", 0, home / "Gone", QStringLiteral("isn't there any more")},
      {"the opener failed", 4, home / "Shots", QStringLiteral("couldn't be opened")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QFile script(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nexit " + QByteArray::number(row.status) + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::vector<CaptureNotice> shown;
    CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { shown.push_back(notice); }});
    CaptureActions::revealFile(row.folder / "Shot 9.png");
    ASSERT_TRUE(processEventsUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown.front().title, QStringLiteral("Couldn't show the folder"));
    EXPECT_NE(shown.front().message.indexOf(row.says), -1) << shown.front().message.toStdString();
    EXPECT_NE(shown.front().message.indexOf(QString::fromStdString(row.folder.string())), -1);
    CaptureUI::setPresenter({});
  }
}

TEST_F(Panels, ShowInFolderAsksTheFileManagerAndOpensNothingElse) {
  testing::PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  testing::StandInFileManager fileManager;
  ASSERT_TRUE(fileManager.serveOn(address));
  if (!testing::isQtSessionBus(address)) GTEST_SKIP() << "QtDBus keeps an earlier test's session bus in this process";
  FolderOpener opener;

  const std::filesystem::path file = std::filesystem::path(QDir::homePath().toStdString()) / "Shot 8.png";
  CaptureActions::revealFile(file);
  ASSERT_TRUE(processEventsUntil([&] { return !fileManager.shown.isEmpty(); }));
  EXPECT_EQ(fileManager.shown,
            QStringList{QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded)});
  EXPECT_TRUE(opener.askedFor().isEmpty());
}

TEST_F(Panels, ShowInFolderSaysWhyWhenTheFileManagerCannot) {
  testing::PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  testing::StandInFileManager fileManager;
  fileManager.refusal = QStringLiteral("The location is not mounted");
  ASSERT_TRUE(fileManager.serveOn(address));
  if (!testing::isQtSessionBus(address)) GTEST_SKIP() << "QtDBus keeps an earlier test's session bus in this process";
  FolderOpener opener;
  std::vector<CaptureNotice> shown;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { shown.push_back(notice); }});
  const auto restore = qScopeGuard([] { CaptureUI::setPresenter({}); });

  CaptureActions::revealFile(std::filesystem::path(QDir::homePath().toStdString()) / "Shot 8.png");
  ASSERT_TRUE(processEventsUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown.front().title, QStringLiteral("Couldn't show the folder"));
  EXPECT_EQ(shown.front().message,
            QStringLiteral("The file manager couldn't show “Shot 8.png”: The location is not mounted"));
  EXPECT_TRUE(opener.askedFor().isEmpty()) << "a file manager that answered is not passed over";
}

}  // namespace
}  // namespace pictavo
