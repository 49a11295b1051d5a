#include "platform/wayland/portal_display_server.h"

#include "platform/wayland/fake_portal.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::wayland {
namespace {

using namespace std::chrono_literals;
using Screen = PortalDisplayServer::LaidOutScreen;

// Two screens side by side in the desktop's layout: a 1000 x 500 one at scale 1 and a 500 x 400 one at scale 2
// whose monitor pixels start where Qt puts it. The desktop picture is drawn at `scale` throughout.
std::vector<Screen> twoScreens() {
  return {{{1, QStringLiteral("A"), QRect(0, 0, 1000, 500), true}, QRect(0, 0, 1000, 500)},
          {{2, QStringLiteral("B"), QRect(1000, 0, 1000, 800), false}, QRect(1000, 0, 500, 400)}};
}

QImage desktopPicture(int scale) {
  QImage image(1500 * scale, 500 * scale, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.scale(scale, scale);
  painter.fillRect(QRect(100, 50, 200, 100), Qt::red);    // on A
  painter.fillRect(QRect(1100, 100, 100, 50), Qt::green);  // on B
  return image;
}

TEST(PortalDisplayServerNames, AScreenIsNamedByItsMonitorOrItsPlace) {
  struct Case {
    const char* manufacturer;
    const char* model;
    int place;
    const char* name;
  };
  const Case cases[] = {
      {"", "", 1, "Display 1"},
      {"  ", " ", 2, "Display 2"},
      {"Dell", "U2720Q", 1, "Dell U2720Q"},
      {"", "U2720Q", 3, "U2720Q"},
      {"LG", "", 1, "LG"},
      {"Dell", "Dell  U2720Q ", 1, "Dell U2720Q"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortalDisplayServer::displayName(QString::fromUtf8(c.manufacturer), QString::fromUtf8(c.model), c.place),
              QString::fromUtf8(c.name))
        << c.manufacturer << "|" << c.model;
  }
}

TEST(PortalDisplayServerCut, AreasAreCutByScreenGeometryAndScaledToTheirPixels) {
  struct Case {
    const char* what;
    int pictureScale;
    QRect area;
    QPoint inside;  // a pixel of the cut that must show the coloured box
    QColor colour;
  };
  const Case cases[] = {
      {"first screen, picture at scale 1", 1, QRect(0, 0, 1000, 500), {150, 100}, Qt::red},
      {"part of the first screen", 1, QRect(100, 50, 200, 100), {0, 0}, Qt::red},
      {"second screen at double scale from a scale 1 picture", 1, QRect(1000, 0, 1000, 800), {300, 250}, Qt::green},
      {"second screen from a scale 2 picture", 2, QRect(1000, 0, 1000, 800), {201, 201}, Qt::green},
      {"first screen from a scale 2 picture", 2, QRect(0, 0, 1000, 500), {299, 149}, Qt::red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cut = PortalDisplayServer::cut(desktopPicture(c.pictureScale), twoScreens(), c.area);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), c.area.size());
    EXPECT_EQ(QColor(cut->pixel(c.inside)), c.colour);
  }
  EXPECT_FALSE(PortalDisplayServer::cut(desktopPicture(1), twoScreens(), QRect(900, 0, 200, 100)))
      << "an area across two screens";
  EXPECT_FALSE(PortalDisplayServer::cut(desktopPicture(1), {}, QRect(0, 0, 10, 10)));
}

class PortalDisplayServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.started());
    ASSERT_TRUE(bus_.servePortal());
    portalBus_ = std::make_unique<PortalBus>(bus_.client());
    folder_ = std::filesystem::path(QDir::homePath().toStdString()) / "shared";
    std::filesystem::create_directories(folder_);
    bus_.portal().on(QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot"),
                     [this](const QDBusMessage& call, const QDBusConnection& bus) {
      const QString file = QString::fromStdString((folder_ / "out.png").string());
      QImage picture(screenSize(), QImage::Format_RGB32);
      picture.fill(Qt::blue);
      picture.setPixel(5, 5, qRgb(255, 255, 0));
      picture.save(file, "PNG");
      testing::FakePortal::answer(call, bus, 0, {{QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}});
      return true;
    });
  }
  static QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

  testing::PrivateBus bus_;
  std::unique_ptr<PortalBus> portalBus_;
  std::filesystem::path folder_;
};

TEST_F(PortalDisplayServerTest, SaysWhatItCannotDoAndGrabsOnlyWithoutLeftOutWindows) {
  PortalDisplayServer server(*portalBus_, {.sharedTemporaryFolder = folder_});
  EXPECT_EQ(server.capabilities(), display::DisplayCapabilities{});
  EXPECT_FALSE(server.windows(true));
  EXPECT_FALSE(server.grabWindow(1, false));

  const std::vector<display::Monitor> monitors = server.monitors();
  ASSERT_EQ(monitors.size(), std::size_t(QGuiApplication::screens().size()));
  EXPECT_EQ(monitors[0].geometry, QGuiApplication::primaryScreen()->geometry());
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_NE(monitors[0].id, 0u);
  EXPECT_EQ(server.monitors()[0].id, monitors[0].id);

  EXPECT_FALSE(server.grabScreen(QRect(0, 0, 10, 10), {7}, false)) << "a window it cannot leave out";
  EXPECT_TRUE(bus_.portal().messages(QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot")).empty());

  const auto picture = server.grabScreen(QRect(QPoint(5, 5), QSize(20, 10)), {}, false);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), QSize(20, 10));
  EXPECT_EQ(QColor(picture->pixel(0, 0)), QColor(Qt::yellow));
  EXPECT_EQ(QColor(picture->pixel(1, 1)), QColor(Qt::blue));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.png"));
}

}  // namespace
}  // namespace pictavo::wayland
