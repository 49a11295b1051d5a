#include "capture/scrolling/scroll_page_fixture.h"
#include "capture/scrolling/scroll_stitcher.h"
#include "platform/testing/source_path.h"

#include <QFont>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::holdsEveryLine;
using testsupport::scrollPage;
using testsupport::transposed;
using testsupport::viewport;
using testsupport::wholePage;

constexpr auto noOverlap = StitchError::Kind::noOverlap;

QImage headerBar(int width, int height) {
  QImage bar(width, height, QImage::Format_ARGB32_Premultiplied);
  bar.fill(QColor(30, 40, 60));
  QPainter painter(&bar);
  painter.fillRect(QRect(10, height / 3, width / 3, height / 3), QColor(230, 230, 240));
  return bar;
}

StitchError::Kind errorOf(const std::expected<bool, StitchError>& result) {
  EXPECT_FALSE(result.has_value());
  return result ? StitchError::Kind::imageUnavailable : result.error().kind;
}

// A page cut at known scroll offsets stitches back to the page drawn in one piece, pixel for pixel,
// with a sticky header kept once; also along x.
TEST(ScrollStitcherTest, KnownShiftsRestitchExactly) {
  struct Case {
    const char* name;
    int width, length, header;
    std::vector<int> offsets;
    bool horizontal;
  };
  const std::vector<Case> cases = {
      {"plain page", 400, 600, 0, {0, 300, 520, 700}, false},
      {"sticky header", 640, 1000, 60, {0, 300, 600, 750}, false},
      {"narrow region, odd steps", 256, 301, 0, {0, 150, 290, 333}, false},
      {"sideways", 300, 500, 0, {0, 250, 410}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage page = scrollPage(c.width, c.offsets.back() + c.length + 40);
    const QImage header = headerBar(c.width, std::max(c.header, 1));
    const auto frame = [&](int offset) {
      const QImage shown = viewport(page, offset, c.length, header, c.header);
      return c.horizontal ? transposed(shown) : shown;
    };
    ScrollStitcher stitcher(frame(0), 60'000, std::nullopt);
    for (std::size_t i = 1; i < c.offsets.size(); ++i) {
      const auto appended = stitcher.append(frame(c.offsets[i]), std::nullopt,
                                            c.horizontal ? std::optional(ScrollAxis::horizontal) : std::nullopt);
      ASSERT_TRUE(appended.has_value()) << i << ": " << appended.error().message().toStdString();
      ASSERT_TRUE(*appended);
    }
    QImage expected = wholePage(page, c.offsets.back() + c.length, header, c.header);
    if (c.horizontal) expected = transposed(expected);
    const ScrollStitchState state = stitcher.state();
    EXPECT_EQ(state.axis, c.horizontal ? ScrollAxis::horizontal : ScrollAxis::vertical);
    EXPECT_TRUE(state.axisSettled);
    EXPECT_EQ(state.header, c.header);
    EXPECT_EQ(state.frameCount, int(c.offsets.size()));
    EXPECT_EQ(state.frameBottoms.back(), c.offsets.back() + c.length);
    EXPECT_TRUE(testsupport::samePicture(state.image, expected));
    EXPECT_NEAR(state.overlaps.front(), double(c.length - c.offsets[1]) / c.length, 1e-9);
  }
}

// Lines at one pitch, scrolled by a multiple of it: rows sampled at a fixed step equal to the pitch would all
// fall into the blank gaps between lines.
TEST(ScrollStitcherTest, EvenlySpacedLinesStillMatch) {
  QImage page(500, 4000, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  QPainter painter(&page);
  QRandomGenerator random(3);
  for (int y = 3; y < 4000; y += 16) {
    for (int x = 8 + int(random.bounded(30)); x < 440; x += 40 + int(random.bounded(50))) {
      painter.fillRect(QRect(x, y, 20 + int(random.bounded(30)), 6 + int(random.bounded(5))),
                       QColor::fromHsv(int(random.bounded(360)), 200, 150));
    }
  }
  painter.end();
  const QImage header = headerBar(500, 60);
  for (const int length : {800, 1024}) {
    SCOPED_TRACE(length);
    ScrollStitcher stitcher(viewport(page, 0, length, header, 60), 60'000, std::nullopt);
    for (const int offset : {48, 480, 912}) {
      const auto appended = stitcher.append(viewport(page, offset, length, header, 60));
      ASSERT_TRUE(appended.has_value()) << offset;
      ASSERT_TRUE(*appended) << offset;
    }
    EXPECT_TRUE(samePicture(stitcher.state().image, wholePage(page, 912 + length, header, 60)));
  }
}

// A plain text window whose lines all read alike but one: every alignment of the lines matches all rows but
// those of the one line, so only rows through it tell the true shift. When that line shows in both frames and
// rules out every other alignment the match is found; otherwise nothing tells the alignments apart and the
// frame is refused.
TEST(ScrollStitcherTest, LinesAllAlikeButOneMatchOnTheOddLine) {
  constexpr int pitch = 17, width = 500, length = 400;
  const auto textPage = [&](int oddLine) {
    QImage page(width, 240 * pitch, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    for (int line = 0; line < 240; ++line) {
      const int y = 3 + line * pitch;
      // Word shapes as a monospaced font draws "Line of text, the same on every line".
      for (int x = 4, word = 0; word < 7; ++word) {
        const int w = (line == oddLine ? 9 + (word * 5) % 4 : 4 + (word * 3) % 5) * 8;
        painter.fillRect(QRect(x, y + 2, w, 9), Qt::black);
        painter.fillRect(QRect(x + 2, y, 3, 2), Qt::black);
        x += w + 8;
      }
    }
    return page;
  };
  struct Case {
    const char* name;
    int oddLine;
    int shift;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"odd line near the top of the overlap", 12, 8 * pitch, true},
      {"odd line in the middle", 16, 5 * pitch, true},
      {"odd line near the bottom", 22, 3 * pitch, true},
      {"a short scroll", 10, 2 * pitch, true},
      {"a long scroll", 20, 17 * pitch, true},
      {"a scroll of part of a line", 6, 4 * pitch + 7, true},
      {"odd line only in the first frame", 3, 10 * pitch, false},
      {"odd line only in the new part", 26, 6 * pitch, false},
      // A scroll of 262 rows would show the same two frames of a page with the odd line twice.
      {"a scroll of part of a line that a longer one explains too", 15, 4 * pitch + 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage page = textPage(c.oddLine);
    ScrollStitcher stitcher(viewport(page, 0, length), 60'000, std::nullopt);
    const auto appended = stitcher.append(viewport(page, c.shift, length));
    if (!c.matches) {
      EXPECT_EQ(errorOf(appended), noOverlap);
      EXPECT_EQ(stitcher.state().frameCount, 1);
      continue;
    }
    if (!appended) {
      ADD_FAILURE() << appended.error().message().toStdString();
      continue;
    }
    EXPECT_TRUE(*appended);
    EXPECT_TRUE(testsupport::samePicture(stitcher.state().image, wholePage(page, c.shift + length)));
  }
  // Without the odd line, frames a whole number of lines apart are the same picture.
  const QImage alike = textPage(-1);
  ScrollStitcher stitcher(viewport(alike, 0, length), 60'000, std::nullopt);
  const auto appended = stitcher.append(viewport(alike, 6 * pitch, length));
  ASSERT_TRUE(appended.has_value());
  EXPECT_FALSE(*appended);
}

// A picked window of a text view: a title bar above lines of text that look alike (the same words, the line's
// number apart), moved by a wheel click that the toolkit turns into pixels ending mid-line. The first frame is
// the frozen screen, where the window still had the focus; from the second on its title bar shows it without.
// Every frame stitches and the result is the page drawn in one piece, each line once, under the first frame's
// title bar.
TEST(ScrollStitcherTest, TextViewsScrolledByPixelsEndingMidLine) {
  enum class Bar { none, same, losesFocus };
  struct Case {
    const char* name;
    int pitch, step, titleBar, length;
    Bar bar;
  };
  const std::vector<Case> cases = {
      {"no band, three lines and a bit", 15, 50, 0, 400, Bar::none},
      {"title bar, three lines and a bit", 15, 50, 30, 430, Bar::same},
      {"title bar, under one line", 17, 12, 30, 430, Bar::same},
      {"title bar, whole lines", 15, 45, 30, 430, Bar::same},
      {"title bar losing the focus, three lines less a bit", 17, 50, 30, 300, Bar::losesFocus},
      {"title bar losing the focus, taller lines", 19, 54, 30, 300, Bar::losesFocus},
      {"title bar losing the focus, long step", 22, 100, 24, 300, Bar::losesFocus},
      {"title bar losing the focus, taller window", 15, 50, 30, 445, Bar::losesFocus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int width = 500, lines = 120, bottom = 4;
    QImage text(width, 4 + lines * c.pitch + 600, QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(c.pitch - 4);
    {
      QPainter painter(&text);
      painter.setFont(font);
      painter.setPen(Qt::black);
      for (int i = 1; i <= lines; ++i) {
        painter.drawText(QPoint(4, 4 + i * c.pitch - 4),
                         QStringLiteral("Line %1 %2").arg(i).arg(QStringLiteral("word ").repeated((i * 7) % 13)));
      }
    }
    const int viewLength = c.length - c.titleBar - bottom;
    const auto frame = [&](int offset, bool focused) {
      QImage shown(width, c.length, QImage::Format_ARGB32_Premultiplied);
      shown.fill(QColor(60, 60, 64));
      QPainter painter(&shown);
      painter.setFont(font);
      if (c.bar != Bar::none) {
        const bool active = focused && c.bar == Bar::losesFocus;
        painter.fillRect(QRect(0, 0, width, c.titleBar), active ? QColor(70, 100, 160) : QColor(220, 220, 224));
        painter.setPen(active ? Qt::white : Qt::black);
        painter.drawText(QRect(0, 0, width, c.titleBar), Qt::AlignCenter, QStringLiteral("Plain notes"));
      }
      painter.drawImage(QPoint(0, c.titleBar), text, QRect(0, offset, width, viewLength));
      return shown;
    };
    ScrollStitcher stitcher(frame(0, true), 60'000, std::nullopt);
    int offset = 0;
    for (int i = 1; i <= 6; ++i) {
      offset += c.step;
      const auto appended = stitcher.append(frame(offset, false));
      ASSERT_TRUE(appended.has_value()) << "frame " << i + 1 << ": " << appended.error().message().toStdString();
      ASSERT_TRUE(*appended) << "frame " << i + 1;
    }
    QImage expected(width, c.length + offset, QImage::Format_ARGB32_Premultiplied);
    {
      QPainter painter(&expected);
      painter.drawImage(QPoint(0, 0), frame(0, true), QRect(0, 0, width, c.titleBar));
      painter.drawImage(QPoint(0, c.titleBar), text, QRect(0, 0, width, viewLength + offset));
      painter.drawImage(QPoint(0, c.titleBar + viewLength + offset), frame(offset, false),
                        QRect(0, c.length - bottom, width, bottom));
    }
    EXPECT_TRUE(testsupport::samePicture(stitcher.state().image, expected));
  }
}

// Frames recorded from another application's Tk text window as `pictavo scroll` took them: 60 lines of 20 rows,
// each on a background of its own colour, in a window whose title bar and 4-pixel bottom edge show the focus. It
// loses the focus after the first frame (the panel takes it), so the first frame's edges are drawn in other
// colours than the rest. The first wheel step moves the text 50 rows, or (as a browser may let a first step go
// by) not at all: that frame changed only in its edges and adds nothing. Every line is in the picture once,
// whole and in order, at each window size; the frame that did not move is no join and reads as a duplicate.
// In the 520 × 420 window, as wish makes it, the focus ring and border down both sides of the text change colour
// too: columns that read alike at every shift, which must not hide the match.
TEST(ScrollStitcherTest, RecordedTextWindowKeepsEveryLine) {
  struct Case {
    const char* size;
    int frames;
    bool stillFirstStep;
  };
  const std::vector<Case> cases = {
      {"500x400", 6, false}, {"500x400", 6, true}, {"400x260", 9, false}, {"400x260", 9, true},
      {"520x420-ring", 6, false}};
  const std::filesystem::path recorded = testsupport::sourceFolder(__FILE__) / "testdata" / "tk-lines";
  const auto frame = [&](const Case& c, const std::string& name) {
    return QImage(QString::fromStdString((recorded / c.size / (name + ".png")).string()));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + (c.stillFirstStep ? ", first step still" : ", first step moves"));
    ScrollStitcher stitcher(frame(c, "frame0"), 60'000, std::nullopt);
    ASSERT_FALSE(stitcher.image().isNull());
    if (c.stillFirstStep) {
      const auto still = stitcher.append(frame(c, "still"), std::nullopt, ScrollAxis::vertical);
      ASSERT_TRUE(still.has_value()) << still.error().message().toStdString();
      EXPECT_FALSE(*still);
      EXPECT_EQ(stitcher.state().frameCount, 1);
    }
    for (int i = 1; i < c.frames; ++i) {
      const auto appended = stitcher.append(frame(c, "frame" + std::to_string(i)), std::nullopt, ScrollAxis::vertical);
      ASSERT_TRUE(appended.has_value()) << i << ": " << appended.error().message().toStdString();
      ASSERT_TRUE(*appended) << i;
    }
    // The first step's shift, which teaches automatic scrolling what a wheel click moves.
    EXPECT_EQ(stitcher.state().frameBottoms[1] - stitcher.state().frameBottoms[0], 50);
    EXPECT_TRUE(holdsEveryLine(stitcher.image(), stitcher.image().width() - 8, 60, 20));
  }
}

TEST(ScrollStitcherTest, DuplicatesAndSizeChangesLeaveEverythingAsItWas) {
  const QImage page = scrollPage(400, 2000);
  ScrollStitcher stitcher(viewport(page, 0, 600), 60'000, std::nullopt);
  ASSERT_TRUE(*stitcher.append(viewport(page, 300, 600)));
  const ScrollStitchState before = stitcher.state();

  const auto duplicate = stitcher.append(viewport(page, 300, 600));
  ASSERT_TRUE(duplicate.has_value());
  EXPECT_FALSE(*duplicate);
  EXPECT_EQ(stitcher.state().frameCount, 2);
  EXPECT_EQ(stitcher.state().image.cacheKey(), before.image.cacheKey());
  EXPECT_TRUE(stitcher.state().canRemoveLast);

  EXPECT_EQ(errorOf(stitcher.append(viewport(page, 500, 601))), StitchError::Kind::sizeMismatch);
  EXPECT_EQ(stitcher.state().frameBottoms, before.frameBottoms);
}

TEST(ScrollStitcherTest, ShortFramesTryOnlyTheAxisTheyFit) {
  // 1,000 x 70: too short to stitch downwards, so it is matched sideways.
  const QImage strip = transposed(scrollPage(70, 1600));
  ScrollStitcher stitcher(strip.copy(0, 0, 1000, 70), 60'000, std::nullopt);
  ASSERT_TRUE(*stitcher.append(strip.copy(400, 0, 1000, 70)));
  EXPECT_EQ(stitcher.state().axis, ScrollAxis::horizontal);
  EXPECT_EQ(stitcher.state().image.width(), 1400);

  QImage small(70, 30, QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::gray);
  ScrollStitcher tiny(small, 60'000, std::nullopt);
  EXPECT_EQ(errorOf(tiny.append(small)), StitchError::Kind::sizeMismatch);
}

// Frames 256 wide sample one to one, so a uniform brightening of the new frame scores exactly its size.
TEST(ScrollStitcherTest, TheMatchMustScoreUnderFive) {
  const QImage page = scrollPage(256, 1400);
  const auto brightened = [](QImage frame, int by) {
    frame = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < frame.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
      for (int x = 0; x < frame.width(); ++x) {
        const QRgb p = line[x];
        line[x] = qRgb(std::max(qRed(p) - 10, 0) + by, std::max(qGreen(p) - 10, 0) + by, std::max(qBlue(p) - 10, 0) + by);
      }
    }
    return frame;
  };
  for (const auto& [by, matches] : std::vector<std::pair<int, bool>>{{0, true}, {4, true}, {5, false}}) {
    SCOPED_TRACE(by);
    ScrollStitcher stitcher(brightened(viewport(page, 0, 600), 0), 60'000, ScrollAxis::vertical);
    const auto appended = stitcher.append(brightened(viewport(page, 280, 600), by));
    if (matches) {
      ASSERT_TRUE(appended.has_value());
      EXPECT_EQ(stitcher.state().frameBottoms.back(), 880);
    } else {
      EXPECT_EQ(errorOf(appended), noOverlap);
    }
  }
}

TEST(ScrollStitcherTest, RepeatingPagesAreAmbiguous) {
  // Stripes every 50 rows: every multiple of 50 matches as well as the true shift.
  QImage stripes(300, 2000, QImage::Format_ARGB32_Premultiplied);
  stripes.fill(Qt::white);
  QPainter painter(&stripes);
  for (int y = 0; y < 2000; y += 50) painter.fillRect(QRect(20, y, 200 + (y / 50 % 2) * 0, 20), QColor(40, 80, 200));
  painter.end();
  ScrollStitcher stitcher(viewport(stripes, 0, 600), 60'000, ScrollAxis::vertical);
  EXPECT_EQ(errorOf(stitcher.append(viewport(stripes, 210, 600))), noOverlap);
  EXPECT_EQ(stitcher.state().frameCount, 1);

  // A typed overlap settles what matching cannot.
  ASSERT_TRUE(*stitcher.append(viewport(stripes, 210, 600), 390));
  EXPECT_TRUE(testsupport::samePicture(stitcher.state().image, stripes.copy(0, 0, 300, 810)));
}

TEST(ScrollStitcherTest, TypedOverlaps) {
  const QImage page = scrollPage(400, 3000);
  struct Case {
    int overlap;
    bool works;
  };
  for (const Case& c : {Case{0, false}, Case{600, false}, Case{-5, false}, Case{1, true}, Case{320, true}}) {
    SCOPED_TRACE(c.overlap);
    ScrollStitcher stitcher(viewport(page, 0, 600), 60'000, std::nullopt);
    const auto appended = stitcher.append(viewport(page, 600 - c.overlap, 600), c.overlap);
    if (!c.works) {
      EXPECT_EQ(errorOf(appended), noOverlap);
      continue;
    }
    ASSERT_TRUE(appended.has_value());
    EXPECT_TRUE(testsupport::samePicture(stitcher.state().image, page.copy(0, 0, 400, 1200 - c.overlap)));
  }
}

// Sticky bands of plain background may be given up when the typed overlap leaves no room for them.
TEST(ScrollStitcherTest, PlainBandsAreReleasedForSmallTypedOverlaps) {
  const QImage page = scrollPage(400, 3000);
  const auto framed = [&](int offset, QColor band) {
    QImage frame = viewport(page, offset, 800);
    QPainter painter(&frame);
    painter.fillRect(QRect(0, 0, 400, 120), band);
    painter.fillRect(QRect(0, 700, 400, 100), band);
    return frame;
  };
  ScrollStitcher plain(framed(0, Qt::white), 60'000, ScrollAxis::vertical);
  ASSERT_TRUE(*plain.append(framed(600, Qt::white), 200));
  EXPECT_EQ(plain.state().header, 0);
  EXPECT_EQ(plain.state().footer, 0);
  EXPECT_EQ(plain.state().image.height(), 1400);

  ScrollStitcher coloured(framed(0, QColor(200, 30, 30)), 60'000, ScrollAxis::vertical);
  EXPECT_EQ(errorOf(coloured.append(framed(600, QColor(200, 30, 30)), 200)), noOverlap);
}

TEST(ScrollStitcherTest, LengthAndPixelLimits) {
  struct Case {
    int length, across, maxLength;
    bool fits;
  };
  for (const Case& c : {Case{60'000, 1000, 60'000, true}, Case{60'001, 1000, 60'000, false},
                        Case{50'000, 2000, 60'000, true}, Case{50'001, 2000, 60'000, false}}) {
    EXPECT_EQ(ScrollStitcher::fitsLimits(c.length, c.across, c.maxLength), c.fits) << c.length << " x " << c.across;
  }
  const QImage page = scrollPage(400, 3000);
  ScrollStitcher stitcher(viewport(page, 0, 600), 900, ScrollAxis::vertical);
  ASSERT_TRUE(*stitcher.append(viewport(page, 300, 600)));
  EXPECT_DOUBLE_EQ(stitcher.usage(), 1.0);
  EXPECT_EQ(errorOf(stitcher.append(viewport(page, 301, 600), 599)), StitchError::Kind::limitReached);
  EXPECT_EQ(stitcher.state().frameCount, 2);
}

TEST(ScrollStitcherTest, UndoAndRestitch) {
  const QImage page = scrollPage(400, 3000);
  const QImage header = headerBar(400, 60);
  const auto frame = [&](int offset) { return viewport(page, offset, 800, header, 60); };
  ScrollStitcher stitcher(frame(0), 60'000, std::nullopt);
  ASSERT_TRUE(*stitcher.append(frame(300)));
  const ScrollStitchState one = stitcher.state();
  ASSERT_TRUE(*stitcher.append(frame(800)));
  EXPECT_TRUE(stitcher.state().canRemoveLast);

  const ScrollStitchState two = stitcher.state();
  const auto failed = stitcher.restitchLast(800);
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->has_value());
  EXPECT_EQ(stitcher.state().frameBottoms, two.frameBottoms);
  EXPECT_EQ(stitcher.state().image.cacheKey(), two.image.cacheKey());
  EXPECT_TRUE(stitcher.state().canRemoveLast);

  const auto again = stitcher.restitchLast(300);
  ASSERT_TRUE(again && again->has_value());
  EXPECT_EQ(stitcher.state().frameBottoms.back(), 1100 + 500);
  EXPECT_TRUE(testsupport::samePicture(stitcher.state().image, wholePage(page, 1600, header, 60)));

  ASSERT_TRUE(stitcher.removeLast());
  EXPECT_FALSE(stitcher.removeLast());
  EXPECT_TRUE(testsupport::samePicture(stitcher.state().image, one.image));
  EXPECT_EQ(stitcher.state().frameBottoms, one.frameBottoms);
  EXPECT_FALSE(stitcher.restitchLast(100).has_value());
}

TEST(ScrollStitcherTest, RemovingBackToOneFrameReopensTheAxis) {
  const QImage page = scrollPage(1000, 1000);
  ScrollStitcher stitcher(page.copy(0, 0, 500, 500), 60'000, std::nullopt);
  ASSERT_TRUE(*stitcher.append(page.copy(0, 200, 500, 500)));
  EXPECT_EQ(stitcher.state().axis, ScrollAxis::vertical);
  ASSERT_TRUE(stitcher.removeLast());
  EXPECT_FALSE(stitcher.state().axisSettled);
  ASSERT_TRUE(*stitcher.append(page.copy(150, 0, 500, 500), std::nullopt, ScrollAxis::horizontal));
  EXPECT_EQ(stitcher.state().axis, ScrollAxis::horizontal);
  EXPECT_EQ(stitcher.state().frameBottoms, (std::vector<int>{500, 650}));
  EXPECT_TRUE(testsupport::samePicture(stitcher.state().image, page.copy(0, 0, 650, 500)));
}

}  // namespace
}  // namespace pictavo
