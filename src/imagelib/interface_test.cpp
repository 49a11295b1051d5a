#include "imagelib/imagelib.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::imagelib {
namespace {

using namespace testing;

struct Outcome {
  bool success = false;
  std::uint32_t code = 0;
  std::string message;
  Bytes data;
};

Outcome compress(ByteView input, const CompressionParameters& p) {
  ByteArray out{nullptr, 0};
  static const std::uint8_t kNoBytes = 0;
  const CompressionResult r = c_compress_in_memory(input.empty() ? &kNoBytes : input.data(), input.size(), &out, p);
  Outcome o{r.success == 1, r.error_code, r.message ? r.message : "<null>", {}};
  if (out.data) o.data.assign(out.data, out.data + out.len);
  c_free_string(r.message);
  c_free_byte_array(out);
  return o;
}

Outcome convert(const std::filesystem::path& in, const std::filesystem::path& out, std::uint32_t target,
                const CompressionParameters& p) {
  const CompressionResult r = c_convert(in.c_str(), out.c_str(), target, p);
  Outcome o{r.success == 1, r.error_code, r.message ? r.message : "<null>", {}};
  c_free_string(r.message);
  return o;
}

TEST(ImageLibInterface, NullInputFailsAndLeavesTheOutputAlone) {
  std::uint8_t marker = 7;
  ByteArray out{&marker, 99};
  const CompressionResult r = c_compress_in_memory(nullptr, 10, &out, bridgeParameters());
  EXPECT_EQ(r.success, 0);
  EXPECT_EQ(r.error_code, 1001u);
  EXPECT_STREQ(r.message, "Null pointer provided");
  EXPECT_EQ(out.data, &marker);
  EXPECT_EQ(out.len, 99u);
  c_free_string(r.message);

  const std::uint8_t byte = 0;
  const CompressionResult r2 = c_compress_in_memory(&byte, 1, nullptr, bridgeParameters());
  EXPECT_EQ(r2.error_code, 1001u);
  c_free_string(r2.message);
  const CompressionResult r3 = c_convert(nullptr, "/x", 3, bridgeParameters());
  EXPECT_EQ(r3.error_code, 1001u);
  c_free_string(r3.message);
}

TEST(ImageLibInterface, FreeFunctionsAcceptNull) {
  c_free_byte_array(ByteArray{nullptr, 5});
  c_free_string(nullptr);
}

TEST(ImageLibInterface, SuccessCarriesAnEmptyMessageAndTheBytes) {
  const Bytes png = pngOf(screenshot(64, 48));
  const Outcome o = compress(png, bridgeParameters(80, true));
  ASSERT_TRUE(o.success) << o.message;
  EXPECT_EQ(o.code, 0u);
  EXPECT_EQ(o.message, "");
  EXPECT_EQ(sniffKind(o.data), ImageKind::png);
}

// Every failure code the in-memory entry produces, rendered as "message [code]".
TEST(ImageLibInterface, InMemoryFailureTable) {
  const Bytes png = pngOf(screenshot(32, 24));
  Bytes truncatedPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
  const Bytes tiff{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  const Bytes fakeWebp{'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'E', 'B', 'P', 'J', 'U', 'N', 'K'};
  Bytes fakeJpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 2};
  auto lossy101 = bridgeParameters(101, false);
  auto lossless = bridgeParameters(80, true);

  struct Case {
    const char* name;
    Bytes input;
    CompressionParameters parameters;
    std::uint32_t code;
    std::string message;
  };
  const Case cases[] = {
      {"empty", {}, bridgeParameters(), 10200, "Format not supported for compression in memory [10200]"},
      {"gif", gif, bridgeParameters(), 10200, "Format not supported for compression in memory [10200]"},
      {"tiff", tiff, bridgeParameters(), 10200, "Format not supported for compression in memory [10200]"},
      {"quality above 100", png, lossy101, 20205, "VALUE_OUT_OF_RANGE [20205]"},
      {"truncated png lossy", truncatedPng, bridgeParameters(), 20204, ""},
      {"truncated png lossless", truncatedPng, lossless, 20210,
       "Missing data in the file; the file is truncated [20210]"},
      {"webp without a stream", fakeWebp, bridgeParameters(80, false, false), 20304, "null_decoder [20304]"},
      {"broken jpeg", fakeJpeg, bridgeParameters(), 20100, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = compress(c.input, c.parameters);
    EXPECT_FALSE(o.success);
    EXPECT_EQ(o.code, c.code);
    EXPECT_TRUE(o.data.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(o.message, c.message);
    } else {
      EXPECT_TRUE(o.message.ends_with(" [" + std::to_string(c.code) + "]")) << o.message;
    }
  }
}

TEST(ImageLibInterface, EmptyInputGivesNullOutput) {
  const std::uint8_t byte = 0;
  std::uint8_t marker = 1;
  ByteArray out{&marker, 3};
  const CompressionResult r = c_compress_in_memory(&byte, 0, &out, bridgeParameters());
  EXPECT_EQ(r.error_code, 10200u);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.len, 0u);
  c_free_string(r.message);
}

TEST(ImageLibInterface, ConversionFailureTable) {
  const auto png = tempFile("input.png");
  writeFile(png, pngOf(screenshot(16, 12)));
  const auto gif = tempFile("input.gif");
  writeFile(gif, Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B});
  const auto webp = tempFile("input.webp");
  writeFile(webp, Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'});
  const auto out = tempFile("out.bin");

  struct Case {
    const char* name;
    std::filesystem::path input;
    std::filesystem::path output;
    std::uint32_t target;
    std::uint32_t code;
    std::string message;
  };
  const Case cases[] = {
      {"png to png", png, out, 1, 10406, "Cannot convert to the same format [10406]"},
      {"webp to webp, not read in full", webp, out, 3, 10406, "Cannot convert to the same format [10406]"},
      {"unknown target", png, out, 5, 10411, "Output format is unknown [10400] [10411]"},
      {"target above 5", png, out, 9, 10411, "Output format is unknown [10400] [10411]"},
      {"missing file", tempFile("missing.png"), out, 3, 10410, "No such file or directory (os error 2) [10410]"},
      {"gif has no decoder", gif, out, 1, 10411, "The image format Gif is not supported [10403] [10411]"},
      {"no gif encoder", png, out, 2, 10411, "The image format Gif is not supported [10404] [10411]"},
      {"no tiff encoder", png, out, 4, 10411, "The image format Tiff is not supported [10404] [10411]"},
      {"output folder missing", png, tempFile("no-such-folder") / "x.webp", 3, 10412,
       "No such file or directory (os error 2) [10412]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = convert(c.input, c.output, c.target, bridgeParameters());
    EXPECT_FALSE(o.success);
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.message, c.message);
  }
}

TEST(ImageLibInterface, UnrecognisedInputWithTargetOtherIsTheSameFormat) {
  const auto text = tempFile("notes.txt");
  writeFile(text, Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(convert(text, tempFile("o"), 5, bridgeParameters()).code, 10406u);
}

TEST(ImageLibInterface, ConvertWritesTheOutputFileAndLeavesTheInput) {
  const Bytes source = pngOf(screenshot(40, 30));
  const auto in = tempFile("convert-in.png");
  writeFile(in, source);
  const auto out = tempFile("convert-out.webp");
  writeFile(out, Bytes(5000, 1));  // replaced, not appended to
  const Outcome o = convert(in, out, 3, bridgeParameters(100, true, false));
  ASSERT_TRUE(o.success) << o.message;
  EXPECT_EQ(readFile(in), source);
  const Bytes written = readFile(out);
  EXPECT_EQ(sniffKind(written), ImageKind::webp);
  EXPECT_TRUE(samePixels(peerDecode(written), peerDecode(source)));
}

}  // namespace
}  // namespace pictavo::imagelib
