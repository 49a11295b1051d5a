#include "editor/window/editor_key_command.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// "save", "print", "insert", "capture", "zoomIn", ... or "" when the window leaves the key alone.
std::string name(const std::optional<EditorKeyCommand::Kind>& command) {
  if (!command) return "";
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, EditorKeyCommand::Save>) return "save";
        else if constexpr (std::is_same_v<C, EditorKeyCommand::Print>) return "print";
        else if constexpr (std::is_same_v<C, EditorKeyCommand::InsertImage>) return c.capture ? "capture" : "insert";
        else {
          const char* names[] = {"zoomIn", "zoomOut", "actualSize", "fit"};
          return names[static_cast<int>(c.key)];
        }
      },
      *command);
}

TEST(EditorKeyCommand, WindowKeys) {
  const auto ctrl = Qt::ControlModifier;
  struct Row {
    const char* text;
    Qt::KeyboardModifiers modifiers;
    bool sheet;
    std::string command;
  };
  const Row rows[] = {
      {"s", ctrl, false, "save"},
      {"S", ctrl, false, "save"},
      {"s", ctrl, true, ""},  // a sheet is open: the key is the sheet's
      {"s", ctrl | Qt::AltModifier, false, ""},
      {"s", ctrl | Qt::ShiftModifier, false, ""},
      {"p", ctrl, false, "print"},
      {"p", ctrl | Qt::MetaModifier, false, ""},
      {"s", Qt::NoModifier, false, ""},
      {"i", ctrl, false, "insert"},
      {"i", ctrl | Qt::ShiftModifier, false, "capture"},
      {"=", ctrl, false, "zoomIn"},
      {"+", ctrl | Qt::ShiftModifier, false, "zoomIn"},
      {"-", ctrl, false, "zoomOut"},
      {"0", ctrl, false, "actualSize"},
      {"9", ctrl, false, "fit"},
      {"8", ctrl, false, ""},
      {"0", ctrl, true, ""},
      {"", ctrl, false, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(name(EditorKeyCommand::match(QString::fromLatin1(row.text), row.modifiers, row.sheet, true, true)),
              row.command)
        << row.text << " sheet " << row.sheet;
  }
}

TEST(EditorKeyCommand, UninstalledCallbacksLeaveTheirKeys) {
  EXPECT_EQ(name(EditorKeyCommand::match("i", Qt::ControlModifier, false, false, true)), "");
  EXPECT_EQ(name(EditorKeyCommand::match("9", Qt::ControlModifier, false, true, false)), "");
  // Save is the window's own even without a handler.
  EXPECT_EQ(name(EditorKeyCommand::match("s", Qt::ControlModifier, false, false, false)), "save");
  // With Ctrl held the event text is a control character; the key code gives the letter.
  EXPECT_EQ(EditorKeyCommand::keyText(Qt::Key_S, QString(QChar(0x13))), QStringLiteral("s"));
  EXPECT_EQ(EditorKeyCommand::keyText(Qt::Key_Equal, QString()), QStringLiteral("="));
}

}  // namespace
}  // namespace pictavo
