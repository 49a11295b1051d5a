#include "platform/x11/key_table.h"

#include "platform/x11/hot_key_grabber.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(KeyTableTest, StoredCodesMeetKeysymsAndQtKeys) {
  struct Row {
    std::uint32_t code;
    std::uint32_t keysym;
    int qtKey;
  } rows[] = {
      {6, 'z', Qt::Key_Z},           {0, 'a', Qt::Key_A},          {39, '\'', Qt::Key_Apostrophe},
      {50, '`', Qt::Key_QuoteLeft},  {49, 0x20, Qt::Key_Space},    {117, 0xffff, Qt::Key_Delete},
      {122, 0xffbe, Qt::Key_F1},     {80, 0xffd0, Qt::Key_F19},    {121, 0xff56, Qt::Key_PageDown},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(KeyTable::keysym(row.code), row.keysym) << row.code;
    EXPECT_EQ(KeyTable::qtKey(row.code), row.qtKey) << row.code;
    EXPECT_EQ(KeyTable::keyCode(row.qtKey), row.code) << row.code;
  }
  EXPECT_EQ(KeyTable::keyCode('z'), 6u);
  EXPECT_EQ(KeyTable::keysym(10), std::nullopt);  // the ISO section key
  EXPECT_EQ(KeyTable::keyCode(Qt::Key_Exclam), std::nullopt);
}

TEST(KeyTableTest, CommandIsCtrlOptionAltControlSuper) {
  EXPECT_EQ(KeyTable::x11Modifiers(0x0100), 4);   // ControlMask
  EXPECT_EQ(KeyTable::x11Modifiers(0x0800), 8);   // Mod1Mask
  EXPECT_EQ(KeyTable::x11Modifiers(0x1000), 64);  // Mod4Mask
  EXPECT_EQ(KeyTable::x11Modifiers(0x1B00), 1 | 4 | 8 | 64);
  EXPECT_EQ(KeyTable::modifierBits(Qt::ControlModifier | Qt::MetaModifier), 0x1100u);
  EXPECT_EQ(KeyTable::qtModifiers(0x0A00), Qt::AltModifier | Qt::ShiftModifier);
}

TEST(KeyTableTest, ServerTimesBecomeUptime) {
  // 1000.5 s of uptime is 1000500 ms; a press 250 ms earlier.
  EXPECT_DOUBLE_EQ(HotKeyGrabber::uptimeOfServerTime(1'000'250, 1000.5), 1000.25);
  // The server's 32-bit clock wrapped between the press and now.
  EXPECT_NEAR(HotKeyGrabber::uptimeOfServerTime(4'294'967'100u, 4'294'967.5), 4'294'967.1, 1e-6);
  // A time from another clock: the press is taken as now.
  EXPECT_DOUBLE_EQ(HotKeyGrabber::uptimeOfServerTime(5, 1000.5), 1000.5);
}

}  // namespace
}  // namespace pictavo
