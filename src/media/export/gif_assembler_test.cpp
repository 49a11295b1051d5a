#include "media/export/gif_assembler.h"

#include <gtest/gtest.h>

#include <string>

namespace pictavo {
namespace {

using Bytes = GIFAssembler::Bytes;

const Bytes kImageData = {0x02, 0x02, 0x44, 0x01, 0x00};  // LZW size 2, one sub-block, terminator

// A 2 x 1 single-image GIF: optional global table (2 colours), optional control extension, one image with an
// optional local table (2 colours), then the trailer.
Bytes singleImage(bool global, bool local, bool control = false, bool interlaced = false,
                  std::string signature = "GIF89a") {
  Bytes b(signature.begin(), signature.end());
  b.insert(b.end(), {0x02, 0x00, 0x01, 0x00, std::uint8_t(global ? 0x80 : 0x00), 0x00, 0x00});
  if (global) b.insert(b.end(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  if (control) b.insert(b.end(), {0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00});
  std::uint8_t packed = (local ? 0x80 : 0x00) | (interlaced ? 0x40 : 0x00) | 0x20;  // 0x20: sort flag
  b.insert(b.end(), {0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, packed});
  if (local) b.insert(b.end(), {0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3});
  b.insert(b.end(), kImageData.begin(), kImageData.end());
  b.push_back(0x3B);
  return b;
}

Bytes frameBlocks(unsigned delay, std::uint8_t packed, const Bytes& table) {
  Bytes out = {0x21, 0xF9, 0x04, 0x04, std::uint8_t(delay & 0xFF), std::uint8_t(delay >> 8), 0x00, 0x00,
               0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, packed};
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), kImageData.begin(), kImageData.end());
  return out;
}

const Bytes kGlobalTable = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
const Bytes kLocalTable = {0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3};

TEST(GIFAssembler, StartWritesTheLoopingHeaderOfThirtyTwoBytes) {
  GIFAssembler assembler;
  assembler.start(0x10140, 0x2D0);  // the width keeps its low 16 bits
  const Bytes expected = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xD0, 0x02, 0x00, 0x00, 0x00,
                          0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                          0x03, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(assembler.data(), expected);
  EXPECT_TRUE(assembler.started());
  EXPECT_EQ(assembler.finished().size(), 33u);
  EXPECT_EQ(assembler.finished().back(), 0x3B);
  EXPECT_EQ(assembler.finished(), assembler.finished());
  EXPECT_EQ(assembler.data().size(), 32u);
}

TEST(GIFAssembler, EachFrameGetsItsOwnControlBlockAndALocalTable) {
  struct Case {
    const char* name;
    Bytes gif;
    std::uint8_t packed;
    Bytes table;
  };
  const Case cases[] = {
      // The global table becomes the local one; the sort flag is cleared, the interlace flag kept.
      {"global only", singleImage(true, false), 0x80, kGlobalTable},
      {"global only, interlaced", singleImage(true, false, false, true), 0xC0, kGlobalTable},
      // The encoder's own control extension is dropped.
      {"global with control", singleImage(true, false, true), 0x80, kGlobalTable},
      {"local kept, global dropped", singleImage(true, true), 0xA0, kLocalTable},
      {"local only", singleImage(false, true), 0xA0, kLocalTable},
      {"GIF87a", singleImage(false, true, false, false, "GIF87a"), 0xA0, kLocalTable},
  };
  for (const Case& c : cases) {
    GIFAssembler assembler;
    ASSERT_TRUE(assembler.add(c.gif, 7)) << c.name;
    EXPECT_EQ(assembler.data(), frameBlocks(7, c.packed, c.table)) << c.name;
  }
}

TEST(GIFAssembler, DelaysAreClampedToSixteenBits) {
  const std::pair<int, unsigned> delays[] = {{-5, 0}, {0, 0}, {7, 7}, {70000, 65535}};
  for (const auto& [given, written] : delays) {
    GIFAssembler assembler;
    assembler.start(2, 1);
    ASSERT_TRUE(assembler.add(singleImage(false, true), given));
    const Bytes& data = assembler.data();
    EXPECT_EQ(data[32 + 4] | (data[32 + 5] << 8), int(written)) << given;
  }
}

TEST(GIFAssembler, FramesFollowEachOtherAndLaterSizesAreKept) {
  GIFAssembler assembler;
  assembler.start(2, 1);
  ASSERT_TRUE(assembler.add(singleImage(false, true), 7));
  Bytes wide = singleImage(false, true);
  wide[13 + 5] = 0x05;  // the second frame's descriptor says 5 wide
  ASSERT_TRUE(assembler.add(wide, 6));
  Bytes expected = assembler.data();
  expected.resize(32);
  const Bytes first = frameBlocks(7, 0xA0, kLocalTable);
  Bytes second = frameBlocks(6, 0xA0, kLocalTable);
  second[8 + 5] = 0x05;
  expected.insert(expected.end(), first.begin(), first.end());
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(assembler.data(), expected);
  EXPECT_EQ(assembler.data()[6], 0x02);  // the logical screen stays as started
}

TEST(GIFAssembler, MalformedFramesLeaveTheDataUnchanged) {
  const Bytes full = singleImage(true, false);
  Bytes headerAndTable(full.begin(), full.begin() + 19);
  Bytes dataPastEnd = singleImage(false, true);
  dataPastEnd.resize(dataPastEnd.size() - 3);  // the sub-block and its terminator cut off
  Bytes extensionOnly = singleImage(false, true);
  extensionOnly.resize(13);
  extensionOnly.insert(extensionOnly.end(), {0x21, 0xFE, 0x03, 'a', 'b', 'c'});
  Bytes extensionEndsFile = extensionOnly;
  extensionEndsFile.push_back(0x00);
  Bytes noTable = singleImage(false, false);
  Bytes trailerFirst = singleImage(false, true);
  trailerFirst.resize(13);
  trailerFirst.push_back(0x3B);
  Bytes shortDescriptor = singleImage(false, true);
  shortDescriptor.resize(13 + 6);
  Bytes shortLocalTable = singleImage(false, true);
  shortLocalTable.resize(13 + 10 + 4);

  struct Case {
    const char* name;
    Bytes gif;
  };
  const Case cases[] = {
      {"shorter than 14 bytes", Bytes(full.begin(), full.begin() + 13)},
      {"other signature", singleImage(false, true, false, false, "GIX89a")},
      {"header and global table only", headerAndTable},
      {"image data past the end", dataPastEnd},
      {"extension without terminator", extensionOnly},
      {"extension ends the file", extensionEndsFile},
      {"no colour table at all", noTable},
      {"trailer before any image", trailerFirst},
      {"descriptor cut short", shortDescriptor},
      {"local table cut short", shortLocalTable},
  };
  for (const Case& c : cases) {
    GIFAssembler assembler;
    assembler.start(2, 1);
    const Bytes before = assembler.data();
    EXPECT_FALSE(assembler.add(c.gif, 7)) << c.name;
    EXPECT_EQ(assembler.data(), before) << c.name;
    EXPECT_TRUE(assembler.started()) << c.name;
  }
}

TEST(GIFAssembler, SkipSubBlocksFindsTheTerminator) {
  const Bytes bytes = {0x02, 0xAA, 0xBB, 0x01, 0xCC, 0x00, 0x3B};
  EXPECT_EQ(GIFAssembler::skipSubBlocks(0, bytes), 6u);
  EXPECT_FALSE(GIFAssembler::skipSubBlocks(0, Bytes{0x02, 0xAA, 0xBB}));
  EXPECT_FALSE(GIFAssembler::skipSubBlocks(0, Bytes{0x05, 0xAA}));
}

}  // namespace
}  // namespace pictavo
