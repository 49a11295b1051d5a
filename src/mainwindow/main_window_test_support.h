#pragma once

// A private history and a main window over it, with a History page that records what it is asked.

#include "capture/store/capture_entry.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "mainwindow/history_page.h"
#include "mainwindow/main_window_controller.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <vector>

namespace pictavo::testsupport {

struct RecordingHistoryPage : HistoryPage {
  std::vector<QString>* searches;
  int* focusCount;
  int* recordingsShown;
  // The window owns the view once it shows it.
  QPointer<QLabel> label = new QLabel(QStringLiteral("History"));
  RecordingHistoryPage(std::vector<QString>* s, int* f, int* r) : searches(s), focusCount(f), recordingsShown(r) {}
  ~RecordingHistoryPage() override { delete label; }
  QWidget* view() override { return label; }
  void refreshPage() override {}
  void stopObserving() override {}
  void search(const QString& text) override { searches->push_back(text); }
  void focusSearch() override { ++*focusCount; }
  void showRecordings() override { ++*recordingsShown; }
  QMenu* contextMenu(const QUuid&) override { return nullptr; }
};

// Writes one capture's record into the history folder, with a thumbnail when one is given.
inline void writeEntry(const std::filesystem::path& folder, const CaptureEntry& entry, const QImage& thumbnail = {}) {
  const auto item = folder / json::uuidString(entry.id).toStdString();
  std::filesystem::create_directories(item);
  (void)FileOps::writeAtomically(item / "metadata.json", entry.encoded().value());
  if (!thumbnail.isNull()) thumbnail.save(QString::fromStdString((item / "thumbnail.png").string()));
}

// Writes `count` captures, newest last in time; `recordings` of them (the newest) are recordings.
inline std::vector<CaptureEntry> writeHistory(const std::filesystem::path& folder, int count, int recordings = 0) {
  std::filesystem::create_directories(folder);
  std::vector<CaptureEntry> written;
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
  for (int i = 0; i < count; ++i) {
    CaptureEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = QStringLiteral("Capture %1").arg(i);
    entry.createdAt = entry.updatedAt = start.addSecs(i * 60);
    entry.pixelWidth = 40;
    entry.pixelHeight = 30;
    entry.kind = i >= count - recordings ? CaptureKind::recording : CaptureKind::area;
    writeEntry(folder, entry);
    written.push_back(entry);
  }
  return written;
}

// Four captures newer than `writeHistory`'s, one of each kind that carries a chip on the home page: a recording of
// 42 s, a GIF of 75 s, a scrolling capture and one with a QR code, each with a thumbnail, newest first.
inline std::vector<CaptureEntry> writeChippedCaptures(const std::filesystem::path& folder) {
  std::vector<CaptureEntry> written;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QColor fills[] = {QColor(52, 120, 200), QColor(200, 110, 60), QColor(90, 160, 110), QColor(150, 90, 190)};
  for (int i = 0; i < 4; ++i) {
    CaptureEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = entry.updatedAt = now.addSecs(-60 * i);
    entry.pixelWidth = 1280;
    entry.pixelHeight = 800;
    switch (i) {
      case 0: entry.title = QStringLiteral("Demo"); entry.kind = CaptureKind::recording; entry.duration = 42; break;
      case 1:
        entry.title = QStringLiteral("Loop");
        entry.kind = CaptureKind::recording;
        entry.mediaFile = QStringLiteral("recording.gif");
        entry.duration = 75;
        break;
      case 2: entry.title = QStringLiteral("Article"); entry.kind = CaptureKind::scrolling; break;
      default: entry.title = QStringLiteral("Ticket"); entry.kind = CaptureKind::area; entry.qrCount = 1; break;
    }
    QImage thumbnail(320, 200, QImage::Format_RGB32);
    thumbnail.fill(fills[i]);
    writeEntry(folder, entry, thumbnail);
    written.push_back(entry);
  }
  return written;
}

// Tests in one process share the settings (the window's frame among them) and the temporary folder: the fixture
// starts from an empty history and leaves both as it found them.
struct MainWindowFixture {
  testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  std::filesystem::path folder = std::filesystem::path(QDir::tempPath().toStdString()) / "History";
  testing::RemovedPaths removed{{folder}};
  std::unique_ptr<CaptureStore> store;
  std::unique_ptr<MainWindowController> main;
  std::vector<QString> searches;
  int focusCount = 0;
  int recordingsShown = 0;
  int libraryMade = 0;

  // With `realHistory` the window hosts the real History page instead of one that records what it is asked.
  explicit MainWindowFixture(int captures, int recordings = 0, bool realHistory = false) {
    writeHistory(folder, captures, recordings);
    store = std::make_unique<CaptureStore>(folder, false);
    MainWindowController::PageFactories pages = MainWindowController::standardPages();
    if (!realHistory) pages.library = [this](MainWindowController&) {
      ++libraryMade;
      return std::make_unique<RecordingHistoryPage>(&searches, &focusCount, &recordingsShown);
    };
    main = std::make_unique<MainWindowController>(*store, AppSettings::shared(), folder.parent_path() / "Tutorials",
                                                  std::nullopt, pages);
  }
  // Waits for the index's first load.
  bool loadHistory() {
    main->index()->entries();
    return processEventsUntil([this] { return main->index()->isLoaded(); });
  }
};

}  // namespace pictavo::testsupport
