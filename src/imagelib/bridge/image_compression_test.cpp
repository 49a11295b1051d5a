#include "imagelib/bridge/image_compression.h"

#include "platform/notifications/notification_center.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace pictavo {
namespace {

struct SettingsFixture {
  QTemporaryDir dir;
  UserDefaults defaults{std::filesystem::path(dir.path().toStdString()) / "settings.json"};
  NotificationCenter center;
  AppSettings settings{defaults, center};
};

TEST(ImageCompressionSettings, ReadAndWriteRules) {
  SettingsFixture f;
  using namespace CompressionSettings;
  EXPECT_TRUE(compressImages(f.settings));
  EXPECT_EQ(compressionQuality(f.settings), 80);
  EXPECT_FALSE(compressLossless(f.settings));
  EXPECT_EQ(imageCompression(f.settings), (ImageCompression{80, false}));

  struct Stored {
    UserDefaults::Value value;
    int reads;
  };
  const Stored stored[] = {{std::int64_t{0}, 80}, {std::int64_t{150}, 80}, {QStringLiteral("70"), 80},
                           {42.5, 80}, {std::int64_t{1}, 1}, {std::int64_t{100}, 100}};
  for (const auto& s : stored) {
    f.defaults.set(s.value, QStringLiteral("Orbeni.CompressionQuality"));
    EXPECT_EQ(compressionQuality(f.settings), s.reads);
  }
  setCompressionQuality(f.settings, 150);
  EXPECT_EQ(f.defaults.value(QStringLiteral("Orbeni.CompressionQuality")), UserDefaults::Value{std::int64_t{100}});
  setCompressionQuality(f.settings, 0);
  EXPECT_EQ(f.defaults.value(QStringLiteral("Orbeni.CompressionQuality")), UserDefaults::Value{std::int64_t{1}});

  setCompressImages(f.settings, false);
  EXPECT_EQ(imageCompression(f.settings), std::nullopt);
}

TEST(ImageCompressionLevels, ShownLevelTable) {
  struct Case {
    ImageCompression stored;
    std::size_t shown;
  };
  const Case cases[] = {
      {{80, false}, 1}, {{80, true}, 3}, {{70, false}, 1}, {{95, false}, 1},
      {{60, true}, 0},  {{100, true}, 1}, {{1, false}, 0}, {{90, false}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored.quality) + (c.stored.lossless ? " lossless" : ""));
    EXPECT_EQ(ImageCompression::shownLevel(c.stored), c.shown);
  }
}

TEST(ImageCompressionLevels, ChoosingStoresQualityThenFlag) {
  SettingsFixture f;
  QStringList seen;
  auto observation = f.center.addObserver(AppSettings::didChangeNotification(), [&](const Notification&) {
    seen << QStringLiteral("%1/%2").arg(CompressionSettings::compressionQuality(f.settings))
                .arg(CompressionSettings::compressLossless(f.settings));
  });
  CompressionSettings::chooseLevel(f.settings, 3);
  EXPECT_EQ(CompressionSettings::imageCompression(f.settings), (ImageCompression{80, true}));
  CompressionSettings::chooseLevel(f.settings, 0);
  EXPECT_EQ(CompressionSettings::imageCompression(f.settings), (ImageCompression{60, false}));
  EXPECT_EQ(seen, (QStringList{"80/0", "80/1", "60/1", "60/0"}));
}

}  // namespace
}  // namespace pictavo
