#include "app/damaged_settings.h"

#include "app/shell_services.h"
#include "capture/store/capture_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace pictavo {
namespace {

TEST(DamagedSettingsTest, ANoticeSaysTheSettingsWereResetAndWhereTheOldFileIs) {
  const std::filesystem::path file = AppPaths::configFolder() / "damaged.json";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << R"({"Orbeni.AllowMCP": tru)";
  std::vector<Notice> notices;
  ShellServices::shared().showNotice = [&](const Notice& notice) { notices.push_back(notice); };

  UserDefaults defaults(file);
  observeDamagedSettings(defaults);
  // Found by a worker: the notice still comes up on the interface thread.
  std::thread([&] { defaults.value(QStringLiteral("Orbeni.AllowMCP")); }).join();
  ASSERT_TRUE(processEventsUntil([&] { return !notices.empty(); }));

  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with("damaged.json.damaged-")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("Settings were reset"));
  EXPECT_EQ(notices[0].message,
            QStringLiteral("Pictavo couldn't read its settings file, so every setting is back to its default. The "
                           "unreadable file was kept as %1.")
                .arg(QString::fromStdString(kept[0].string())));
  EXPECT_EQ(notices[0].style, Notice::Style::warning);
  ShellServices::shared() = ShellServices{};
}

TEST(DamagedSettingsTest, ANoticeSaysAHistoryItemWasRepairedAndWhereItsOldDetailsAre) {
  CaptureStore store(AppPaths::applicationSupport() / "DamagedHistory", false);
  const QUuid id = QUuid::createUuid();
  std::filesystem::create_directories(store.folderURL(id));
  std::ofstream(store.fileURL(id, CaptureFiles::video)) << "movie bytes";
  std::ofstream(store.fileURL(id, CaptureFiles::metadata)) << R"({"videoEdit":[[[)";
  std::vector<Notice> notices;
  ShellServices::shared().showNotice = [&](const Notice& notice) { notices.push_back(notice); };

  observeDamagedHistoryItems(store);
  std::thread([&] { store.loadEntry(id); }).join();
  ASSERT_TRUE(processEventsUntil([&] { return !notices.empty(); }));

  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(store.folderURL(id)))
    if (entry.path().filename().string().starts_with("metadata.json.damaged-")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("A history item was repaired"));
  EXPECT_EQ(notices[0].message,
            QStringLiteral("Pictavo couldn't read the details of an item in its history, so they were rebuilt from "
                           "the item's files. The unreadable file was kept as %1.")
                .arg(QString::fromStdString(kept[0].string())));
  EXPECT_EQ(notices[0].style, Notice::Style::warning);
  ShellServices::shared() = ShellServices{};
}

}  // namespace
}  // namespace pictavo
