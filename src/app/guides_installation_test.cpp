#include "app/guides_installation.h"

#include "app/shell_services.h"
#include "capture/store/capture_document.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/tutorial_library.h"
#include "mainwindow/main_window_services.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TutorialDocument savedGuide(const QString& title, const std::filesystem::path& folder) {
  TutorialDocument guide;
  guide.title = title;
  TutorialStep step;
  QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::darkCyan);
  step.imagePNG = *CaptureDocument::pngData(picture);
  step.logicalSize = QSizeF(40, 30);
  step.title = QStringLiteral("Open");
  guide.steps.push_back(step);
  EXPECT_TRUE(TutorialLibrary::save(guide, folder));
  return guide;
}

TEST(GuidesInstallation, TheTutorialsPageListsOpensAndDeletesGuidesAndQuittingSavesTheirEditors) {
  installGuides(ShellServices::shared());
  const MainWindowServices& main = MainWindowServices::shared();
  const std::filesystem::path folder = TutorialLibrary::directory();
  const TutorialDocument guide = savedGuide(QStringLiteral("Listed"), folder);

  const auto listed = main.tutorialSummaries(folder);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].title, QStringLiteral("Listed"));
  EXPECT_EQ(listed[0].stepCount, 1);
  EXPECT_TRUE(std::filesystem::exists(listed[0].thumbnail));

  main.openTutorial(folder, guide.id);
  EXPECT_FALSE(TutorialEditorWindow::editor(guide.id)) << "read off the interface thread, opened once read";
  ASSERT_TRUE(processEventsUntil([&] { return TutorialEditorWindow::editor(guide.id) != nullptr; }));
  TutorialEditorWindow* editor = TutorialEditorWindow::editor(guide.id);
  EXPECT_TRUE(guideEditorsSaved());
  Q_EMIT editor->findChild<QLineEdit*>(QStringLiteral("tutorial.title"))->textEdited(QStringLiteral("Renamed"));
  EXPECT_FALSE(guideEditorsSaved()) << "an editor with changes not yet written keeps quitting waiting";
  std::optional<bool> saved;
  saveGuidesForQuit([&](bool answer) { saved = answer; });
  ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
  EXPECT_TRUE(*saved);
  EXPECT_TRUE(guideEditorsSaved());
  EXPECT_EQ(TutorialLibrary::load(guide.id, folder)->title, QStringLiteral("Renamed"));
  editor->close();

  main.deleteTutorial(folder, guide.id);
  EXPECT_TRUE(main.tutorialSummaries(folder).empty());
}

// A guide import killed midway leaves its temporary file, as large as the guide: the next launch removes it,
// with no guide saved or opened.
TEST(GuidesInstallation, ALaunchSweepsWhatAKilledGuideWriteLeft) {
  const std::filesystem::path folder = TutorialLibrary::directory();
  std::filesystem::create_directories(folder);
  const std::filesystem::path leftover =
      folder / ("." + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() +
                ".orbeniguide.k1l2m3n4o5.tmp");
  ASSERT_TRUE(FileOps::writeAtomically(leftover, std::string_view("half a guide")));
  installGuides(ShellServices::shared());
  EXPECT_TRUE(processEventsUntil([&] { return !std::filesystem::exists(leftover); }));
}

TEST(GuidesInstallation, AGuideFileHandedToTheApplicationIsReadOffTheInterfaceThread) {
  ShellServices& services = ShellServices::shared();
  installGuides(services);
  const std::filesystem::path folder = TutorialLibrary::directory();
  const TutorialDocument guide = savedGuide(QStringLiteral("Handed over"), folder);
  services.openGuide(QString::fromStdString(TutorialLibrary::fileURL(guide.id, folder).string()));
  EXPECT_FALSE(TutorialEditorWindow::editor(guide.id));
  ASSERT_TRUE(processEventsUntil([&] { return TutorialEditorWindow::editor(guide.id) != nullptr; }));
  EXPECT_EQ(TutorialEditorWindow::editor(guide.id)->guide().title, QStringLiteral("Handed over"));
  TutorialEditorWindow::editor(guide.id)->close();
}

}  // namespace
}  // namespace pictavo
