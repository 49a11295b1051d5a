#pragma once

// A large history (metadata and a thumbnail per capture) and its listing: shared by the store, History page and
// main window benchmarks so that they measure the same folders. Each size is written once, in parallel, and
// kept under the build folder for later runs.

#include "capture/store/capture_store.h"
#include "platform/json/json_qt.h"

#include <QColor>
#include <QImage>

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifndef PICTAVO_BENCH_FIXTURES
#error "PICTAVO_BENCH_FIXTURES names the folder that keeps the generated histories"
#endif

namespace pictavo::bench {

inline const char* words[] = {"invoice", "terminal", "error", "meeting", "diagram", "receipt", "build", "report"};

// Writes an item folder holding `entry`'s metadata; returns the folder.
inline std::filesystem::path writeItem(const std::filesystem::path& folder, const CaptureEntry& entry) {
  const auto item = folder / json::uuidString(entry.id).toStdString();
  std::filesystem::create_directory(item);
  std::ofstream(item / CaptureFiles::metadata, std::ios::binary) << entry.encoded().value();
  return item;
}

// The i-th area capture of a benchmark history (one second apart), written into its item folder, which is
// returned.
inline std::filesystem::path writeHistoryEntry(const std::filesystem::path& folder, CaptureEntry entry, int i) {
  entry.id = QUuid::createUuid();
  entry.createdAt = entry.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC).addSecs(i);
  entry.kind = CaptureKind::area;
  return writeItem(folder, entry);
}

inline CaptureEntry fixtureEntry(int i) {
  static const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  CaptureEntry entry;
  // Ids made from the number, so that a regenerated fixture lists in the same order.
  entry.id = QUuid(std::uint32_t(i + 1), 0x4a11, 0x4b22, 0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77);
  entry.title = QStringLiteral("Screenshot %1 %2").arg(i).arg(QLatin1String(words[i % 8]));
  entry.createdAt = entry.updatedAt = start.addSecs(i);
  entry.pixelWidth = 2880;
  entry.pixelHeight = 1800;
  entry.recognizedText = QStringLiteral("%1 line of text %2").arg(QLatin1String(words[(i * 3) % 8])).arg(i);
  entry.kind = CaptureKind::area;
  entry.annotationCount = i % 4;
  entry.qrCount = 0;
  entry.byteCount = 400'000;
  return entry;
}

// Writes the items of `folder` on every core; thumbnails are hard links to a few pictures beside it.
inline void writeHistory(const std::filesystem::path& folder, int count) {
  const auto pictures = folder.parent_path() / "thumbnails";
  std::filesystem::create_directories(pictures);
  constexpr int pictureCount = 12;
  for (int n = 0; n < pictureCount; ++n) {
    QImage thumbnail(288, 180, QImage::Format_RGB32);
    thumbnail.fill(QColor::fromHsv((n * 37) % 360, 120, 220));
    thumbnail.save(QString::fromStdString((pictures / (std::to_string(n) + ".png")).string()));
  }
  std::filesystem::create_directories(folder);
  std::atomic<int> next{0};
  std::vector<std::jthread> workers;
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t)
    workers.emplace_back([&] {
      for (int i = next++; i < count; i = next++) {
        const auto item = writeItem(folder, fixtureEntry(i));
        std::filesystem::create_hard_link(pictures / (std::to_string(i % pictureCount) + ".png"),
                                          item / CaptureFiles::thumbnail);
      }
    });
}

// One history folder per size and variant; made in a temporary sibling and renamed into place, so an interrupted
// run leaves nothing that a later run would take for complete. `extra` adds the variant's own items.
inline const std::filesystem::path& historyOf(int count, const std::string& variant = {},
                                              void (*extra)(const std::filesystem::path&, int count) = nullptr) {
  static std::map<std::string, std::filesystem::path> made;
  const std::string name = "history-" + std::to_string(count) + variant;
  if (auto found = made.find(name); found != made.end()) return found->second;
  const std::filesystem::path base = PICTAVO_BENCH_FIXTURES;
  const auto root = base / name;
  if (!std::filesystem::exists(root / "Captures")) {
    const auto staging = base / (name + ".writing");
    std::filesystem::remove_all(staging);
    writeHistory(staging / "Captures", count);
    if (extra) extra(staging / "Captures", count);
    std::filesystem::remove_all(root);
    std::filesystem::rename(staging, root);
  }
  return made.emplace(name, root / "Captures").first->second;
}

// The same history with one more capture, the newest, whose "metadata.json" holds about 60 MB of recognised text
// (the lines of a very long scrolling capture).
inline const std::filesystem::path& historyWithLargeEntryOf(int count) {
  return historyOf(count, "-large-entry", [](const std::filesystem::path& folder, int n) {
    CaptureEntry entry = fixtureEntry(n);
    entry.kind = CaptureKind::scrolling;
    QString line = QStringLiteral("%1 build step finished without warnings in the terminal\n");
    QString text;
    text.reserve(60'000'000);
    for (int i = 0; text.size() < 60'000'000; ++i) text += line.arg(i, 8, 10, QChar(u'0'));
    entry.recognizedText = text;
    writeItem(folder, entry);
  });
}

inline void BM_ListHistory(benchmark::State& state) {
  const auto& folder = historyOf(int(state.range(0)));
  for (auto _ : state) {
    CaptureStore store(folder, false);
    auto entries = store.allEntries();
    benchmark::DoNotOptimize(entries);
    if (!entries || entries->size() != std::size_t(state.range(0))) state.SkipWithError("listing failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace pictavo::bench
