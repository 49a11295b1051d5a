// A project file opened with the built `Pictavo`, as a file manager opens it: once the history has filed it the
// editor shows it saved, and closing the window asks nothing.
#include "app/recording_e2e_support.h"
#include "capture/store/document_test_support.h"
#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

TEST(ProjectImportWmTest, AnOpenedProjectIsFiledAndItsEditorClosesWithoutAQuestion) {
  CaptureDocument document = documentWith(QSize(320, 200), QSizeF(320, 200));
  document.title = QStringLiteral("Imported Plan");
  const auto file = AppPaths::home() / "Plan.orbeni";
  ASSERT_TRUE(document.write(file));

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  QProcess opener;
  opener.start(builtApplication(), {QString::fromStdString(file.string())});
  ASSERT_TRUE(opener.waitForFinished(60'000));

  // The editor's window as another program reads its title; an unsaved document would carry a "*".
  QString window;
  ASSERT_TRUE(eventually([&] {
    window = visibleWindows({QStringLiteral("--name"), QStringLiteral("^Imported Plan")}).value(0);
    return !window.isEmpty();
  }, std::chrono::seconds(60))) << running.output();
  EXPECT_FALSE(filesNamed(AppPaths::applicationSupport() / "Captures", "project.orbeni").empty())
      << "the editor opened before the history filed the project";
  const QString title = testsupport::xdotool({QStringLiteral("getwindowname"), window}).trimmed();
  EXPECT_FALSE(title.contains(QLatin1Char('*'))) << title.toStdString();

  testsupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  pressKeys(QStringLiteral("ctrl+w"));
  EXPECT_TRUE(eventually([&] {
    return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Imported Plan")}).contains(window);
  }, std::chrono::seconds(30))) << "closing asked first\n" << running.output();
  EXPECT_TRUE(running.isRunning()) << running.output();
}

}  // namespace
}  // namespace pictavo
