#include "app/guides_installation.h"

#include "app/app_windows.h"
#include "app/shell_services.h"
#include "foundation/presentation/capture_ui.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/tutorial_library.h"
#include "mainwindow/main_window_services.h"

namespace pictavo {

void installGuides(ShellServices& services) {
  TutorialEditorWindow::hooks().showWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };

  MainWindowServices& main = MainWindowServices::shared();
  main.tutorialSummaries = [](const std::filesystem::path& folder) {
    std::vector<MainWindowServices::Tutorial> list;
    for (const TutorialSummary& summary : TutorialLibrary::summaries(folder)) {
      list.push_back({summary.id, summary.title, int(summary.stepCount), summary.createdAt, summary.updatedAt,
                      TutorialLibrary::thumbnailURL(summary.id, folder)});
    }
    return list;
  };
  main.openTutorial = [](const std::filesystem::path& folder, const QUuid& id) {
    auto guide = TutorialLibrary::load(id, folder);
    if (!guide) return CaptureUI::present(guide.error());
    TutorialEditorWindow::open(*guide);
  };
  main.deleteTutorial = [](const std::filesystem::path& folder, const QUuid& id) {
    if (auto deleted = TutorialLibrary::delete_(id, folder); !deleted) CaptureUI::present(deleted.error());
  };
  main.openGuideFile = [] { TutorialEditorWindow::openGuideFile(); };

  services.openGuide = [](const QString& path) {
    auto guide = TutorialEditorWindow::openFile(path.toStdString(), TutorialLibrary::directory());
    if (!guide) return CaptureUI::present(guide.error());
    TutorialEditorWindow::open(*guide);
  };
}

void saveGuidesForQuit(std::function<void(bool)> reply) { TutorialEditorWindow::saveAll(std::move(reply)); }

bool guideEditorsSaved() { return !TutorialEditorWindow::hasUnsavedEditors(); }

}  // namespace pictavo
