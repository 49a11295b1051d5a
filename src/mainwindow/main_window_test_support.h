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

#include <QDir>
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
    const auto item = folder / json::uuidString(entry.id).toStdString();
    std::filesystem::create_directory(item);
    (void)FileOps::writeAtomically(item / "metadata.json", entry.encoded().value());
    written.push_back(entry);
  }
  return written;
}

struct MainWindowFixture {
  std::filesystem::path folder = std::filesystem::path(QDir::tempPath().toStdString()) / "History";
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
