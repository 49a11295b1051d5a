#include "guides/tutorial_document.h"

#include "annotate/beautify_renderer.h"
#include "guides/guide_test_support.h"
#include "platform/json/json_qt.h"


#include <gtest/gtest.h>

namespace pictavo {
namespace {

using guidetest::pngHeader;
using guidetest::pngOf;

std::string base64Png() { return pngOf(QSize(4, 4)).toBase64().toStdString(); }

TEST(TutorialDocumentJson, MissingKeysAndNullsTakeTheirDefaults) {
  const std::string text = R"({"version":1,"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","title":null,"steps":[)"
                           R"({"sequence":3,"title":"Open","imagePNG":")" + base64Png() +
                           R"(","logicalSize":[4,4],"clickPoint":[1,2],"note":null,"modifiers":null}]})";
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  const auto guide = TutorialDocument::decode(text);
  ASSERT_TRUE(guide) << guide.error().message().toStdString();
  EXPECT_EQ(guide->title, QStringLiteral("Step-by-Step Guide"));
  EXPECT_EQ(guide->markerColor, QStringLiteral("#F2382C"));
  EXPECT_GE(guide->createdAt, before);
  ASSERT_EQ(guide->steps.size(), 1u);
  const TutorialStep& step = guide->steps[0];
  EXPECT_FALSE(step.id.isNull());
  EXPECT_TRUE(step.note.isEmpty());
  EXPECT_FALSE(step.isRightClick);
  EXPECT_FALSE(step.modifiers);
  EXPECT_TRUE(step.redactions.isEmpty());
  EXPECT_TRUE(guide->isValid());

  const auto written = json::parse(*guide->encoded());
  const auto& stepJson = written["steps"][0];
  for (const char* key : {"id", "createdAt", "note", "isRightClick", "redactions"}) EXPECT_TRUE(stepJson.contains(key)) << key;
  EXPECT_TRUE(stepJson["redactions"].is_array() && stepJson["redactions"].empty());
  for (const char* key : {"modifiers", "appName", "windowTitle", "screenPoint"}) EXPECT_FALSE(stepJson.contains(key)) << key;

  const auto again = TutorialDocument::decode(*guide->encoded());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *guide);
}

TEST(TutorialDocumentJson, RequiredKeysAndWrongTypesFailToDecode) {
  for (const std::string text : {R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","steps":[]})",
                                 R"({"version":1,"steps":[]})", R"({"version":1,"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF"})",
                                 R"({"version":"1","id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","steps":[]})",
                                 R"({"version":1,"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","steps":[{"sequence":0}]})"}) {
    const auto guide = TutorialDocument::decode(text);
    ASSERT_FALSE(guide) << text;
    EXPECT_TRUE(guide.error().decoding()) << text;
  }
}

TEST(TutorialDocumentJson, SummaryRoundTrips) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Setup"), 2);
  const TutorialSummary summary = TutorialSummary::of(guide, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
  const auto decoded = TutorialSummary::decode(*summary.encoded());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, summary);
  EXPECT_EQ(decoded->stepCount, 2);
  EXPECT_FALSE(TutorialSummary::decode(R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","title":"a"})"));
}

TEST(TutorialDocumentValidity, GuideLimits) {
  struct Row {
    const char* name;
    std::function<void(TutorialDocument&)> change;
    bool valid;
  };
  const std::vector<Row> rows = {
      {"version 2", [](TutorialDocument& g) { g.version = 2; }, false},
      {"200 steps", [](TutorialDocument& g) { g = guidetest::guide(QStringLiteral("x"), 200); }, true},
      {"201 steps", [](TutorialDocument& g) { g = guidetest::guide(QStringLiteral("x"), 201); }, false},
      {"title of 9,999", [](TutorialDocument& g) { g.title = QString(9'999, QLatin1Char('a')); }, true},
      {"title of 10,000", [](TutorialDocument& g) { g.title = QString(10'000, QLatin1Char('a')); }, false},
      {"colour red", [](TutorialDocument& g) { g.markerColor = QStringLiteral("red"); }, false},
      {"colour with spaces", [](TutorialDocument& g) { g.markerColor = QStringLiteral(" #3a8dff "); }, true},
  };
  for (const Row& row : rows) {
    TutorialDocument guide = guidetest::guide(QStringLiteral("Guide"), 1);
    row.change(guide);
    EXPECT_EQ(guide.isValid(), row.valid) << row.name;
    // What the reader refuses from the text alone.
    const auto decoded = TutorialDocument::decode(*guide.encoded());
    if (row.valid) {
      EXPECT_TRUE(decoded && decoded->isValid()) << row.name;
    } else {
      EXPECT_TRUE(!decoded || !decoded->isValid()) << row.name;
    }
  }
}

TEST(TutorialDocumentValidity, StepLimits) {
  struct Row {
    const char* name;
    std::function<void(TutorialStep&)> change;
    bool valid;
  };
  const std::vector<Row> rows = {
      {"width 0.5", [](TutorialStep& s) { s.logicalSize.setWidth(0.5); }, false},
      {"width 1", [](TutorialStep& s) { s.logicalSize.setWidth(1); }, true},
      {"width 100,000", [](TutorialStep& s) { s.logicalSize.setWidth(100'000); }, true},
      {"width 100,001", [](TutorialStep& s) { s.logicalSize.setWidth(100'001); }, false},
      {"500 redactions", [](TutorialStep& s) { s.redactions = QList<QRectF>(500, QRectF(0, 0, 1, 1)); }, true},
      {"501 redactions", [](TutorialStep& s) { s.redactions = QList<QRectF>(501, QRectF(0, 0, 1, 1)); }, false},
      {"redaction not finite", [](TutorialStep& s) { s.redactions = {QRectF(0, 0, qInf(), 1)}; }, false},
      {"modifiers of 8", [](TutorialStep& s) { s.modifiers = QString(8, QLatin1Char('x')); }, true},
      {"modifiers of 9", [](TutorialStep& s) { s.modifiers = QString(9, QLatin1Char('x')); }, false},
      {"empty modifiers", [](TutorialStep& s) { s.modifiers = QString(); }, true},
      {"click NaN", [](TutorialStep& s) { s.clickPoint = QPointF(qQNaN(), 0); }, false},
      {"screen point far", [](TutorialStep& s) { s.screenPoint = QPointF(0, 1'000'000); }, false},
      {"JPEG", [](TutorialStep& s) { s.imagePNG = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, 0); }, false},
      {"60,001 x 10", [](TutorialStep& s) { s.imagePNG = pngHeader(60'001, 10); }, false},
      {"20,000 x 5,001", [](TutorialStep& s) { s.imagePNG = pngHeader(20'000, 5'001); }, false},
      {"10,000 x 10,000", [](TutorialStep& s) { s.imagePNG = pngHeader(10'000, 10'000); }, true},
  };
  for (const Row& row : rows) {
    TutorialStep step = guidetest::step(QStringLiteral("Open"));
    row.change(step);
    EXPECT_EQ(step.isValid(), row.valid) << row.name;
  }
}

TEST(TutorialDocumentEdits, MoveRemoveAndMerge) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("g"), 3);
  const auto titles = [&] {
    QStringList list;
    for (const TutorialStep& s : guide.steps) list << s.title + QString::number(s.sequence);
    return list.join(QLatin1Char(' '));
  };
  guide.moveStep(2, 2);
  guide.moveStep(0, 3);
  guide.moveStep(-1, 0);
  EXPECT_EQ(titles(), QStringLiteral("Step 10 Step 21 Step 32"));
  guide.moveStep(0, 2);
  EXPECT_EQ(titles(), QStringLiteral("Step 20 Step 31 Step 12"));
  guide.removeStep(3);
  guide.removeStep(0);
  EXPECT_EQ(titles(), QStringLiteral("Step 30 Step 11"));

  guide.mergeStepWithNext(1);  // the last step: nothing to merge with
  EXPECT_EQ(guide.steps.size(), 2u);
  guide.steps[0].note = QStringLiteral("A");
  guide.steps[1].title = QStringLiteral("B");
  guide.steps[1].note = QStringLiteral("   ");
  guide.mergeStepWithNext(0);
  ASSERT_EQ(guide.steps.size(), 1u);
  EXPECT_EQ(guide.steps[0].note, QStringLiteral("A\nB"));
  EXPECT_EQ(guide.steps[0].title, QStringLiteral("Step 3"));
  guide.mergeStepWithNext(0);
  EXPECT_EQ(guide.steps.size(), 1u);
}

TEST(TutorialStepTexts, ClickAndAppLines) {
  TutorialStep step = guidetest::step(QStringLiteral("Open"));
  EXPECT_EQ(step.clickDescription(), QStringLiteral("Left click"));
  step.modifiers = QString();
  EXPECT_EQ(step.clickDescription(), QStringLiteral("Left click"));
  step.modifiers = QStringLiteral("⌘⇧");
  EXPECT_EQ(step.clickDescription(), QStringLiteral("Ctrl+Shift-click"));
  step.isRightClick = true;
  step.screenPoint = QPointF(-0.5, 10.5);
  EXPECT_EQ(step.clickDescription(), QStringLiteral("Right click · (-1, 11)"));
  EXPECT_FALSE(step.appDescription());
  step.windowTitle = QStringLiteral("Settings");
  EXPECT_EQ(step.appDescription(), QStringLiteral("Settings"));
  step.appName = QStringLiteral("Files");
  EXPECT_EQ(step.appDescription(), QStringLiteral("Files · Settings"));
  const QString identity = step.imageIdentity();
  step.imagePNG = pngOf(QSize(5, 5));
  EXPECT_NE(step.imageIdentity(), identity);
}

// The image editor's document of a step's 80 × 60 picture, as it comes back with `crop` and `frame`.
CaptureDocument editedScreenshot(std::optional<QRectF> crop, std::optional<BeautifyStyle> frame = std::nullopt) {
  QImage picture(160, 120, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  CaptureDocument document =
      *CaptureDocument::make(picture, QSizeF(80, 60), {}, QStringLiteral("Step"), CaptureKind::area, std::nullopt);
  document.crop = crop;
  document.beautify = frame;
  return document;
}

TEST(TutorialStepEditedScreenshot, TheClickFollowsTheKeptPartAndRedactionsGo) {
  struct Row {
    const char* name;
    std::optional<QRectF> crop;
    QSizeF size;
    QPointF click;
  };
  const Row rows[] = {
      {"uncropped", std::nullopt, QSizeF(80, 60), QPointF(50, 40)},
      {"cropped around the click", QRectF(20, 10, 40, 40), QSizeF(40, 40), QPointF(30, 30)},
      {"cropped away from the click: clamped to the edge", QRectF(0, 0, 30, 30), QSizeF(30, 30), QPointF(30, 30)},
  };
  TutorialStep step = guidetest::step(QStringLiteral("Click “Save”"));
  step.clickPoint = QPointF(50, 40);
  step.redactions = {QRectF(1, 1, 10, 10)};
  const QByteArray png = guidetest::pngOf(QSize(12, 9), Qt::red);
  for (const Row& row : rows) {
    const auto edited = step.applyingEditedScreenshot(editedScreenshot(row.crop), png);
    ASSERT_TRUE(edited) << row.name;
    EXPECT_EQ(edited->logicalSize, row.size) << row.name;
    EXPECT_EQ(edited->clickPoint, row.click) << row.name;
    EXPECT_TRUE(edited->redactions.isEmpty()) << row.name;
    EXPECT_EQ(edited->imagePNG, png) << row.name;
    EXPECT_EQ(edited->id, step.id) << row.name;
    EXPECT_EQ(edited->title, step.title) << row.name;
  }
}

TEST(TutorialStepEditedScreenshot, InAFrameTheClickKeepsItsPlaceOnThePicture) {
  TutorialStep step = guidetest::step(QStringLiteral("Framed"));
  step.clickPoint = QPointF(50, 40);
  BeautifyStyle frame;
  frame.enabled = true;
  const CaptureDocument document = editedScreenshot(QRectF(20, 10, 40, 40), frame);
  const auto edited = step.applyingEditedScreenshot(document, guidetest::pngOf(QSize(8, 8)));
  ASSERT_TRUE(edited);
  const QSizeF canvas = document.contentSize();
  ASSERT_GT(canvas.width(), 40) << "the frame adds a margin";
  EXPECT_EQ(edited->logicalSize, canvas);
  const QRectF picture = BeautifyRenderer::imageRect(frame, QSizeF(40, 40), canvas);
  EXPECT_EQ(edited->clickPoint, picture.topLeft() + QPointF(30, 30));

  frame.enabled = false;
  const auto unframed =
      step.applyingEditedScreenshot(editedScreenshot(QRectF(20, 10, 40, 40), frame), guidetest::pngOf(QSize(8, 8)));
  ASSERT_TRUE(unframed);
  EXPECT_EQ(unframed->clickPoint, QPointF(30, 30)) << "a frame switched off is no frame";
}

TEST(TutorialStepEditedScreenshot, AnOutputAGuideCannotHoldIsRefused) {
  const TutorialStep step = guidetest::step(QStringLiteral("Wide"));
  CaptureDocument document = editedScreenshot(std::nullopt);
  document.logicalSize = QSizeF(150'000, 10);
  const auto edited = step.applyingEditedScreenshot(document, guidetest::pngOf(QSize(8, 8)));
  ASSERT_FALSE(edited);
  EXPECT_EQ(edited.error(), TutorialScreenshotError::tooLarge);
  EXPECT_EQ(message(edited.error()), QStringLiteral("The edited screenshot is too large to keep in a guide."));
}

}  // namespace
}  // namespace pictavo
