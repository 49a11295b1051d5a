// The built `Pictavo` asked by the command line to open a history item in the image editor.
#include "app/built_application.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "foundation/settings/app_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo {
namespace {

using namespace testsupport;

// A screenshot whose project file is gone still has its picture: the editor opens on it, and the answer says so
// only because it did.
TEST(AssistantEditorX11Test, AScreenshotWhoseProjectIsGoneOpensFromItsPicture) {
  AppSettings::shared().setAllowMCP(true);
  CaptureStore& store = CaptureStore::shared();
  CaptureDocument document = documentWith({80, 60}, {80, 60});
  document.title = QStringLiteral("Project gone");
  ASSERT_TRUE(store.performSave(document, store.nextTicket()));
  ASSERT_TRUE(std::filesystem::remove(store.fileURL(document.id, CaptureFiles::project)));

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const CommandRun opened = pictavoCommand(
      {QStringLiteral("edit"), QStringLiteral("--capture"), document.id.toString(QUuid::WithoutBraces), QStringLiteral("--json")});
  ASSERT_EQ(opened.exitCode, 0) << opened.output << "\n" << running.output();
  EXPECT_EQ(opened.answer().value("opened", ""), "editor") << opened.output;
  EXPECT_TRUE(eventually([] { return windowNamed(QStringLiteral("Project gone")); }, std::chrono::seconds(30)))
      << running.output();
}

}  // namespace
}  // namespace pictavo
