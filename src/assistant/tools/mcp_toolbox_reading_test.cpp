#include "assistant/tools/mcp_toolbox_test_support.h"

namespace pictavo::testing {
namespace {

// The 200 × 100 picture of a 100 × 50 point screen area at (100, 50) top-left on a 900 point high display.
MCPToolbox::Recognized twoTimesPicture(bool onScreen) {
  MCPToolbox::Recognized recognized;
  recognized.width = 200;
  recognized.height = 100;
  recognized.primaryHeight = 900;
  if (onScreen) recognized.screenRect = QRectF(100, 900 - 50 - 50, 100, 50);
  return recognized;
}

TEST(ReadingAnswers, BoxesArePicturePixelsAndScreenPointsFromTheTopLeft) {
  const QRectF topLeftBlock(0, 0.9, 0.5, 0.1);
  EXPECT_EQ(MCPToolboxAnswers::boxFields(topLeftBlock, twoTimesPicture(false)),
            MCPValue({{"box", {{"x", 0.0}, {"y", 0.0}, {"width", 100.0}, {"height", 10.0}}}}));
  EXPECT_EQ(MCPToolboxAnswers::boxFields(topLeftBlock, twoTimesPicture(true))["screen_box"],
            MCPValue({{"x", 100.0}, {"y", 50.0}, {"width", 50.0}, {"height", 5.0}}));
  EXPECT_EQ(MCPToolboxAnswers::frameDictionary(QRectF(10.04, 20.05, 100.44, 50.55)),
            MCPValue({{"x", 10.0}, {"y", 20.1}, {"width", 100.4}, {"height", 50.6}}));
}

TEST(ReadingAnswers, EmptyResultsAreAnswersNotErrors) {
  const auto nothing = MCPToolbox::Outcome<MCPToolbox::Recognized>(twoTimesPicture(false));
  EXPECT_EQ(MCPToolboxAnswers::textAnswer(nothing, false).joinedText(), "No text found.");
  EXPECT_EQ(*MCPJSON::parse(MCPToolboxAnswers::textAnswer(nothing, true).joinedText()),
            MCPValue({{"text", ""}, {"blocks", MCPValue::array()}, {"image_width", 200}, {"image_height", 100}}));
  EXPECT_EQ(*MCPJSON::parse(MCPToolboxAnswers::codesAnswer(nothing).joinedText()),
            MCPValue({{"count", 0}, {"codes", MCPValue::array()}}));
  const MCPToolbox::Outcome<MCPToolbox::Recognized> failed =
      std::unexpected(MCPFailure{"There's no file at /x.png.", MCPErrorKind::usage});
  EXPECT_EQ(MCPToolboxAnswers::codesAnswer(failed).errorKind(), MCPErrorKind::usage);
}

class ReadingTools : public ToolboxTest {
 protected:
  MCPToolboxActions actions() override {
    MCPToolboxActions table = ToolboxTest::actions();
    table.recognize = [this](const QImage& image, const RecognitionLanguages&) -> Recognized<CaptureRecognitionResult> {
      seenSizes.push_back(image.size());
      if (fails) return std::unexpected(RecognitionError::failed(QStringLiteral("The model is missing.")));
      CaptureRecognitionResult result;
      result.blocks.push_back({QStringLiteral("Total 42"), QRectF(0, 0.9, 0.5, 0.1), {QStringLiteral("Total 42")}});
      result.codes.push_back({QStringLiteral("https://example.org"), QRectF(0.5, 0, 0.5, 0.5)});
      result.codes.push_back({QStringLiteral("WIFI:S:home;;"), QRectF(0, 0, 0.25, 0.25)});
      return result;
    };
    return table;
  }
  std::vector<QSize> seenSizes;
  bool fails = false;
};

TEST_F(ReadingTools, ScreenTargetsCarryScreenBoxesAndFilesDoNot) {
  const auto fromScreen = call("recognize_text", R"({"target":"region","x":100,"y":50,"width":100,"height":50,"include_boxes":true})");
  ASSERT_TRUE(fromScreen && !fromScreen->isError()) << fromScreen->joinedText();
  const MCPValue block = fieldsOf(*fromScreen)["blocks"][0];
  EXPECT_EQ(block["screen_box"], MCPValue({{"x", 100.0}, {"y", 50.0}, {"width", 50.0}, {"height", 5.0}}));
  EXPECT_EQ(seenSizes.back(), QSize(200, 100));

  const QString path = QDir::tempPath() + QStringLiteral("/codes.png");
  solidImage(64, 32, Qt::white).save(path);
  const MCPValue codes = fieldsOf(*call("read_qr_codes", R"({"file_path":")" + path.toStdString() + R"("})"));
  EXPECT_EQ(codes["count"], 2);
  EXPECT_EQ(codes["codes"][0]["text"], "https://example.org");
  EXPECT_FALSE(codes["codes"][0].contains("screen_box"));
  const auto fromFile =
      call("recognize_text", R"({"file_path":")" + path.toStdString() + R"(","include_boxes":true})");
  ASSERT_TRUE(fromFile && !fromFile->isError()) << (fromFile ? fromFile->joinedText() : std::string("no answer"));
  const MCPValue fileBlock = fieldsOf(*fromFile)["blocks"][0];
  EXPECT_EQ(fileBlock["text"], "Total 42");
  EXPECT_FALSE(fileBlock.contains("screen_box"));
}

TEST_F(ReadingTools, FailuresNameTheirStep) {
  fails = true;
  auto answer = call("recognize_text", R"({"target":"screen"})");
  EXPECT_EQ(answer->joinedText(), "Text recognition failed: The model is missing.");
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::failed);
  answer = call("read_qr_codes", R"({"file_path":"/no/such.png"})");
  EXPECT_EQ(answer->joinedText(), "There's no file at /no/such.png.");
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::usage);
}

}  // namespace
}  // namespace pictavo::testing
