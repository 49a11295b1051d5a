#include "recognition/terminal_words.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(TerminalWords, LettersDrawnLikeDigitsAreDigitsOnlyInAHexadecimalNumber) {
  const struct {
    const char* read;
    const char* expected;
  } rows[] = {
      {"Checksum alb2c3d4e5f60718 matches", "Checksum a1b2c3d4e5f60718 matches"},
      {"commit 9f3c2e7lO4ab", "commit 9f3c2e7104ab"},
      {"Checksum albZc3d4e5f60718 matches", "Checksum a1b2c3d4e5f60718 matches"},
      {"9F3C2E7104ABZ", "9F3C2E7104ABZ"},
      // Too short, too few digits, or another letter: a word, left as read.
      {"cafe a1l2", "cafe a1l2"},
      {"deadbeefcafe feedface", "deadbeefcafe feedface"},
      {"Hello 1Z999AA1 world", "Hello 1Z999AA1 world"},
      {"labelled 2026-04-30", "labelled 2026-04-30"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TerminalWords::withHexadecimalDigits(QString::fromUtf8(row.read)).toStdString(), row.expected) << row.read;
}

}  // namespace
}  // namespace pictavo
