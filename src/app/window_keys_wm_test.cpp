// Every work window as the application shows it, the application menu's shortcuts attached: Ctrl+Z,
// Ctrl+Shift+Z and Ctrl+C pressed through XTest (xdotool) each reach one command of the window, and Qt never
// finds two owners for a key (it then runs neither).
#include "annotate/beautify_style.h"
#include "app/editor_e2e_support.h"
#include "app/interface_services.h"
#include "app/main_menu.h"
#include "app/shell_services.h"
#include "app/video_editor_e2e_support.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editing_canvas.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/guide_test_support.h"
#include "library/library_collection_view.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "recognition/recognition_helper_pool.h"
#include "settings/settings_window_controller.h"
#include "video/editor/video_editor_window_controller.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QShortcut>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

const QKeySequence undoKey(Qt::CTRL | Qt::Key_Z);
const QKeySequence redoKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
const QKeySequence copyKey(Qt::CTRL | Qt::Key_C);

QStringList& ambiguities() {
  static QStringList lines;
  return lines;
}

void recordAmbiguity(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("Ambiguous shortcut"))) ambiguities().append(message);
  qt_message_output(type, context, message);
}

// The commands of `window` that answer `key`, its own and the menu's attached to it, each counted when it runs.
class KeyOwners {
 public:
  KeyOwners(QWidget* window, const QKeySequence& key) {
    QList<QWidget*> widgets{window};
    for (QWidget* child : window->findChildren<QWidget*>())
      if (child->window() == window) widgets.append(child);
    for (QWidget* widget : widgets)
      for (QAction* action : widget->actions())
        if (action->shortcuts().contains(key))
          QObject::connect(action, &QAction::triggered, &context_, [this] { ++ran_; });
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
      if (!shortcut->keys().contains(key)) continue;
      QObject::connect(shortcut, &QShortcut::activated, &context_, [this] { ++ran_; });
      QObject::connect(shortcut, &QShortcut::activatedAmbiguously, &context_,
                       [] { ambiguities().append(QStringLiteral("QShortcut: ambiguous")); });
    }
  }
  int ran() const { return ran_; }

 private:
  QObject context_;
  int ran_ = 0;
};

// One press of `keys` in `window`: exactly one of its commands for the key ran, and no ambiguity was reported.
void pressOnce(QWidget* window, const QKeySequence& key, const QString& keys) {
  ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }, 10s)) << keys.toStdString();
  KeyOwners owners(window, key);
  ambiguities().clear();
  ASSERT_TRUE(videoe2e::user({QStringLiteral("key"), keys}));
  processEventsUntil([&] { return owners.ran() > 0 || !ambiguities().isEmpty(); }, 10s);
  EXPECT_EQ(owners.ran(), 1) << keys.toStdString() << " in " << window->windowTitle().toStdString();
  EXPECT_TRUE(ambiguities().isEmpty()) << ambiguities().join(u'\n').toStdString();
}

class WindowKeysWmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Filed captures are read for their text in this process, not by helpers that would outlive the test.
    RecognitionHelper::stopUsingHelpers(QStringLiteral("the tests recognise in process"));
    installInterfaceServices();
    // As the application starts: the menu exists before any work window shows.
    MainMenu::shared().build({});
    previous_ = qInstallMessageHandler(&recordAmbiguity);
  }
  void TearDown() override { qInstallMessageHandler(previous_); }

 private:
  QtMessageHandler previous_ = nullptr;
};

TEST_F(WindowKeysWmTest, TheImageEditorUndoesAndRedoes) {
  const CaptureDocument document = testsupport::documentWith(QSize(400, 300), QSizeF(400, 300));
  ProjectEditorController* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(testsupport::openFiledInEditor(document, editor));
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  ASSERT_TRUE(processEventsUntil([&] { return canvas.hasFocus(); }, 10s));
  canvas.applyBeautify(BeautifyStyle{});
  ASSERT_TRUE(canvas.document().beautify);

  pressOnce(editor->window(), undoKey, QStringLiteral("ctrl+z"));
  EXPECT_TRUE(processEventsUntil([&] { return !canvas.document().beautify; }, 10s));
  pressOnce(editor->window(), redoKey, QStringLiteral("ctrl+shift+z"));
  EXPECT_TRUE(processEventsUntil([&] { return canvas.document().beautify.has_value(); }, 10s));
  pressOnce(editor->window(), copyKey, QStringLiteral("ctrl+c"));
  editor->window()->closeNow();
}

TEST_F(WindowKeysWmTest, TheVideoEditorUndoesRedoesAndCopiesAFrame) {
  const std::filesystem::path movie = AppPaths::caches() / "keys.mp4";
  std::filesystem::create_directories(movie.parent_path());
  ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc=size=640x360:rate=30:duration=3"), QStringLiteral("-pix_fmt"),
                               QStringLiteral("yuv420p"), QString::fromStdString(movie.string())}),
            0);
  auto filed = CaptureStore::shared().addRecording({.fileURL = movie, .duration = 3, .pixelSize = {640, 360}},
                                                   QStringLiteral("Keys"), std::nullopt);
  ASSERT_TRUE(filed);
  VideoEditorWindowController* editor = VideoEditorWindowController::open(filed->id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return editor->info() && editor->window()->isActiveWindow(); }, 20s));
  editor->editInPlace().mutesMicrophone = true;
  editor->editChanged();
  bool copied = false;
  editor->frameCopied = [&] { copied = true; };

  pressOnce(editor->window(), undoKey, QStringLiteral("ctrl+z"));
  EXPECT_TRUE(processEventsUntil([&] { return !editor->edit().mutesMicrophone; }, 10s));
  pressOnce(editor->window(), redoKey, QStringLiteral("ctrl+shift+z"));
  EXPECT_TRUE(processEventsUntil([&] { return editor->edit().mutesMicrophone; }, 10s));
  pressOnce(editor->window(), copyKey, QStringLiteral("ctrl+c"));
  EXPECT_TRUE(processEventsUntil([&] { return copied; }, 20s));
  editor->window()->close();
}

TEST_F(WindowKeysWmTest, TheGuideEditorUndoesAndRedoesItsSteps) {
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Keys"), 3));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return editor->isActiveWindow(); }, 10s));
  editor->selectStep(0);
  editor->mergeSelectedWithNext();
  ASSERT_EQ(editor->guide().steps.size(), 2u);
  // The step list, where a click on a step leaves the keys.
  auto* list = editor->findChild<QListView*>();
  ASSERT_NE(list, nullptr);
  list->setFocus(Qt::MouseFocusReason);

  // The guide answers Ctrl+Z before any shortcut; the menu's Undo must not take it.
  ambiguities().clear();
  ASSERT_TRUE(videoe2e::user({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
  EXPECT_TRUE(processEventsUntil([&] { return editor->guide().steps.size() == 3; }, 10s));
  ASSERT_TRUE(videoe2e::user({QStringLiteral("key"), QStringLiteral("ctrl+shift+z")}));
  EXPECT_TRUE(processEventsUntil([&] { return editor->guide().steps.size() == 2; }, 10s));
  EXPECT_TRUE(ambiguities().isEmpty()) << ambiguities().join(u'\n').toStdString();
  pressOnce(editor, copyKey, QStringLiteral("ctrl+c"));
}

TEST_F(WindowKeysWmTest, TheSettingsWindowHasOneOwnerPerKey) {
  ShellServices::shared().showSettings(QString());
  QWidget* window = SettingsWindowController::shared().window();
  ASSERT_NE(window, nullptr);
  // The sidebar, not a text field that keeps the keys for itself.
  auto* sidebar = window->findChild<QListView*>();
  if (sidebar) sidebar->setFocus(Qt::MouseFocusReason);
  for (const auto& [key, keys] : {std::pair{undoKey, QStringLiteral("ctrl+z")}, std::pair{redoKey, QStringLiteral("ctrl+shift+z")},
                                  std::pair{copyKey, QStringLiteral("ctrl+c")}})
    pressOnce(window, key, keys);
}

TEST_F(WindowKeysWmTest, TheMainWindowsHistoryCopiesAndFinds) {
  bool filed = false;
  CaptureStore::shared().save(testsupport::documentWith(QSize(200, 150), QSizeF(200, 150)),
                              [&](std::expected<void, StoreError> saved) { filed = saved.has_value(); });
  ASSERT_TRUE(processEventsUntil([&] { return filed; }));
  ShellServices::shared().showMainWindow(MainPage::library);
  LibraryCollectionView* grid = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* found = window->findChild<LibraryCollectionView*>(); found && found->isVisible()) grid = found;
    return grid != nullptr;
  }, 20s));
  QWidget* window = grid->window();
  grid->setFocus(Qt::MouseFocusReason);
  for (const auto& [key, keys] : {std::pair{undoKey, QStringLiteral("ctrl+z")}, std::pair{redoKey, QStringLiteral("ctrl+shift+z")},
                                  std::pair{copyKey, QStringLiteral("ctrl+c")},
                                  std::pair{QKeySequence(QKeySequence::Find), QStringLiteral("ctrl+f")}})
    pressOnce(window, key, keys);
}

}  // namespace
}  // namespace pictavo
