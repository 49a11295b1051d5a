#include "platform/wayland/portal_screenshot.h"

#include "platform/wayland/fake_portal.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::wayland {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Problem = PortalScreenshot::FileProblem;

QString uriOf(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(); }

void writePicture(const fs::path& path, QSize size = {64, 48}, QColor colour = Qt::magenta) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

class ScreenshotFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(QDir::homePath().toStdString()) / "screenshots";
    shared_ = root_ / "tmp";
    fs::create_directories(shared_);
    fs::create_directories(root_ / "Pictures");
    rules_.sharedTemporaryFolder = shared_;
  }
  fs::path root_;
  fs::path shared_;
  PortalScreenshot::FileRules rules_;
};

TEST_F(ScreenshotFileTest, OnlyAPictureOfOursIsReadAndOnlyTheSharedFolderIsCleared) {
  const fs::path good = shared_ / "out.png";
  const fs::path mine = root_ / "Pictures" / "Screenshot.png";
  const fs::path link = shared_ / "link.png";
  const fs::path fifo = shared_ / "fifo.png";
  const fs::path text = shared_ / "text.png";
  const fs::path nested = shared_ / "deeper";
  writePicture(good);
  writePicture(mine);
  fs::create_symlink(mine, link);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(text) << "not a picture";
  fs::create_directories(nested);
  writePicture(nested / "out.png");

  struct Case {
    const char* what;
    QString uri;
    std::optional<Problem> problem;  // none: the picture is read
    bool removed;
    fs::path stays;  // a file that must still be there afterwards
  };
  const Case cases[] = {
      {"in the shared folder", uriOf(good), std::nullopt, true, {}},
      {"the user's own screenshot", uriOf(mine), std::nullopt, false, mine},
      {"a link to it", uriOf(link), Problem::link, false, link},
      {"a fifo", uriOf(fifo), Problem::notRegular, false, fifo},
      {"not a PNG", uriOf(text), Problem::notPng, true, {}},
      {"below the shared folder", uriOf(nested / "out.png"), std::nullopt, false, nested / "out.png"},
      {"a web address", QStringLiteral("https://example.org/out.png"), Problem::notLocal, false, {}},
      {"a missing file", uriOf(shared_ / "gone.png"), Problem::missing, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PortalScreenshot::FileRead read = PortalScreenshot::readFile(c.uri, rules_);
    if (c.problem) {
      ASSERT_FALSE(read.image);
      EXPECT_EQ(read.image.error(), *c.problem);
    } else {
      ASSERT_TRUE(read.image);
      EXPECT_EQ(read.image->size(), QSize(64, 48));
      EXPECT_EQ(QColor(read.image->pixel(3, 3)), QColor(Qt::magenta));
    }
    EXPECT_EQ(read.removed, c.removed);
    if (!c.stays.empty()) { EXPECT_TRUE(fs::exists(fs::symlink_status(c.stays))); }
  }
  EXPECT_FALSE(fs::exists(good));
  EXPECT_TRUE(fs::exists(mine));
}

TEST_F(ScreenshotFileTest, TooLargeFileIsRefusedUnread) {
  const fs::path big = shared_ / "big.png";
  writePicture(big, {400, 400});
  rules_.maxBytes = 100;
  const PortalScreenshot::FileRead read = PortalScreenshot::readFile(uriOf(big), rules_);
  ASSERT_FALSE(read.image);
  EXPECT_EQ(read.image.error(), Problem::tooLarge);
}

TEST_F(ScreenshotFileTest, PictureBeyondTheAllocationLimitIsRefused) {
  const fs::path huge = shared_ / "huge.png";
  writePicture(huge, {4096, 4096}, Qt::black);  // 64 MB decoded, a small file
  rules_.allocationLimitMegabytes = 16;
  const PortalScreenshot::FileRead read = PortalScreenshot::readFile(uriOf(huge), rules_);
  ASSERT_FALSE(read.image);
  EXPECT_EQ(read.image.error(), Problem::notPng);
}

TEST_F(ScreenshotFileTest, AnotherUsersFileIsRefused) {
  const fs::path foreign = shared_ / "foreign.png";
  writePicture(foreign);
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  const PortalScreenshot::FileRead read = PortalScreenshot::readFile(uriOf(foreign), rules_);
  ASSERT_FALSE(read.image);
  EXPECT_EQ(read.image.error(), Problem::notOwn);
  EXPECT_FALSE(read.removed);
  EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(ScreenshotFileTest, PortalScreenshotIsAskedWithoutADialogAndItsFileRead) {
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.started());
  ASSERT_TRUE(bus.servePortal());
  PortalBus portalBus(bus.client());
  const fs::path out = shared_ / "out.png";
  writePicture(out);
  bus.portal().on(QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot"),
                  [&](const QDBusMessage& call, const QDBusConnection& connection) {
    testing::FakePortal::answer(call, connection, 0, {{QStringLiteral("uri"), uriOf(out)}});
    return true;
  });
  const PortalScreenshot::Result result = PortalScreenshot::take(portalBus, 5s, rules_);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), QSize(64, 48));
  EXPECT_FALSE(fs::exists(out));
  const auto calls = bus.portal().messages(QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(testing::FakePortal::optionsOf(calls[0]).value(QStringLiteral("interactive")), QVariant(false));

  bus.portal().on(QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot"),
                  [&](const QDBusMessage& call, const QDBusConnection& connection) {
    testing::FakePortal::answer(call, connection, 1, {});
    return true;
  });
  const PortalScreenshot::Result refused = PortalScreenshot::take(portalBus, 5s, rules_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PortalScreenshot::Failure::refused);
}

}  // namespace
}  // namespace pictavo::wayland
