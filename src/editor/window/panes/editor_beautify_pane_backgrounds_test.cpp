#include "editor/window/panes/editor_beautify_pane.h"

#include "annotate/beautify_image_files.h"
#include "capture/store/document_test_support.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/panes/beautify_background_picture.h"
#include "editor/window/panes/editor_background_swatch.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

fs::path testFile(const char* name) { return fs::path(QDir::tempPath().toStdString()) / name; }

void writeBytes(const fs::path& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

quint32 crc32Of(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= quint8(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type, 4) + data;
  QByteArray out;
  for (const quint32 v : {quint32(data.size())})
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
  out += body;
  const quint32 crc = crc32Of(body);
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char((crc >> shift) & 0xFF));
  return out;
}

// A well-formed PNG of a few hundred bytes whose header declares `side` × `side` pixels.
QByteArray pngDeclaring(quint32 side) {
  QByteArray header;
  for (const quint32 v : {side, side})
    for (int shift = 24; shift >= 0; shift -= 8) header.append(char((v >> shift) & 0xFF));
  header.append("\x08\x02\x00\x00\x00", 5);
  const QByteArray rows = qCompress(QByteArray(4096, '\0')).mid(4);  // a zlib stream without Qt's length
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows) + pngChunk("IEND", {});
}

QString toastTitle() {
  if (!Toast::panel() || !Toast::panel()->isVisible()) return {};
  return firstSubview<Label>(Toast::panel(), QStringLiteral("toast.title"))->text();
}

TEST(BeautifyBackgroundPicture, DecodesAtTheBackgroundSizeAndNeverWhole) {
  writeBytes(testFile("small.png"), testsupport::pngBytes(testsupport::coordinateImage(300, 200)));
  writeBytes(testFile("large.png"), testsupport::pngBytes(testsupport::coordinateImage(3000, 1500)));
  writeBytes(testFile("huge.png"), pngDeclaring(100'000));
  writeBytes(testFile("words.png"), QByteArray("not a picture"));
  struct Case {
    const char* name;
    std::optional<QSize> size;
  };
  const Case cases[] = {
      {"small.png", QSize(300, 200)},
      {"large.png", QSize(2400, 1200)},
      {"huge.png", std::nullopt},
      {"words.png", std::nullopt},
      {"missing.png", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<QImage> decoded = BeautifyBackgroundPicture::decode(testFile(c.name));
    EXPECT_EQ(decoded ? std::optional<QSize>(decoded->size()) : std::nullopt, c.size) << c.name;
  }
}

class BeautifyPicturesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Toast::hide();
    DesktopPicture::setUrlForScreen({});
  }
  std::optional<BeautifyStyle> style() const { return canvas.document().beautify; }

  EditingCanvas canvas{testsupport::editorDocument()};
};

TEST_F(BeautifyPicturesTest, AFileDeclaringBillionsOfPixelsIsRefusedAndChangesNothing) {
  EditorBeautifyPane pane(canvas);
  pane.refresh();
  const fs::path file = testFile("declares-huge.png");
  writeBytes(file, pngDeclaring(100'000));
  pane.useBackgroundFile(file);
  ASSERT_TRUE(processEventsUntil([] { return !toastTitle().isEmpty(); }));
  EXPECT_EQ(toastTitle(), QStringLiteral("That picture can't be used as a background"));
  EXPECT_FALSE(style());
  EXPECT_FALSE(canvas.canUndo());
}

// A picture the style already holds (from a project, a preset or the settings) that the canvas leaves out.
TEST(BeautifyPicturesNote, APictureThatCantBeDrawnIsSaidSoUnderTheSwatches) {
  const struct {
    const char* name;
    QByteArray bytes;
    bool said;
  } rows[] = {
      {"a picture that draws", testsupport::pngBytes(testsupport::coordinateImage(60, 40)), false},
      {"past the pixel budget", pngDeclaring(100'000), true},
      {"damaged", QByteArray("\x89PNG\r\n\x1a\nnot really"), true},
  };
  for (const auto& row : rows) {
    CaptureDocument document = testsupport::editorDocument();
    BeautifyStyle style;
    style.image = row.bytes;
    document.beautify = style;
    EditingCanvas canvas(document);
    EditorBeautifyPane pane(canvas);
    pane.refresh();
    EXPECT_TRUE(pane.imageBackground()->isChosen()) << row.name;
    EXPECT_EQ(!pane.pictureNote()->isHidden(), row.said) << row.name;
    if (row.said) {
      EXPECT_EQ(pane.pictureNote()->text(),
                QStringLiteral("The background picture can't be shown: it's damaged or too large to open. Choose "
                               "another background."));
      EXPECT_EQ(pane.imageBackground()->accessibleDescription(), pane.pictureNote()->text()) << row.name;
    }
  }
}

TEST_F(BeautifyPicturesTest, AChosenFileBecomesTheBackgroundPicture) {
  EditorBeautifyPane pane(canvas);
  pane.refresh();
  const fs::path file = testFile("backdrop.png");
  writeBytes(file, testsupport::pngBytes(testsupport::coordinateImage(3000, 1500)));
  pane.useBackgroundFile(file);
  ASSERT_TRUE(processEventsUntil([&] { return style().has_value(); }));
  ASSERT_TRUE(style()->image);
  const QImage stored = QImage::fromData(*style()->image);
  EXPECT_EQ(stored.size(), QSize(2400, 1200));
  EXPECT_TRUE(pane.imageBackground()->isChosen());
  EXPECT_FALSE(pane.desktopBackground()->isChosen());
}

TEST_F(BeautifyPicturesTest, TheDesktopPictureIsChosenOnlyInThePaneThatAppliedIt) {
  const fs::path file = testFile("desktop.png");
  QImage desktop(640, 400, QImage::Format_RGB32);
  desktop.fill(QColor(20, 90, 160));
  writeBytes(file, testsupport::pngBytes(desktop));
  DesktopPicture::setUrlForScreen([file](const QString&) { return std::optional<fs::path>(file); });
  {
    EditorBeautifyPane pane(canvas);
    pane.refresh();
    // The swatch's thumbnail arrives from the pool.
    ASSERT_TRUE(processEventsUntil([&] { return !pane.desktopBackground()->symbol(); }));
    EXPECT_TRUE(pane.desktopBackground()->painter());
    pane.desktopChosen();
    ASSERT_TRUE(processEventsUntil([&] { return style().has_value(); }));
    ASSERT_TRUE(style()->image);
    EXPECT_EQ(pane.desktopImage(), style()->image);
    EXPECT_TRUE(pane.desktopBackground()->isChosen());
    EXPECT_FALSE(pane.imageBackground()->isChosen());
  }
  // The choice is not kept with the document: a new pane shows the picture as a chosen image.
  EditorBeautifyPane later(canvas);
  later.refresh();
  EXPECT_FALSE(later.desktopBackground()->isChosen());
  EXPECT_TRUE(later.imageBackground()->isChosen());
}

TEST_F(BeautifyPicturesTest, WithoutADesktopPictureTheDesktopSwatchSaysSo) {
  DesktopPicture::setUrlForScreen([](const QString&) { return std::optional<fs::path>(); });
  EditorBeautifyPane pane(canvas);
  pane.refresh();
  pane.desktopChosen();
  EXPECT_EQ(toastTitle(), QStringLiteral("The desktop picture can't be used as a background"));
  EXPECT_FALSE(style());
  EXPECT_EQ(pane.desktopBackground()->symbol(), QStringLiteral("menubar.dock.rectangle"));
}

}  // namespace
}  // namespace pictavo
