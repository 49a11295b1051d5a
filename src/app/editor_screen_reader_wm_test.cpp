// The image editor as a screen reader reads it in the built `Pictavo`: the tool strip is a tool bar holding its
// tools, and the inspector's three tabs sit in a tab group named "Inspector", the shown one checked and not said
// again in words.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "capture/store/document_test_support.h"
#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {
// Its own namespace: the display tests are built as one unit.
namespace editor_screen_reader {

using namespace testsupport;
using namespace std::chrono_literals;

TEST(EditorScreenReaderWmTest, TheToolStripIsAToolBarAndTheTabsAnInspectorTabGroup) {
  CaptureDocument document = documentWith(QSize(320, 200), QSizeF(320, 200));
  document.title = QStringLiteral("Read Plan");
  const auto file = AppPaths::home() / "Read.orbeni";
  ASSERT_TRUE(document.write(file));
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.startAsSession()) << "no session bus";
  RunningApplication running;
  ASSERT_TRUE(running.startReadable()) << running.output();
  QProcess opener;
  opener.start(builtApplication(), {QString::fromStdString(file.string())});
  ASSERT_TRUE(opener.waitForFinished(60'000));

  AccessibilityBus screenReader;
  const auto shown = [&](const QString& name, const QString& role) {
    std::optional<AccessibleElement> found;
    eventually([&] {
      return (found = screenReader.find(QStringLiteral("Pictavo"), [&](const AccessibleElement& read) {
                return read.name == name && screenReader.roleName(read) == role;
              })).has_value();
    }, 60s);
    return found;
  };
  const auto names = [&](const AccessibleElement& element) {
    QStringList read;
    for (const AccessibleElement& part : screenReader.children(element)) read << part.name;
    return read;
  };

  const std::optional<AccessibleElement> tools = shown(QStringLiteral("Annotation tools"), QStringLiteral("tool bar"));
  ASSERT_TRUE(tools) << running.output();
  const QStringList toolNames = names(*tools);
  EXPECT_TRUE(toolNames.contains(QStringLiteral("Select V"))) << toolNames.join(u',').toStdString();

  const std::optional<AccessibleElement> tabs = shown(QStringLiteral("Inspector"), QStringLiteral("page tab list"));
  ASSERT_TRUE(tabs) << running.output();
  const std::vector<AccessibleElement> parts = screenReader.children(*tabs);
  QStringList tabNames, checked;
  for (const AccessibleElement& tab : parts) {
    tabNames << tab.name;
    if (screenReader.isChecked(tab)) checked << tab.name;
    EXPECT_FALSE(screenReader.description(tab).contains(QStringLiteral("Selected")))
        << tab.name.toStdString() << " reads " << screenReader.description(tab).toStdString()
        << ": its checked state says it all";
  }
  EXPECT_EQ(tabNames, (QStringList{QStringLiteral("Annotate"), QStringLiteral("Beautify"), QStringLiteral("Info")}));
  EXPECT_EQ(checked.size(), 1) << checked.join(u',').toStdString();
}

}  // namespace editor_screen_reader
}  // namespace
}  // namespace pictavo
