#include "platform/x11/x11_display_server.h"
#include "platform/testing/other_x_client.h"

#include <QImage>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/xfixes.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace pictavo::x11 {
namespace {

using display::BareDesktop;
using display::DisplayCapabilities;
using display::DisplayServer;
using display::Monitor;
using display::TopLevelWindow;
using display::WindowType;

// Windows of another application, painted by the server so their pixels are known without any drawing.
class OtherClient : public testing::OtherXClient {
 public:
  xcb_window_t window(QRect rect, const QImage& background, std::uint32_t pid, const char* className,
                      const QString& title) {
    const xcb_window_t w = pictureWindow(rect, background);
    setProcess(w, pid);
    setClassAndTitle(w, className, title);
    return w;
  }
  void destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    sync();
  }
};

QImage pattern(QSize size, int seed) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * 7 + seed) & 0xff, (y * 5) & 0xff, (x ^ y) & 0xff));
  }
  return image;
}

QImage solid(QSize size, QRgb colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(X11DisplayServerTest, ListsTopLevelWindowsFrontToBackWithTheirDescriptions) {
  auto server = connectX11();
  ASSERT_TRUE(server);
  OtherClient other;
  const xcb_window_t lower = other.window(QRect(10, 20, 200, 100), solid({200, 100}, 0xff0000), 4242, "Alpha",
                                          QString::fromUtf8("Ålpha — one"));
  const xcb_window_t upper = other.window(QRect(50, 60, 300, 150), solid({300, 150}, 0x00ff00), 4343, "Beta", "two");
  other.map(lower);
  other.map(upper);

  auto windows = server->windows(true);
  ASSERT_TRUE(windows);
  std::vector<TopLevelWindow> ours;
  for (const TopLevelWindow& w : *windows) {
    if (w.id == lower || w.id == upper) ours.push_back(w);
  }
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[0].id, upper);
  EXPECT_EQ(ours[0].pid, 4343);
  EXPECT_EQ(ours[1].id, lower);
  EXPECT_EQ(ours[1].frame, lower);  // no window manager: the client is the root child
  EXPECT_EQ(ours[1].className, "Alpha");
  EXPECT_EQ(ours[1].title, QString::fromUtf8("Ålpha — one"));
  EXPECT_EQ(ours[1].geometry, QRect(10, 20, 200, 100));
  EXPECT_TRUE(ours[1].viewable);
  EXPECT_FALSE(ours[1].opacity);

  other.unmap(lower);
  auto onScreen = server->windows(true);
  EXPECT_FALSE(std::ranges::any_of(*onScreen, [&](const auto& w) { return w.id == lower; }));
  auto all = server->windows(false);
  auto hidden = std::ranges::find_if(*all, [&](const auto& w) { return w.id == lower; });
  ASSERT_NE(hidden, all->end());
  EXPECT_FALSE(hidden->viewable);
}

// One window asked for by itself is placed as the list places it, and follows it when it hides or goes.
TEST(X11DisplayServerTest, OneWindowAskedForAloneIsWhereTheListSaysItIs) {
  auto server = connectX11();
  ASSERT_TRUE(server);
  OtherClient other;
  const xcb_window_t shown = other.window(QRect(10, 20, 200, 100), solid({200, 100}, 0xff0000), 4242, "Alpha", "one");
  const xcb_window_t unmapped = other.window(QRect(50, 60, 300, 150), solid({300, 150}, 0x00ff00), 4343, "Beta", "two");
  other.map(shown);
  const auto listed = [&](xcb_window_t id) {
    const auto all = server->windows(false);
    const auto found = std::ranges::find_if(*all, [&](const auto& w) { return w.id == id; });
    return found == all->end() ? std::optional<TopLevelWindow>() : std::optional(*found);
  };
  for (const xcb_window_t id : {shown, unmapped}) {
    SCOPED_TRACE(id);
    const auto alone = server->window(id);
    const auto inList = listed(id);
    ASSERT_TRUE(alone && inList);
    EXPECT_EQ(alone->frame, inList->frame);
    EXPECT_EQ(alone->geometry, inList->geometry);
    EXPECT_EQ(alone->frameGeometry, inList->frameGeometry);
    EXPECT_EQ(alone->viewable, inList->viewable);
    EXPECT_EQ(alone->hidden, inList->hidden);
  }
  EXPECT_TRUE(server->window(shown)->viewable);
  EXPECT_FALSE(server->window(unmapped)->viewable);
  other.destroy(shown);
  EXPECT_FALSE(server->window(shown));
  EXPECT_FALSE(server->window(0x7ffffff));
}

TEST(X11DisplayServerTest, AWindowWithoutItsProcessIsOwnedByTheClientThatMadeIt) {
  auto server = connectX11();
  ASSERT_TRUE(server);
  OtherClient other;  // its connection lives in this process, and the server knows it
  const xcb_window_t named = other.pictureWindow(QRect(30, 30, 80, 60), solid({80, 60}, 0x0000ff));
  const xcb_window_t bare = other.pictureWindow(QRect(60, 70, 90, 40), solid({90, 40}, 0xffff00));
  other.setClassAndTitle(named, "Gamma", "no pid");
  other.map(named);
  other.map(bare);

  auto windows = server->windows(true);
  ASSERT_TRUE(windows);
  for (const xcb_window_t id : {named, bare}) {
    auto found = std::ranges::find_if(*windows, [&](const TopLevelWindow& w) { return w.id == id; });
    ASSERT_NE(found, windows->end()) << id;
    EXPECT_EQ(found->pid, ::getpid()) << id;
  }
}

// Every pixel's padding byte reads opaque, as Qt expects of a 24-bit screen's picture.
bool paddingSet(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] >> 24 != 0xff) return false;
    }
  }
  return true;
}

TEST(X11DisplayServerTest, ScreenGrabsGiveExactPixelsWithAndWithoutSharedMemory) {
  OtherClient other;
  // Large enough for a segment of its own; the part below is small enough for plain GetImage.
  const QRect area(100, 80, 720, 480);
  const QImage drawn = pattern(area.size(), 3);
  const xcb_window_t w = other.window(area, drawn, 1, "Pattern", "pattern");
  for (const bool shm : {true, false}) {
    auto server = connectX11({.display = {}, .useShm = shm});
    ASSERT_TRUE(server);
    other.map(w);
    auto image = server->grabScreen(area, {}, false);
    ASSERT_TRUE(image) << shm;
    EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), drawn) << shm;
    EXPECT_TRUE(paddingSet(*image)) << shm;
    // A part of it, straddling the window's edge.
    auto part = server->grabScreen(QRect(800, 540, 40, 40), {}, false);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->pixel(0, 0), drawn.pixel(700, 460));
    EXPECT_TRUE(paddingSet(*part)) << shm;
    other.unmap(w);
  }
}

// A whole screen is read in several requests; every row of it must still come from its own place.
TEST(X11DisplayServerTest, AWholeScreenGrabIsExactInEveryRow) {
  OtherClient other;
  const QRect screen(0, 0, 1920, 1080);
  const QImage drawn = pattern(screen.size(), 11);
  const xcb_window_t w = other.window(screen, drawn, 1, "Pattern", "pattern");
  other.map(w);
  auto server = connectX11({.display = {}, .useShm = true});
  ASSERT_TRUE(server);
  for (const QRect area : {screen, QRect(0, 3, 1920, 1077)}) {
    auto image = server->grabScreen(area, {}, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), drawn.copy(area)) << area.y();
  }
  other.destroy(w);
}

TEST(X11DisplayServerTest, AGrabKeptElsewhereIsNotOverwrittenByTheNextOne) {
  OtherClient other;
  const QRect area(0, 0, 1024, 600);
  const QImage firstDrawn = pattern(area.size(), 1);
  const QImage secondDrawn = solid(area.size(), qRgb(20, 200, 60));
  const xcb_window_t first = other.window(area, firstDrawn, 1, "First", "first");
  const xcb_window_t second = other.window(area, secondDrawn, 1, "Second", "second");
  auto server = connectX11({});
  ASSERT_TRUE(server);
  other.map(first);
  std::optional<QImage> grab = server->grabScreen(area, {}, false);
  ASSERT_TRUE(grab);
  // What the history or the editor holds of it, after the grab's own copy is gone.
  const QImage kept = *grab;
  grab.reset();
  other.unmap(first);
  other.map(second);
  std::optional<QImage> next = server->grabScreen(area, {}, false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->convertToFormat(QImage::Format_RGB32), secondDrawn);
  EXPECT_EQ(kept.convertToFormat(QImage::Format_RGB32), firstDrawn);

  // Once no copy is left, the next grab of that size writes into the same pixels rather than new ones.
  const uchar* pixels = next->constBits();
  next.reset();
  std::optional<QImage> third = server->grabScreen(area, {}, false);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->constBits(), pixels);
  EXPECT_EQ(third->convertToFormat(QImage::Format_RGB32), secondDrawn);
  other.unmap(second);
}

// Our own redirection gives every top-level window a pixmap of its own (any client may name it); a window drawn
// directly has none, shown again too, and still shows on screen and in grabs as drawn.
TEST(X11DisplayServerTest, AWindowDrawnDirectlyHasNoPixmapAndStillShows) {
  OtherClient other;
  const QRect area(40, 40, 200, 150);
  const QImage drawn = pattern(area.size(), 9);
  const xcb_window_t w = other.window(area, drawn, 1, "Direct", "direct");
  auto server = connectX11({});
  ASSERT_TRUE(server);
  other.map(w);
  xcb_connection_t* c = other.connection();
  const auto hasPixmap = [&] {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, w, pixmap));
    const bool named = !error;
    std::free(error);
    if (named) xcb_free_pixmap(c, pixmap);
    return named;
  };
  ASSERT_TRUE(hasPixmap());
  server->drawDirectly(w);
  // The request goes over the display server's own connection: wait until the X server has taken it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (hasPixmap() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_FALSE(hasPixmap());
  other.unmap(w);
  other.map(w);
  EXPECT_FALSE(hasPixmap());
  EXPECT_EQ(other.screenArea(area), drawn);
  auto image = server->grabScreen(area, {}, false);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), drawn);
  other.unmap(w);
}

// The server's pixels land in memory shared with it: a picture kept after its display server is gone keeps
// them, and letting it go then is safe.
TEST(X11DisplayServerTest, AGrabOutlivesItsDisplayServer) {
  OtherClient other;
  const QRect area(0, 0, 1024, 600);
  const QImage drawn = pattern(area.size(), 5);
  const xcb_window_t w = other.window(area, drawn, 1, "Pattern", "pattern");
  other.map(w);
  std::optional<QImage> grab;
  {
    auto server = connectX11({});
    ASSERT_TRUE(server);
    grab = server->grabScreen(area, {}, false);
    std::optional<QImage> dropped = server->grabScreen(area, {}, false);
    ASSERT_TRUE(grab && dropped);
  }
  EXPECT_EQ(grab->convertToFormat(QImage::Format_RGB32), drawn);
  grab.reset();
  other.unmap(w);
}

TEST(X11DisplayServerTest, LeftOutWindowShowsTheWindowsBelowIt) {
  auto server = connectX11();  // before the windows exist, so their covered pixels are kept
  OtherClient other;
  const QImage below = pattern({400, 300}, 11);
  const xcb_window_t victim = other.window(QRect(0, 0, 400, 300), below, 7, "Below", "below");
  const xcb_window_t ours = other.window(QRect(50, 40, 120, 90), solid({120, 90}, 0x0000ff), 8, "Ours", "ours");
  const xcb_window_t above = other.window(QRect(150, 100, 60, 60), solid({60, 60}, 0xffff00), 9, "Above", "above");
  other.map(victim);
  other.map(ours);
  other.map(above);

  auto plain = server->grabScreen(QRect(0, 0, 400, 300), {}, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pixel(60, 50), qRgb(0, 0, 255));

  auto without = server->grabScreen(QRect(0, 0, 400, 300), {ours}, false);
  ASSERT_TRUE(without);
  QImage expected = below;
  for (int y = 100; y < 160; ++y) {
    for (int x = 150; x < 210; ++x) expected.setPixel(x, y, qRgb(255, 255, 0));
  }
  EXPECT_EQ(without->convertToFormat(QImage::Format_RGB32), expected);
}

TEST(X11DisplayServerTest, LeftOutWindowOverAnUnknownBackgroundFailsUntilTheBackgroundIsPublished) {
  auto server = connectX11();
  OtherClient other;
  const xcb_window_t ours = other.window(QRect(500, 500, 80, 80), solid({80, 80}, 0x0000ff), 8, "Ours", "ours");
  other.map(ours);
  EXPECT_FALSE(server->grabScreen(QRect(480, 480, 120, 120), {ours}, false));

  // A background setter's way: the root's background pixmap, published under _XROOTPMAP_ID.
  xcb_screen_t* screen = other.screen();
  const xcb_pixmap_t wallpaper =
      other.pixmap(pattern({screen->width_in_pixels, screen->height_in_pixels}, 29));
  xcb_change_window_attributes(other.connection(), screen->root, XCB_CW_BACK_PIXMAP, &wallpaper);
  xcb_change_property(other.connection(), XCB_PROP_MODE_REPLACE, screen->root, other.atom("_XROOTPMAP_ID"),
                      XCB_ATOM_PIXMAP, 32, 1, &wallpaper);
  xcb_clear_area(other.connection(), 0, screen->root, 0, 0, 0, 0);
  other.sync();

  auto image = server->grabScreen(QRect(480, 480, 120, 120), {ours}, false);
  ASSERT_TRUE(image);
  const QImage expected = pattern({screen->width_in_pixels, screen->height_in_pixels}, 29).copy(480, 480, 120, 120);
  EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), expected);
}

// A window of ours that slides while the screen is read (a card sliding into the quick overlay, in steps a frame
// apart, moved by the interface's own connection) is left out where it stood in the picture: none of it shows.
TEST(X11DisplayServerTest, LeftOutWindowSlidingWhileTheScreenIsReadLeavesNothingOfIt) {
  auto server = connectX11();
  OtherClient other;
  xcb_screen_t* screen = other.screen();
  const QImage wallpaper = pattern({screen->width_in_pixels, screen->height_in_pixels}, 41);
  const xcb_pixmap_t published = other.pixmap(wallpaper);
  xcb_change_window_attributes(other.connection(), screen->root, XCB_CW_BACK_PIXMAP, &published);
  xcb_change_property(other.connection(), XCB_PROP_MODE_REPLACE, screen->root, other.atom("_XROOTPMAP_ID"),
                      XCB_ATOM_PIXMAP, 32, 1, &published);
  xcb_clear_area(other.connection(), 0, screen->root, 0, 0, 0, 0);
  const QRect area(200, 200, 800, 400);
  const xcb_window_t ours = other.window(QRect(220, 300, 160, 100), solid({160, 100}, 0x0000ff), 8, "Ours", "ours");
  other.map(ours);

  std::atomic<bool> done{false};
  std::thread slide([&] {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    for (int direction = 1; !done; direction = -direction) {
      for (int step = 0; step < 15 && !done; ++step) {
        const std::uint32_t at[] = {std::uint32_t(direction > 0 ? 220 + 40 * step : 780 - 40 * step), 300};
        xcb_configure_window(c, ours, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // an animation's frame
      }
    }
    xcb_disconnect(c);
  });
  const QImage expected = wallpaper.copy(area);
  int held = 0;
  for (int i = 0; i < 100; ++i) {
    const std::optional<QImage> image = server->grabScreen(area, {ours}, false);
    ASSERT_TRUE(image) << "grab " << i;
    held += image->convertToFormat(QImage::Format_RGB32) != expected;
  }
  done = true;
  slide.join();
  EXPECT_EQ(held, 0) << "pictures holding some of the sliding window, of 100";

  const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
  xcb_change_window_attributes(other.connection(), screen->root, XCB_CW_BACK_PIXMAP, &none);
  xcb_delete_property(other.connection(), screen->root, other.atom("_XROOTPMAP_ID"));
  xcb_free_pixmap(other.connection(), published);
  other.sync();
}

// A desktop with no published picture: the root's own background is a flat colour, as `xsetroot -solid` sets
// it. Restored to black at the end.
class FlatDesktop {
 public:
  FlatDesktop(OtherClient& other, std::uint32_t pixel) : other_(other) {
    xcb_screen_t* screen = other.screen();
    xcb_delete_property(other.connection(), screen->root, other.atom("_XROOTPMAP_ID"));
    xcb_delete_property(other.connection(), screen->root, other.atom("ESETROOT_PMAP_ID"));
    paint(pixel);
  }
  ~FlatDesktop() { paint(other_.screen()->black_pixel); }
  FlatDesktop(const FlatDesktop&) = delete;
  FlatDesktop& operator=(const FlatDesktop&) = delete;

 private:
  void paint(std::uint32_t pixel) {
    xcb_change_window_attributes(other_.connection(), other_.screen()->root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(other_.connection(), 0, other_.screen()->root, 0, 0, 0, 0);
    other_.sync();
  }
  OtherClient& other_;
};

// A window of ours shaped to a band 4 px wide around its edge, as the recording frame is shaped to its dashes.
xcb_window_t bandWindow(OtherClient& other, QRect rect) {
  const xcb_window_t window = other.window(rect, solid(rect.size(), 0x0000ff), 8, "Ours", "ours");
  const QRect inner(4, 4, rect.width() - 8, rect.height() - 8);
  const std::vector<xcb_rectangle_t> band = {
      {0, 0, std::uint16_t(rect.width()), 4},
      {0, 4, 4, std::uint16_t(inner.height())},
      {std::int16_t(inner.right() + 1), 4, 4, std::uint16_t(inner.height())},
      {0, std::int16_t(inner.bottom() + 1), std::uint16_t(rect.width()), 4}};
  xcb_connection_t* c = other.connection();
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  const xcb_xfixes_region_t region = xcb_generate_id(c);
  xcb_xfixes_create_region(c, region, std::uint32_t(band.size()), band.data());
  xcb_xfixes_set_window_shape_region(c, window, XCB_SHAPE_SK_BOUNDING, 0, 0, region);
  xcb_xfixes_destroy_region(c, region);
  other.sync();
  return window;
}

// Where no picture is published, a recording reads the desktop under our windows as the flat colour it shows
// around them (a screenshot still refuses to guess), and a shaped window covers only its shape: the desktop
// inside it is read as it is, with nothing to guess.
TEST(X11DisplayServerTest, LeftOutWindowOverABareDesktopReadsItsFlatColourAndCoversOnlyItsShape) {
  auto server = connectX11();
  OtherClient other;
  const QRgb desktop = qRgb(0x33, 0x66, 0x99);
  FlatDesktop flat(other, 0x336699);
  const xcb_window_t below = other.window(QRect(440, 440, 80, 80), solid({80, 80}, 0x00ff00), 8, "Below", "below");
  const xcb_window_t ours = bandWindow(other, QRect(500, 500, 80, 80));
  other.map(below);
  other.map(ours);

  EXPECT_FALSE(server->grabScreen(QRect(480, 480, 120, 120), {ours}, false, BareDesktop::unknown));
  auto image = server->grabScreen(QRect(480, 480, 120, 120), {ours}, false, BareDesktop::flat);
  ASSERT_TRUE(image);
  const QImage rgb = image->convertToFormat(QImage::Format_RGB32);
  struct Case {
    const char* what;
    QPoint at;  // in the grab
    QRgb expected;
  } cases[] = {
      {"the other window under our band", {22, 22}, qRgb(0, 255, 0)},
      {"the bare desktop under our band", {22, 80}, desktop},
      {"the bare desktop inside our band", {60, 60}, desktop},
      {"the other window inside our band", {36, 36}, qRgb(0, 255, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb.pixel(c.at), c.expected) << c.what;

  // Inside the band alone nothing of ours shows: even a screenshot reads it without a guess.
  auto inside = server->grabScreen(QRect(520, 520, 40, 40), {ours}, false, BareDesktop::unknown);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->convertToFormat(QImage::Format_RGB32), solid({40, 40}, desktop));
}

// A few pixels of another colour beside our window (a compositor's shadow, a corner drawn outside a window's
// shape) leave the desktop's colour known: it is read under our window, and the mark stays where it shows.
TEST(X11DisplayServerTest, LeftOutWindowOverABareDesktopWithAStrayMarkReadsItsFlatColour) {
  auto server = connectX11();
  OtherClient other;
  FlatDesktop flat(other, 0x336699);
  const xcb_window_t ours = other.window(QRect(500, 500, 80, 80), solid({80, 80}, 0x0000ff), 8, "Ours", "ours");
  other.map(ours);
  xcb_connection_t* c = other.connection();
  const xcb_window_t root = other.screen()->root;
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t black = other.screen()->black_pixel;
  xcb_create_gc(c, gc, root, XCB_GC_FOREGROUND, &black);
  const xcb_rectangle_t mark{482, 482, 20, 13};
  xcb_poly_fill_rectangle(c, root, gc, 1, &mark);
  xcb_free_gc(c, gc);
  other.sync();

  auto image = server->grabScreen(QRect(480, 480, 120, 120), {ours}, false, BareDesktop::flat);
  ASSERT_TRUE(image);
  const QImage rgb = image->convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(rgb.pixel(60, 60), qRgb(0x33, 0x66, 0x99)) << "under our window";
  EXPECT_EQ(rgb.pixel(5, 5), qRgb(0, 0, 0)) << "the mark";
}

// A desktop that shows no one colour around our window (a root pattern) reads black under it.
TEST(X11DisplayServerTest, LeftOutWindowOverAPatternedBareDesktopReadsBlack) {
  auto server = connectX11();
  OtherClient other;
  FlatDesktop flat(other, 0x336699);
  xcb_screen_t* screen = other.screen();
  const xcb_pixmap_t tile = other.pixmap(pattern({16, 16}, 3));
  xcb_change_window_attributes(other.connection(), screen->root, XCB_CW_BACK_PIXMAP, &tile);
  xcb_clear_area(other.connection(), 0, screen->root, 0, 0, 0, 0);
  const xcb_window_t ours = other.window(QRect(500, 500, 80, 80), solid({80, 80}, 0x0000ff), 8, "Ours", "ours");
  other.map(ours);

  auto image = server->grabScreen(QRect(480, 480, 120, 120), {ours}, false, BareDesktop::flat);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32).pixel(60, 60), qRgb(0, 0, 0));
}

TEST(X11DisplayServerTest, WindowGrabKeepsTheCoveredPartsOfTheWindow) {
  auto server = connectX11();
  OtherClient other;
  const QImage drawn = pattern({250, 180}, 5);
  const xcb_window_t target = other.window(QRect(300, 300, 250, 180), drawn, 7, "Target", "target");
  const xcb_window_t cover = other.window(QRect(350, 320, 100, 100), solid({100, 100}, 0xff00ff), 8, "Cover", "c");
  other.map(target);
  other.map(cover);
  auto image = server->grabWindow(target, false);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), drawn);

  other.unmap(target);
  EXPECT_FALSE(server->grabWindow(target, false));
}

TEST(X11DisplayServerTest, PointerIsDrawnOnlyWhenAsked) {
  auto server = connectX11();
  OtherClient other;
  const xcb_window_t w = other.window(QRect(0, 0, 200, 200), solid({200, 200}, 0x808080), 7, "Grey", "grey");
  other.map(w);
  xcb_warp_pointer(other.connection(), XCB_NONE, other.screen()->root, 0, 0, 0, 0, 100, 100);
  other.sync();
  auto without = server->grabScreen(QRect(0, 0, 200, 200), {}, false);
  auto with = server->grabScreen(QRect(0, 0, 200, 200), {}, true);
  ASSERT_TRUE(without && with);
  EXPECT_EQ(*without, solid({200, 200}, 0x808080).convertToFormat(without->format()));
  EXPECT_NE(with->copy(80, 80, 40, 40), without->copy(80, 80, 40, 40));
}

TEST(X11DisplayServerTest, MonitorsComeFromRandrAndChangesAreReported) {
  auto server = connectX11();
  const std::vector<Monitor> monitors = server->monitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].geometry, QRect(0, 0, 1920, 1080));
  EXPECT_TRUE(monitors[0].primary);

  std::atomic<int> changes{0};
  auto subscription = server->watchScreenChanges([&] { ++changes; });
  OtherClient other;
  // Choosing a primary output is a change every RandR server reports.
  auto* resources = xcb_randr_get_screen_resources_current_reply(
      other.connection(), xcb_randr_get_screen_resources_current(other.connection(), other.screen()->root), nullptr);
  ASSERT_TRUE(resources && resources->num_outputs > 0);
  const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
  std::free(resources);
  xcb_randr_set_output_primary(other.connection(), other.screen()->root, output);
  other.sync();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (changes == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(changes, 0);
  EXPECT_EQ(server->monitors()[0].id, output);
}

}  // namespace
}  // namespace pictavo::x11
