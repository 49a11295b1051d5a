// The capture overlay's bars as a screen reader reads them in the built `Pictavo`: the mode bar and the annotation
// tool bar are tool bars and the style strip a group (a panel to AT-SPI), each still holding its buttons, and the
// chosen mode, tool, size and colour read as checked.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/testing/kept_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {
// Its own namespace: the display tests are built as one unit.
namespace overlay_screen_reader {

using namespace testsupport;
using namespace std::chrono_literals;

struct Bar {
  AccessibleElement element;
  std::vector<AccessibleElement> parts;
};

// The shown element named `name`, with the role `role`, and its parts; none until it shows.
std::optional<Bar> findBar(AccessibilityBus& screenReader, const QString& name, const QString& role) {
  const auto element = screenReader.find(QStringLiteral("Pictavo"), [&](const AccessibleElement& e) { return e.name == name; });
  if (!element || screenReader.roleName(*element) != role) return std::nullopt;
  return Bar{*element, screenReader.children(*element)};
}

// The named parts of `bar` that read as checked.
QStringList checkedParts(AccessibilityBus& screenReader, const Bar& bar) {
  QStringList names;
  for (const AccessibleElement& part : bar.parts)
    if (screenReader.isChecked(part)) names << part.name;
  return names;
}

bool holds(const Bar& bar, const QString& name) {
  return std::ranges::any_of(bar.parts, [&](const AccessibleElement& part) { return part.name == name; });
}

TEST(OverlayScreenReaderWmTest, TheBarsReadAsToolBarsAndAGroupWithTheChosenButtonsChecked) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.startAsSession()) << "no session bus";
  RunningApplication running;
  ASSERT_TRUE(running.startReadable()) << running.output();

  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, 30s)) << running.output();
  AccessibilityBus screenReader;
  std::optional<Bar> modes;
  ASSERT_TRUE(eventually([&] {
    return (modes = findBar(screenReader, QStringLiteral("Capture Mode"), QStringLiteral("tool bar"))).has_value();
  }, 60s)) << running.output();
  EXPECT_TRUE(holds(*modes, QStringLiteral("Capture Area")));
  EXPECT_TRUE(holds(*modes, QStringLiteral("Capture Window")));
  EXPECT_EQ(checkedParts(screenReader, *modes), QStringList{QStringLiteral("Capture Area")});

  drag(QPoint(300, 250), QPoint(700, 520));
  std::optional<Bar> tools;
  ASSERT_TRUE(eventually([&] {
    return (tools = findBar(screenReader, QStringLiteral("Annotation Tools"), QStringLiteral("tool bar"))).has_value();
  }, 60s)) << running.output();
  // The tool bar holds the tools' strip, whose parts are the tools and actions.
  const auto buttons = [&] {
    std::vector<AccessibleElement> all;
    for (const AccessibleElement& strip : screenReader.children(tools->element))
      for (const AccessibleElement& part : screenReader.children(strip)) all.push_back(part);
    return all;
  };
  const auto named = [&](const std::vector<AccessibleElement>& in, const QString& name) {
    const auto found = std::ranges::find_if(in, [&](const AccessibleElement& e) { return e.name == name; });
    return found == in.end() ? std::nullopt : std::optional(*found);
  };
  const auto arrow = named(buttons(), QStringLiteral("Arrow"));
  ASSERT_TRUE(arrow);
  ASSERT_TRUE(named(buttons(), QStringLiteral("Done and Copy")));
  click(arrow->extents.center());

  // The chosen tool reads as checked, and the style strip shows as a group with one size and one colour checked.
  std::optional<Bar> style;
  ASSERT_TRUE(eventually([&] {
    return (style = findBar(screenReader, QStringLiteral("Style"), QStringLiteral("panel"))).has_value();
  }, 30s)) << running.output();
  // Everything the tool bar holds that is checked: the tool in the tools' strip, its size, colour and arrow kind
  // in the style strip.
  QStringList checked;
  for (const AccessibleElement& button : buttons())
    if (screenReader.isChecked(button)) checked << button.name;
  const QStringList chosenStyle{QStringLiteral("Medium"), QStringLiteral("Red"), QStringLiteral("Tapered Arrow")};
  EXPECT_EQ(checked, QStringList{QStringLiteral("Arrow")} + chosenStyle);
  EXPECT_EQ(checkedParts(screenReader, *style), chosenStyle);
  EXPECT_TRUE(holds(*style, QStringLiteral("Thick")));

  // The field a text is typed into is named "Text Annotation".
  const auto text = named(buttons(), QStringLiteral("Text"));
  ASSERT_TRUE(text);
  click(text->extents.center());
  click(QPoint(450, 380));
  std::optional<AccessibleElement> field;
  EXPECT_TRUE(eventually([&] {
    return (field = screenReader.find(QStringLiteral("Pictavo"), [&](const AccessibleElement& e) {
              return e.name == QStringLiteral("Text Annotation");
            })).has_value();
  }, 30s)) << running.output();
  if (field) {
    EXPECT_EQ(screenReader.roleName(*field), QStringLiteral("text"));
    EXPECT_TRUE(screenReader.description(*field).isEmpty()) << screenReader.description(*field).toStdString();
    // The first Escape ends the typing, the second the capture.
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(eventually([&] {
      return !screenReader.find(QStringLiteral("Pictavo"), [&](const AccessibleElement& e) {
        return e.name == QStringLiteral("Text Annotation");
      });
    }, 20s));
  }
  pressKeys(QStringLiteral("Escape"));
  EXPECT_TRUE(eventually([] { return !keyboardTaken(); }, 20s));
}

}  // namespace overlay_screen_reader
}  // namespace
}  // namespace pictavo
