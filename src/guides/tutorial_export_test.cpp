#include "guides/tutorial_export.h"

#include "app/test_pictures.h"
#include "foundation/theme/color_code.h"
#include "guides/guide_test_support.h"
#include "guides/tutorial_style.h"
#include "platform/paths/app_paths.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using guidetest::run;

TutorialExportOptions fixedOptions() {
  TutorialExportOptions options;
  options.language = QStringLiteral("en");
  return options;
}

std::string readAll(const fs::path& path) {
  std::ifstream input(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(input), {});
}

fs::path freshFolder(const char* name) {
  const fs::path folder = AppPaths::caches() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// MARK: - HTML

TEST(TutorialHTMLExport, AGuideWithoutStepsIsTheHeadAndHeading) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("&\"<>'"), 0);
  TutorialExportOptions options = fixedOptions();
  options.footer = true;
  options.footerText.clear();
  const auto page = TutorialExport::html(guide, options);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->toStdString(),
            "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><meta name=\"viewport\" "
            "content=\"width=device-width,initial-scale=1\">\n<title>&amp;&quot;&lt;&gt;'</title><style>"
            "body{max-width:960px;margin:40px auto;padding:0 24px;font:16px/1.6 system-ui;color:#171A19}"
            "section{margin:32px 0;break-inside:avoid}img{max-width:100%;height:auto;border:1px solid #E2E5E3;"
            "border-radius:8px}p{white-space:pre-wrap}footer{color:#646A67;font-size:13px}</style>\n"
            "<h1>&amp;&quot;&lt;&gt;'</h1><footer></footer></html>");
}

TEST(TutorialHTMLExport, SectionsCarryHeadingsNotesAndPictures) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Guide"), 3);
  guide.steps[0].title = QStringLiteral("Open\nthe &amp; menu");
  guide.steps[0].note = QStringLiteral("Line one\nline <two>");
  guide.steps[1].note = QStringLiteral(" ");
  TutorialExportOptions options = fixedOptions();
  const auto page = TutorialExport::html(guide, options);
  ASSERT_TRUE(page);
  const QString text = *page;
  EXPECT_TRUE(text.contains(QStringLiteral("<h1>Guide</h1><section><h2>1. Open the &amp;amp; menu</h2>"
                                           "<p>Line one\nline &lt;two&gt;</p><img alt=\"1. Open the &amp;amp; menu\" "
                                           "src=\"data:image/png;base64,")));
  EXPECT_TRUE(text.contains(QStringLiteral("</section>\n<section><h2>2. Step 2</h2><p> </p><img")));
  EXPECT_TRUE(text.contains(QStringLiteral("</section>\n<section><h2>3. Step 3</h2><img")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\"></section></html>")));

  options.onePerPage = false;
  EXPECT_EQ(*TutorialExport::html(guide, options), text);
  options.includeNotes = false;
  options.showNumbers = false;
  const QString plain = *TutorialExport::html(guide, options);
  EXPECT_FALSE(plain.contains(QStringLiteral("<p>")));
  EXPECT_TRUE(plain.contains(QStringLiteral("<section><h2>Step 2</h2><img alt=\"Step 2\"")));
}

TEST(TutorialHTMLExport, AnotherParserReadsThePageAndItsPictures) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Tom & Jerry's \"guide\""), 2);
  guide.steps[1].note = QStringLiteral("<script>alert(1)</script>");
  const auto page = TutorialExport::html(guide, fixedOptions());
  ASSERT_TRUE(page);
  const char* script = R"(
import base64, sys
from html.parser import HTMLParser
class Reader(HTMLParser):
    def __init__(self):
        super().__init__(); self.tags = []; self.text = {}; self.where = None; self.images = []
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag); self.where = tag
        if tag == 'img':
            src = dict(attrs)['src']; assert src.startswith('data:image/png;base64,')
            png = base64.b64decode(src.split(',', 1)[1], validate=True); assert png[:8] == b'\x89PNG\r\n\x1a\n'
            self.images.append(dict(attrs)['alt'])
    def handle_data(self, data):
        if self.where: self.text.setdefault(self.where, []).append(data)
r = Reader(); r.feed(sys.stdin.read()); r.close()
assert 'script' not in r.tags, r.tags
print(r.text['title'][0]); print(r.text['p'][0]); print('|'.join(r.images))
)";
  const auto result = run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)}, page->toUtf8());
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.out.toStdString(), "Tom & Jerry's \"guide\"\n<script>alert(1)</script>\n1. Step 1|2. Step 2\n");
}

// MARK: - Markdown

TEST(TutorialMarkdownExport, Escaping) {
  struct Row {
    QString text;
    bool block;
    QString escaped;
  };
  const QString nbsp(QChar(0x00A0));
  const std::vector<Row> rows = {
      {QStringLiteral("# Intro"), false, QStringLiteral("\\# Intro")},
      {QStringLiteral("*new*"), false, QStringLiteral("\\*new\\*")},
      {QStringLiteral("- item"), false, QStringLiteral("- item")},
      {QStringLiteral("1. Open"), true, QStringLiteral("1\\. Open")},
      {QStringLiteral("12) Next"), true, QStringLiteral("12\\) Next")},
      {QStringLiteral("- item"), true, QStringLiteral("\\- item")},
      {QStringLiteral("+1"), true, QStringLiteral("\\+1")},
      {QStringLiteral("a. b"), true, QStringLiteral("a. b")},
      {QStringLiteral(". b"), true, QStringLiteral(". b")},
      {QStringLiteral("  x"), true, nbsp + nbsp + QStringLiteral("x")},
      {QStringLiteral("\tx"), true, QString(4, QChar(0x00A0)) + QStringLiteral("x")},
      {QStringLiteral("a\n\nb"), true, QStringLiteral("a  \n  \nb")},
      {QStringLiteral("a\r\n\r\nb"), true, QStringLiteral("a  \n  \nb")},
      {QStringLiteral(" "), true, nbsp},
      {QStringLiteral("<a|b>&~`_[x]\\"), false, QStringLiteral("\\<a\\|b\\>\\&\\~\\`\\_\\[x\\]\\\\")},
  };
  for (const Row& row : rows) EXPECT_EQ(TutorialExport::markdownEscape(row.text, row.block), row.escaped) << row.text.toStdString();
}

TEST(TutorialMarkdownExport, TheFolderHoldsTheReadmeAndNumberedPictures) {
  const fs::path folder = freshFolder("markdown-export");
  TutorialDocument guide = guidetest::guide(QStringLiteral("Set *up*"), 10);
  guide.steps[0].note = QStringLiteral("1. Open\nthen close");
  guide.steps[1].note = QStringLiteral(" ");
  TutorialExportOptions options = fixedOptions();
  options.footer = true;
  options.footerText = QStringLiteral("Made here");
  const fs::path destination = folder / "Guide";
  ASSERT_TRUE(TutorialExport::markdown(guide, destination, options));
  const std::string readme = readAll(destination / "README.md");
  EXPECT_TRUE(readme.starts_with("# Set \\*up\\*\n\n## 1. Step 1\n\n1\\. Open  \nthen close\n\n![1. Step 1](images/step-001.png)\n\n"
                                 "## 2. Step 2\n\n\u00A0\n\n![2. Step 2](images/step-002.png)\n\n"))
      << readme;
  EXPECT_TRUE(readme.ends_with("![10. Step 10](images/step-010.png)\n\n---\n\nMade here\n")) << readme;
  EXPECT_EQ(QImage(QString::fromStdString((destination / "images" / "step-010.png").string())).size(), QSize(160, 120));

  // Another Markdown reader keeps the numbered note line a paragraph, not a list.
  const auto rendered = run(QStringLiteral("cmark"), {QString::fromStdString((destination / "README.md").string())});
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err.toStdString();
  EXPECT_TRUE(rendered.out.contains("<p>1. Open<br />\nthen close</p>")) << rendered.out.toStdString();
  EXPECT_FALSE(rendered.out.contains("<ol")) << rendered.out.toStdString();
  EXPECT_TRUE(rendered.out.contains("<h1>Set *up*</h1>")) << rendered.out.toStdString();
  EXPECT_TRUE(rendered.out.contains(R"(<img src="images/step-003.png" alt="3. Step 3" />)")) << rendered.out.toStdString();
}

TEST(TutorialMarkdownExport, AnEarlierExportIsReplacedInPlaceAndAnythingElseGoesToTheTrash) {
  const fs::path folder = freshFolder("markdown-replace");
  const fs::path trash = AppPaths::home() / ".local/share/Trash/files";
  fs::remove_all(trash.parent_path());
  const fs::path destination = folder / "Guide";
  ASSERT_TRUE(TutorialExport::markdown(guidetest::guide(QStringLiteral("First"), 2), destination, fixedOptions()));
  std::ofstream(destination / ".DS_Store") << "x";
  std::ofstream(destination / "images" / ".DS_Store") << "x";
  EXPECT_TRUE(TutorialExport::isReplaceableMarkdownExport(destination));
  ASSERT_TRUE(TutorialExport::markdown(guidetest::guide(QStringLiteral("Second"), 1), destination, fixedOptions()));
  EXPECT_TRUE(readAll(destination / "README.md").starts_with("# Second"));
  EXPECT_FALSE(fs::exists(destination / "images" / "step-002.png"));
  EXPECT_FALSE(fs::exists(trash));

  struct Row {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Row> rows = {
      {"a folder with a file the user added",
       [](const fs::path& at) {
         fs::create_directories(at / "images");
         std::ofstream(at / "README.md") << "mine";
         std::ofstream(at / "notes.txt") << "mine";
       }},
      {"a folder with only a README", [](const fs::path& at) {
         fs::create_directories(at);
         std::ofstream(at / "README.md") << "mine";
       }},
      {"a plain file", [](const fs::path& at) { std::ofstream(at) << "mine"; }},
      {"an images file", [](const fs::path& at) {
         fs::create_directories(at);
         std::ofstream(at / "README.md") << "mine";
         std::ofstream(at / "images") << "mine";
       }},
  };
  for (const Row& row : rows) {
    fs::remove_all(destination);
    fs::remove_all(trash.parent_path());
    row.make(destination);
    EXPECT_FALSE(TutorialExport::isReplaceableMarkdownExport(destination)) << row.name;
    ASSERT_TRUE(TutorialExport::markdown(guidetest::guide(QStringLiteral("New"), 1), destination, fixedOptions())) << row.name;
    EXPECT_TRUE(readAll(destination / "README.md").starts_with("# New")) << row.name;
    ASSERT_TRUE(fs::exists(trash)) << row.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(trash), fs::directory_iterator()), 1) << row.name;
  }
}

TEST(TutorialMarkdownExport, AFailedPictureLeavesTheDestinationAndNoStagingFolder) {
  const fs::path folder = freshFolder("markdown-failure");
  const fs::path destination = folder / "Guide";
  ASSERT_TRUE(TutorialExport::markdown(guidetest::guide(QStringLiteral("Kept"), 1), destination, fixedOptions()));
  TutorialDocument broken = guidetest::guide(QStringLiteral("Broken"), 2);
  broken.steps[1].imagePNG = guidetest::pngHeader(4, 4);
  const auto result = TutorialExport::markdown(broken, destination, fixedOptions());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is(CaptureError::Kind::imageUnavailable));
  EXPECT_TRUE(readAll(destination / "README.md").starts_with("# Kept"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// MARK: - PDF

struct PdfFacts {
  int pages = -1;
  QString pageSize;
  QString title;
  QString text;
};

PdfFacts inspect(const fs::path& file) {
  const QString path = QString::fromStdString(file.string());
  PdfFacts facts;
  const auto info = run(QStringLiteral("pdfinfo"), {path});
  const auto check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
  const QString infoText = QString::fromUtf8(info.out);
  // pdfinfo refuses a file without pages; qpdf counts them either way.
  const auto pages = run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path});
  if (pages.exitCode == 0) facts.pages = pages.out.trimmed().toInt();
  const auto size = QRegularExpression(QStringLiteral("Page size:\\s+(\\S+ x \\S+) pts")).match(infoText);
  if (size.hasMatch()) facts.pageSize = size.captured(1);
  const auto title = QRegularExpression(QStringLiteral("(?m)^Title:\\s+(.*)$")).match(infoText);
  if (title.hasMatch()) facts.title = title.captured(1);
  facts.text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out);
  return facts;
}

TEST(TutorialPDFExport, PagesFollowTheLayout) {
  const fs::path folder = freshFolder("pdf-export");
  struct Row {
    int steps;
    bool onePerPage;
    int pages;
    const char* size;
  };
  for (const Row& row : {Row{3, false, 2, "595 x 842"}, Row{3, true, 3, "842 x 595"}, Row{0, true, 0, ""}}) {
    TutorialDocument guide = guidetest::guide(QStringLiteral("Setup\nguide"), row.steps);
    TutorialExportOptions options = fixedOptions();
    options.onePerPage = row.onePerPage;
    options.footer = true;
    options.footerText = QStringLiteral("Footer line");
    const fs::path file = folder / "guide.pdf";
    ASSERT_TRUE(TutorialExport::pdf(guide, file, options));
    EXPECT_EQ(TutorialExport::pdfPageCount(guide, options), row.pages);
    const PdfFacts facts = inspect(file);
    EXPECT_EQ(facts.pages, row.pages) << row.steps << row.onePerPage;
    if (row.pages == 0) continue;
    EXPECT_EQ(facts.pageSize, QString::fromLatin1(row.size));
    EXPECT_EQ(facts.title, QStringLiteral("Setup guide"));
    for (int page = 1; page <= row.pages; ++page)
      EXPECT_TRUE(facts.text.contains(QStringLiteral("Setup guide · %1").arg(page))) << facts.text.toStdString();
    EXPECT_EQ(facts.text.count(QStringLiteral("Footer line")), row.pages);
    EXPECT_TRUE(facts.text.contains(QStringLiteral("3. Step 3")));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST(TutorialPDFExport, LongNotesContinueOnPagesOfTheirOwn) {
  const fs::path folder = freshFolder("pdf-continued");
  TutorialDocument guide = guidetest::guide(QStringLiteral("Long"), 2);
  QStringList words;
  for (int i = 0; i < 400; ++i) words << QStringLiteral("word%1").arg(i);
  guide.steps[0].note = words.join(QLatin1Char(' '));
  TutorialExportOptions options = fixedOptions();
  options.onePerPage = false;
  const fs::path file = folder / "long.pdf";
  ASSERT_TRUE(TutorialExport::pdf(guide, file, options));
  const PdfFacts facts = inspect(file);
  EXPECT_EQ(facts.pages, 3) << "step 1, its continuation, then step 2 on a fresh page";
  for (const QString& word : {QStringLiteral("word0"), QStringLiteral("word199"), QStringLiteral("word399")})
    EXPECT_EQ(facts.text.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))), 1) << word.toStdString();
  const qsizetype second = facts.text.indexOf(QStringLiteral("Long · 3"));
  EXPECT_GT(facts.text.indexOf(QStringLiteral("2. Step 2")), second) << "the next step starts on the third page";
}

TEST(TutorialPDFExport, AFolderThatCannotHoldTheFileFailsAndKeepsTheDestination) {
  const fs::path folder = freshFolder("pdf-failure");
  const fs::path file = folder / "guide.pdf";
  std::ofstream(file) << "earlier";
  TutorialDocument broken = guidetest::guide(QStringLiteral("Broken"), 1);
  broken.steps[0].imagePNG = guidetest::pngHeader(4, 4);
  const auto failed = TutorialExport::pdf(broken, file, fixedOptions());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is(CaptureError::Kind::imageUnavailable));
  EXPECT_EQ(readAll(file), "earlier");
  const auto missing = TutorialExport::pdf(broken, folder / "absent" / "guide.pdf", fixedOptions());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(CaptureError::Kind::imageUnavailable));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The bounds of the pixels of `color` (each channel within a few levels).
QRect areaOf(const QImage& image, QColor color) {
  QRect area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - color.red()) < 8 && std::abs(c.green() - color.green()) < 8 &&
          std::abs(c.blue() - color.blue()) < 8)
        area |= QRect(x, y, 1, 1);
    }
  return area;
}

TEST(TutorialPDFExport, RingsOfAClickNearAnEdgeShowWhole) {
  const fs::path folder = freshFolder("pdf-edge-rings");
  TutorialDocument guide = guidetest::guide(QStringLiteral("Edges"), 0);
  guide.markerColor = ColorCode::hexString(TutorialStyle::markerColors().front().color);
  for (const guidetest::EdgeClick& click : guidetest::edgeClicks) {
    guide.steps.push_back(guidetest::step(QString::fromUtf8(click.name), QSize(400, 200), QSizeF(200, 100)));
    guide.steps.back().clickPoint = click.point;
  }
  const fs::path file = folder / "edges.pdf";
  ASSERT_TRUE(TutorialExport::pdf(guide, file, fixedOptions()));
  const QString prefix = QString::fromStdString((folder / "page").string());
  ASSERT_EQ(run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                             QString::fromStdString(file.string()), prefix})
                .exitCode,
            0);
  std::vector<QImage> pages;
  for (std::size_t i = 0; i < guidetest::edgeClicks.size(); ++i) {
    const guidetest::EdgeClick& click = guidetest::edgeClicks[i];
    const QImage page = QImage(prefix + QStringLiteral("-%1.png").arg(i + 1)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull()) << click.name;
    pages.push_back(page);
    const QRect picture = areaOf(page, QColor(40, 120, 200));
    ASSERT_GT(picture.width(), 200) << click.name;
    const double scale = picture.width() / 200.0;
    const QPointF center(picture.left() + click.point.x() * scale, picture.top() + (100 - click.point.y()) * scale);
    const double radius = TutorialStyle::markerDiameter / 2 * scale;
    EXPECT_FALSE(picture.contains(QRectF(center, QSizeF()).adjusted(-radius, -radius, radius, radius).toAlignedRect()))
        << click.name << ": the ring passes the picture's edge";
    EXPECT_EQ(guidetest::ringGaps(page, center, radius), std::vector<int>{}) << click.name;
  }
  const QString path = testing::picturePath(QStringLiteral("guide-pdf-edge-rings.png"));
  EXPECT_TRUE(testing::sideBySide(pages).save(path)) << path.toStdString();
}

// Pictures whose markers and numbers are drawn and encoded again take more than the stored ones: what the sheet
// says is counted from what each export writes.
TEST(TutorialExportEstimates, TheCountedSizeIsWhatTheExportWrites) {
  const fs::path folder = freshFolder("counted");
  TutorialDocument guide = guidetest::guide(QStringLiteral("Counted"), 3);
  guide.steps[1].note = QStringLiteral("A note that is shown.");
  TutorialExportOptions options = fixedOptions();
  options.footer = true;
  const auto sizeOf = [](const fs::path& item) {
    if (!fs::is_directory(item)) return std::int64_t(fs::file_size(item));
    std::int64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(item))
      if (entry.is_regular_file()) total += std::int64_t(entry.file_size());
    return total;
  };
  using F = TutorialExportOptions::Format;
  for (const bool onePerPage : {true, false}) {
    options.onePerPage = onePerPage;
    ASSERT_TRUE(TutorialExport::pdf(guide, folder / "guide.pdf", options));
    ASSERT_TRUE(TutorialExport::htmlFile(guide, folder / "guide.html", options));
    ASSERT_TRUE(TutorialExport::markdown(guide, folder / "Guide", options));
    EXPECT_EQ(TutorialExport::encodedBytes(guide, F::pdf, options), sizeOf(folder / "guide.pdf")) << onePerPage;
    EXPECT_EQ(TutorialExport::encodedBytes(guide, F::html, options), sizeOf(folder / "guide.html"));
    EXPECT_EQ(TutorialExport::encodedBytes(guide, F::markdown, options), sizeOf(folder / "Guide"));
  }
  TutorialDocument broken = guidetest::guide(QStringLiteral("Broken"), 1);
  broken.steps[0].imagePNG = guidetest::pngHeader(4, 4);
  EXPECT_FALSE(TutorialExport::encodedBytes(broken, F::pdf, options));
}

TEST(TutorialExportEstimates, SizesFromTheStoredPictures) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("g"), 3);
  for (TutorialStep& step : guide.steps) step.imagePNG = QByteArray(1'000, 'x');
  TutorialExportOptions options;
  options.onePerPage = false;
  EXPECT_EQ(TutorialExport::estimatedBytes(guide, TutorialExportOptions::Format::html, options), 8'096);
  EXPECT_EQ(TutorialExport::estimatedBytes(guide, TutorialExportOptions::Format::markdown, options), 4'024);
  EXPECT_EQ(TutorialExport::estimatedBytes(guide, TutorialExportOptions::Format::pdf, options), 27'000);
}

}  // namespace
}  // namespace pictavo
