#include "capture/store/capture_document.h"

#include "capture/store/document_test_support.h"
#include "capture/store/encoded_pixels.h"
#include "platform/json/json_qt.h"
#include "platform/files/file_ops.h"
#include "platform/testing/source_path.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace pictavo {
namespace {

using testsupport::documentWith;
using testsupport::pngHeaderOnly;

std::filesystem::path scratch(const char* name) {
  return std::filesystem::path(QDir::tempPath().toStdString()) / name;
}

AnnotationItem textItem(QString text) {
  AnnotationItem item(AnnotationTool::text, RgbaColor{1, 0, 0, 1}, StrokeSize::medium, {10, 10}, {40, 20});
  item.text = std::move(text);
  return item;
}

// Documents over a header-only PNG: validation reads the header and must never need more.
CaptureDocument headerDocument(quint32 w, quint32 h, QSizeF logical) {
  CaptureDocument document = documentWith({4, 4}, {2, 2});
  document.basePNG = pngHeaderOnly(w, h);
  document.logicalSize = logical;
  return document;
}

struct LimitRow {
  const char* name;
  std::function<void(CaptureDocument&)> change;
  bool valid;
};

TEST(CaptureDocumentTest, ValidationLimitsOnEachSide) {
  const QString oneGrapheme = QStringLiteral("a") + QString(319'999, QChar(0x0301));  // 639,999 UTF-8 bytes
  const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(json::referenceDateMilliseconds, Qt::UTC);
  const LimitRow rows[] = {
      {"version 1", [](auto&) {}, true},
      {"version 2", [](auto& d) { d.version = 2; }, false},
      {"png 404,000,000 bytes", [](auto& d) { d.basePNG.resize(404'000'000); }, true},
      {"png 404,000,001 bytes", [](auto& d) { d.basePNG.resize(404'000'001); }, false},
      {"10,000 annotations", [](auto& d) { d.annotations.resize(10'000); }, true},
      {"10,001 annotations", [](auto& d) { d.annotations.resize(10'001); }, false},
      {"title 9,999 characters", [](auto& d) { d.title = QString(9'999, QChar(u'é')); }, true},
      {"title 10,000 characters", [](auto& d) { d.title = QString(10'000, QChar(u'x')); }, false},
      {"title 639,999 bytes", [&](auto& d) { d.title = oneGrapheme; }, true},
      {"title 640,000 bytes", [&](auto& d) { d.title = oneGrapheme + QChar(u'b'); }, false},
      {"created just inside", [&](auto& d) { d.createdAt = epoch.addMSecs(9'999'999'999'999); }, true},
      {"created at the limit", [&](auto& d) { d.createdAt = epoch.addMSecs(10'000'000'000'000); }, false},
      {"created at minus the limit", [&](auto& d) { d.createdAt = epoch.addMSecs(-10'000'000'000'000); }, false},
      {"frames -1", [](auto& d) { d.frameCount = -1; }, false},
      {"frames 0", [](auto& d) { d.frameCount = 0; }, true},
      {"frames 1,000,000", [](auto& d) { d.frameCount = 1'000'000; }, true},
      {"frames 1,000,001", [](auto& d) { d.frameCount = 1'000'001; }, false},
      {"2,000,000 points",
       [](auto& d) { d.annotations = {AnnotationItem{}}; d.annotations[0].points.resize(2'000'000); }, true},
      {"2,000,001 points",
       [](auto& d) { d.annotations = {AnnotationItem{}, AnnotationItem{}};
                     d.annotations[0].points.resize(1'000'000); d.annotations[1].points.resize(1'000'001); }, false},
      {"1,000,000 text units", [](auto& d) { d.annotations = {textItem(QString(1'000'000, u'x'))}; }, true},
      {"1,000,001 text units",
       [](auto& d) { d.annotations = {textItem(QString(500'000, u'x')), textItem(QString(500'001, u'x'))}; }, false},
      {"192 MiB of images",
       [](auto& d) { d.annotations = {AnnotationItem{}}; d.annotations[0].image = QByteArray(201'326'592, Qt::Uninitialized); }, true},
      {"192 MiB and a byte of images",
       [](auto& d) { d.annotations = {AnnotationItem{}}; d.annotations[0].image = QByteArray(201'326'593, Qt::Uninitialized); }, false},
      {"crop 2 x 2", [](auto& d) { d.crop = QRectF(0, 0, 2, 2); }, true},
      {"crop 1.99 wide", [](auto& d) { d.crop = QRectF(0, 0, 1.99, 20); }, false},
      {"crop not finite", [](auto& d) { d.crop = QRectF(0, 0, NAN, 20); }, false},
      {"crop wholly outside", [](auto& d) { d.crop = QRectF(200, 200, 20, 20); }, false},
      {"crop overlap 2 wide, 1 high", [](auto& d) { d.crop = QRectF(10, 49, 20, 10); }, true},
      {"framing valid", [](auto& d) { d.beautify = BeautifyStyle{}; }, true},
      {"framing invalid", [](auto& d) { d.beautify = BeautifyStyle{}; d.beautify->padding = 401; }, false},
      {"window radius 200", [](auto& d) { d.windowShadow = WindowShadow{QRectF(1, 1, 90, 40), 200, true}; }, true},
      {"window radius 200.5", [](auto& d) { d.windowShadow = WindowShadow{QRectF(1, 1, 90, 40), 200.5, true}; }, false},
      {"window radius negative", [](auto& d) { d.windowShadow = WindowShadow{QRectF(1, 1, 90, 40), -0.5, true}; }, false},
      {"window 1 beyond", [](auto& d) { d.windowShadow = WindowShadow{QRectF(-1, -1, 102, 52), 8, true}; }, true},
      {"window 1.5 beyond", [](auto& d) { d.windowShadow = WindowShadow{QRectF(-1.5, -1.5, 103, 53), 8, true}; }, false},
      {"window 1.9 wide", [](auto& d) { d.windowShadow = WindowShadow{QRectF(1, 1, 1.9, 40), 0, true}; }, false},
      {"scale 0.05", [](auto& d) { d.outputScale = 0.05; }, true},
      {"scale 0.0499", [](auto& d) { d.outputScale = 0.0499; }, false},
      {"scale 2", [](auto& d) { d.outputScale = 2; }, true},
      {"scale 2.01", [](auto& d) { d.outputScale = 2.01; }, false},
      {"scale NaN", [](auto& d) { d.outputScale = NAN; }, false},
      {"scale infinite", [](auto& d) { d.outputScale = INFINITY; }, false},
      {"app 1,000 characters", [](auto& d) { d.sourceApp = QString(1'000, u'ß'); }, true},
      {"app 1,001 characters", [](auto& d) { d.sourceApp = QString(1'001, u'a'); }, false},
      {"app 64,000 bytes", [](auto& d) { d.sourceApp = QStringLiteral("a") + QString(31'999, QChar(0x0301)) + u'x'; }, true},
      {"app 64,001 bytes", [](auto& d) { d.sourceApp = QStringLiteral("a") + QString(32'000, QChar(0x0301)); }, false},
  };
  for (const LimitRow& row : rows) {
    CaptureDocument document = headerDocument(200, 100, {100, 50});
    row.change(document);
    EXPECT_EQ(document.validate().has_value(), row.valid) << row.name;
    if (!row.valid && !document.validate()) {
      EXPECT_EQ(document.validate().error(), CaptureError::invalidProject());
    }
  }
}

TEST(CaptureDocumentTest, PictureAndLogicalSizeLimits) {
  const struct {
    quint32 w, h;
    QSizeF logical;
    bool valid;
  } rows[] = {
      {2, 2, {2, 2}, true},           {1, 2, {2, 2}, false},           {32, 32, {2, 2}, true},
      {33, 32, {2, 2}, false},        {100, 50, {100, 50}, true},      {99, 50, {100, 50}, false},
      {60'000, 2, {3'750, 2}, true},  {60'001, 2, {3'750.1, 2}, false}, {10'000, 10'000, {10'000, 10'000}, true},
      {60'000, 2'000, {60'000, 2'000}, false},  // 120,000,000 pixels
      {3'000, 2'000, {100, 100}, false},        // more than 16 pixels per point
      {4, 4, {1.999, 2}, false},      {4, 4, {NAN, 2}, false},
  };
  for (const auto& row : rows) {
    const CaptureDocument document = headerDocument(row.w, row.h, row.logical);
    EXPECT_EQ(document.validate().has_value(), row.valid) << row.w << " x " << row.h;
  }
  CaptureDocument jpeg = documentWith({4, 4}, {4, 4});
  jpeg.basePNG = QByteArray("\xFF\xD8\xFF\xE0", 4) + jpeg.basePNG;
  EXPECT_FALSE(jpeg.validate());
}

TEST(CaptureDocumentTest, ConstructionRaisesTheLogicalSizeAndCachesThePicture) {
  QImage picture(3000, 2000, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  auto document = CaptureDocument::make(picture, {100, 100}, {}, QStringLiteral("Shot"), CaptureKind::window,
                                        QStringLiteral("Files"));
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->logicalSize, QSizeF(187.5, 125));
  EXPECT_EQ(document->version, 1);
  EXPECT_EQ(document->kind, CaptureKind::window);
  EXPECT_FALSE(document->crop || document->beautify || document->outputScale || document->frameCount ||
               document->windowShadow);
  EXPECT_EQ(document->basePixelSize(), QSize(3000, 2000));
  EXPECT_TRUE(EncodedPixels::image(document->id, document->basePNG));

  EXPECT_EQ(CaptureDocument::make(QImage(), {10, 10}, {}, {}, CaptureKind::area, {}).error(),
            CaptureError::imageUnavailable());
  QImage tiny(1, 1, QImage::Format_RGB32);
  tiny.fill(Qt::white);
  EXPECT_EQ(CaptureDocument::make(tiny, {1, 1}, {}, {}, CaptureKind::area, {}).error(),
            CaptureError::invalidProject());
}

CaptureDocument fullDocument() {
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  AnnotationItem arrow(AnnotationTool::arrow, RgbaColor{0, 0.5, 1, 1}, StrokeSize::large, {5, 5}, {60, 30});
  document.annotations = {arrow, textItem(QStringLiteral("Grüße / hello"))};
  document.crop = QRectF(4.5, 3, 80, 40.25);
  document.beautify = BeautifyStyle{};
  document.outputScale = 0.75;
  document.sourceApp = QStringLiteral("Terminal");
  document.frameCount = 12;
  document.windowShadow = WindowShadow{QRectF(2, 2, 90, 40), 10, false};
  document.title = QStringLiteral("Ärger / Freude");
  return document;
}

TEST(CaptureDocumentTest, EncodingRoundTripsAndFollowsTheWritingRules) {
  const CaptureDocument document = fullDocument();
  const std::string text = document.encoded().value();
  EXPECT_EQ(text.find("null"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_EQ(text.find(", "), std::string::npos);
  EXPECT_NE(text.find(R"("title":"Ärger \/ Freude")"), std::string::npos);
  EXPECT_NE(text.find(json::uuidString(document.id).toStdString()), std::string::npos);
  EXPECT_EQ(CaptureDocument::decode(text).value(), document);

  CaptureDocument bare = documentWith({20, 10}, {10, 5});
  bare.kind.reset();
  const std::string bareText = bare.encoded().value();
  for (const char* key : {"crop", "beautify", "outputScale", "kind", "sourceApp", "frameCount", "windowShadow"})
    EXPECT_EQ(bareText.find(std::string("\"") + key + "\""), std::string::npos) << key;
  EXPECT_EQ(CaptureDocument::decode(bareText).value(), bare);
}

TEST(CaptureDocumentTest, DecodingRules) {
  nlohmann::json base = nlohmann::json::parse(documentWith({20, 10}, {10, 5}).encoded().value());

  nlohmann::json noVersion = base;
  noVersion.erase("version");
  const auto missing = CaptureDocument::decode(noVersion.dump());
  ASSERT_FALSE(missing);
  ASSERT_TRUE(missing.error().decoding());
  EXPECT_EQ(missing.error().decoding()->key, "version");

  for (const nlohmann::json& kind : {nlohmann::json("video"), nlohmann::json(5), nlohmann::json::object()}) {
    nlohmann::json odd = base;
    odd["kind"] = kind;
    odd["somethingNew"] = {1, 2};
    const auto read = CaptureDocument::decode(odd.dump());
    ASSERT_TRUE(read) << kind.dump();
    EXPECT_EQ(read->kind, std::nullopt);
    EXPECT_TRUE(read->validate());
  }

  nlohmann::json badPng = base;
  badPng["basePNG"] = "***not base64***";
  EXPECT_TRUE(CaptureDocument::decode(badPng.dump()).error().decoding());

  nlohmann::json version2 = base;
  version2["version"] = 2;
  EXPECT_TRUE(CaptureDocument::decode(version2.dump()));  // decodes; validation refuses it
  EXPECT_FALSE(CaptureDocument::decode(version2.dump())->validate());
}

struct HostileRow {
  const char* name;
  std::function<std::string(const std::string& base)> text;
};

// Each is refused while it is parsed: nothing past the limit is ever built.
TEST(CaptureDocumentTest, HostileTextsAreRefusedWhileParsed) {
  const std::string base = documentWith({20, 10}, {10, 5}).encoded().value();
  const auto withKey = [](const std::string& text, const std::string& key, const std::string& value) {
    return "{\"" + key + "\":" + value + "," + text.substr(1);
  };
  const auto repeated = [](const std::string& item, int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) list += (i ? "," : "") + item;
    return list + "]";
  };
  const HostileRow rows[] = {
      {"10,001 annotations that could never decode",
       [&](const std::string& b) { return withKey(b, "annotations", repeated("0", 10'001)); }},
      {"a million empty annotations",
       [&](const std::string& b) { return withKey(b, "annotations", repeated("{}", 1'000'000)); }},
      {"nesting 200,000 deep under an unknown key",
       [&](const std::string& b) { return withKey(b, "zz", std::string(200'000, '[') + std::string(200'000, ']')); }},
      {"nesting 17 deep under an unknown key",
       [&](const std::string& b) { return withKey(b, "zz", std::string(16, '[') + std::string(16, ']')); }},
  };
  for (const HostileRow& row : rows) {
    const auto decoded = CaptureDocument::decode(row.text(base));
    ASSERT_FALSE(decoded) << row.name;
    EXPECT_TRUE(decoded.error().is(CaptureError::Kind::invalidProject)) << row.name;
  }
  EXPECT_TRUE(CaptureDocument::decode(withKey(base, "zz", std::string(15, '[') + std::string(15, ']'))));
}

// Read with plain reads: a file cut short while it is parsed reads as no JSON, never a bus error.
TEST(CaptureDocumentTest, AFileThatShrinksWhileReadIsRefused) {
  nlohmann::json padded = nlohmann::json::parse(documentWith({20, 10}, {10, 5}).encoded().value());
  padded["zz"] = std::string(16 << 20, 'a');
  const std::string text = padded.dump();
  const auto path = scratch("shrinking.orbeni");
  const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
  std::atomic<bool> reading = true;
  std::thread cutter([&] {
    while (reading) {
      ASSERT_EQ(::ftruncate(fd, 4096), 0);
      ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
    }
  });
  for (int round = 0; round < 12; ++round) {
    const auto read = CaptureDocument::read(path);
    if (!read) {
      EXPECT_TRUE(read.error().decoding()) << read.error().message().toStdString();
    }
  }
  reading = false;
  cutter.join();
  ::close(fd);
}

TEST(CaptureDocumentTest, HostileFilesAreRefusedBeforeTheExpensiveWork) {
  nlohmann::json base = nlohmann::json::parse(documentWith({20, 10}, {10, 5}).encoded().value());

  // A picture that claims to be 100,000 pixels wide: refused from its header, never decoded.
  nlohmann::json huge = base;
  huge["basePNG"] = (pngHeaderOnly(100'000, 100'000) + QByteArray(64, '\0')).toBase64().toStdString();
  huge["logicalSize"] = {100'000, 100'000};
  const auto path = scratch("huge.orbeni");
  ASSERT_TRUE(FileOps::writeAtomically(path, huge.dump()));
  EXPECT_TRUE(CaptureDocument::read(path).error().is(CaptureError::Kind::invalidProject));
}

TEST(CaptureDocumentTest, FileSizeGateAndLinks) {
  const auto tooLarge = scratch("large.orbeni");
  const auto atLimit = scratch("limit.orbeni");
  for (auto [path, size] : {std::pair{tooLarge, 941'319'849L}, std::pair{atLimit, 941'319'848L}}) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);  // sparse: nothing is really written
    ::close(fd);
  }
  EXPECT_TRUE(CaptureDocument::read(tooLarge).error().is(CaptureError::Kind::invalidProject));
  EXPECT_TRUE(CaptureDocument::read(atLimit).error().decoding());  // passes the gate, then is no JSON

  EXPECT_TRUE(CaptureDocument::read(std::filesystem::path(QDir::tempPath().toStdString()))
                  .error()
                  .is(CaptureError::Kind::invalidProject));
  EXPECT_EQ(CaptureDocument::read(scratch("missing.orbeni")).error().posixCode(), ENOENT);

  const CaptureDocument document = fullDocument();
  const auto file = scratch("linked.orbeni");
  ASSERT_TRUE(document.write(file));
  std::filesystem::create_symlink(file, scratch("link.orbeni"));
  EXPECT_EQ(CaptureDocument::read(scratch("link.orbeni")).value(), document);
}

TEST(CaptureDocumentTest, InvalidWriteLeavesTheOldFile) {
  const auto file = scratch("kept.orbeni");
  const CaptureDocument good = fullDocument();
  ASSERT_TRUE(good.write(file));
  const std::string before = FileOps::readFile(file, 1 << 30).value();

  CaptureDocument bad = good;
  bad.outputScale = 3;
  EXPECT_EQ(bad.write(file).error().capture()->kind, CaptureError::Kind::invalidProject);
  EXPECT_EQ(FileOps::readFile(file, 1 << 30).value(), before);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    files += entry.path().filename().string().starts_with(".kept") ? 1 : 0;
  EXPECT_EQ(files, 0u);  // no temporary left behind
}

TEST(CaptureDocumentTest, HandWrittenProjectFixturesKeepReading) {
  const auto folder = testsupport::sourceFolder(__FILE__) / "testdata" / "projects";
  const auto window = CaptureDocument::read(folder / "window.orbeni");
  ASSERT_TRUE(window) << window.error().message().toStdString();
  EXPECT_EQ(json::uuidString(window->id), QStringLiteral("C0FFEE00-1234-4ABC-8DEF-0123456789AB"));
  EXPECT_EQ(window->title, QStringLiteral("Build log / errors"));
  EXPECT_EQ(window->basePixelSize(), QSize(16, 8));
  EXPECT_EQ(window->logicalSize, QSizeF(8, 4));
  ASSERT_EQ(window->annotations.size(), 1u);
  EXPECT_EQ(window->annotations[0].tool, AnnotationTool::rectangle);
  EXPECT_EQ(window->windowShadow, (WindowShadow{QRectF(1, 0.5, 6, 3), 1, false}));
  EXPECT_EQ(window->kind, CaptureKind::window);
  EXPECT_EQ(window->outputScale, 1.5);
  EXPECT_TRUE(window->decodeBaseImage());

  const auto minimal = CaptureDocument::read(folder / "minimal.orbeni");
  ASSERT_TRUE(minimal) << minimal.error().message().toStdString();
  EXPECT_TRUE(minimal->annotations.empty());
  EXPECT_EQ(minimal->kind, std::nullopt);  // "kind": "video" reads as no kind
}

}  // namespace
}  // namespace pictavo
