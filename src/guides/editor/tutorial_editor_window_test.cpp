#include "foundation/widgets/layout/accessibility_audit.h"
#include "guides/editor/tutorial_editor_window.h"

#include "guides/editor/tutorial_export_sheet.h"
#include "guides/editor/tutorial_page_preview.h"
#include "guides/editor/tutorial_step_canvas.h"
#include "foundation/format/format.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"

#include "app/test_pictures.h"
#include "guides/guide_test_support.h"
#include "guides/tutorial_export.h"
#include "guides/tutorial_library.h"
#include "guides/tutorial_style.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "platform/paths/app_paths.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/media_work/media_work.h"
#include "platform/testing/event_loop.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TutorialEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(TutorialLibrary::directory());
    hooks_ = TutorialEditorWindow::hooks();
  }
  void TearDown() override {
    TutorialEditorWindow::hooks().askUnsaved = [](TutorialEditorWindow&) { return TutorialEditorWindow::UnsavedChoice::discard; };
    const auto editors = [] {
      std::vector<QPointer<TutorialEditorWindow>> open;
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* editor = dynamic_cast<TutorialEditorWindow*>(window)) open.emplace_back(editor);
      return open;
    };
    for (const QPointer<TutorialEditorWindow>& editor : editors()) editor->close();
    // A window with changes closes once they are written (or discarded).
    EXPECT_TRUE(processEventsUntil([&] {
      for (const QPointer<TutorialEditorWindow>& editor : editors())
        if (editor && editor->isVisible()) return false;
      return true;
    }));
    processEventsUntil([] { return false; }, 20ms);
    TutorialEditorWindow::hooks() = hooks_;
  }

  TutorialEditorWindow::Hooks hooks_;
};

template <typename T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}

std::pair<QString, QString> shownToast() {
  if (!Toast::panel() || !Toast::panel()->isVisible()) return {};
  return {firstSubview<Label>(Toast::panel(), QStringLiteral("toast.title"))->text(),
          firstSubview<Label>(Toast::panel(), QStringLiteral("toast.detail"))->text()};
}

// A click as the toolkit gives it: pressed and released at `at`, the focus moved when the widget takes it on click.
void click(QWidget* widget, QPoint at = {-1, -1}) {
  if (at == QPoint(-1, -1)) at = widget->rect().center();
  if (widget->focusPolicy() & Qt::ClickFocus) widget->setFocus(Qt::MouseFocusReason);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
}

void drag(QWidget* widget, QPoint from, QPoint to) {
  if (widget->focusPolicy() & Qt::ClickFocus) widget->setFocus(Qt::MouseFocusReason);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

TEST_F(TutorialEditorTest, EveryEditUndoesWithTheKeyFromWhereverItsClickLeftTheFocus) {
  using Edit = std::function<void(TutorialEditorWindow&)>;
  const auto button = [](const char* name) -> Edit {
    return [name](TutorialEditorWindow& editor) { click(child<QWidget>(&editor, name)); };
  };
  const struct Row {
    const char* action;
    Edit edit;
  } rows[] = {
      {"Delete Step", button("tutorial.delete")},
      {"Merge with Next", button("tutorial.merge")},
      {"Remove Redactions", button("tutorial.removeRedactions")},
      {"Marker Color", button("tutorial.marker.2")},
      {"Redact",
       [](TutorialEditorWindow& editor) {
         click(child<QWidget>(&editor, "tutorial.redact"));
         const QPoint centre = editor.canvas()->rect().center();
         drag(editor.canvas(), centre - QPoint(30, 20), centre + QPoint(30, 20));
       }},
      {"Move Marker",
       [](TutorialEditorWindow& editor) {
         click(child<QWidget>(&editor, "tutorial.moveMarker"));
         click(editor.canvas(), editor.canvas()->rect().center() + QPoint(40, 30));
       }},
      {"Delete Step",
       [](TutorialEditorWindow& editor) {
         auto* list = child<QListWidget>(&editor, "tutorial.steps");
         click(list->viewport(), list->visualItemRect(list->item(1)).center());
         key(list, Qt::Key_Delete, Qt::NoModifier);
       }},
      {"Reorder Steps",
       [](TutorialEditorWindow& editor) {
         auto* list = child<QListWidget>(&editor, "tutorial.steps");
         click(list->viewport(), list->visualItemRect(list->item(0)).center());
         key(list, Qt::Key_Down, Qt::AltModifier | Qt::ControlModifier);
       }},
      {"Typing",
       [](TutorialEditorWindow& editor) {
         auto* notes = child<QPlainTextEdit>(&editor, "tutorial.notes");
         click(notes->viewport());
         for (const QChar letter : QStringLiteral("Tap"))
           key(notes, Qt::Key_A + (letter.toUpper().unicode() - 'A'), Qt::NoModifier, QString(letter));
       }},
  };
  TutorialDocument guide = guidetest::guide(QStringLiteral("Keys"), 3);
  guide.steps[0].redactions = {QRectF(2, 2, 10, 10)};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
    ASSERT_TRUE(processEventsUntil([&] { return editor->canvas()->width() > 200; }));
    row.edit(*editor);
    const TutorialDocument edited = editor->guide();
    ASSERT_NE(edited, guide) << "the edit changed nothing";
    EXPECT_EQ(editor->undoActionName(), QString::fromUtf8(row.action));
    EXPECT_EQ(child<QWidget>(editor, "tutorial.undo")->accessibleName(),
              QStringLiteral("Undo %1").arg(QString::fromUtf8(row.action)));
    QWidget* focused = editor->focusWidget() ? editor->focusWidget() : editor;
    key(focused, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(editor->guide(), guide) << "Ctrl+Z at " << focused->metaObject()->className();
    EXPECT_EQ(editor->redoActionName(), QString::fromUtf8(row.action));
    focused = editor->focusWidget() ? editor->focusWidget() : editor;
    key(focused, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(editor->guide(), edited) << "Shift+Ctrl+Z";
    TutorialEditorWindow::hooks().askUnsaved = [](TutorialEditorWindow&) { return TutorialEditorWindow::UnsavedChoice::discard; };
    QPointer<TutorialEditorWindow> watched(editor);
    editor->close();
    ASSERT_TRUE(processEventsUntil([&] { return watched.isNull(); }));
  }
}

TEST_F(TutorialEditorTest, AScreenReaderHearsTheListAndFieldsByTheirNames) {
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Named"), 2));
  const auto spoken = [&](const char* name) {
    return QAccessible::queryAccessibleInterface(child<QWidget>(editor, name))->text(QAccessible::Name);
  };
  EXPECT_EQ(spoken("tutorial.steps"), QStringLiteral("Steps"));
  EXPECT_EQ(spoken("tutorial.title"), QStringLiteral("Guide name"));
  EXPECT_EQ(spoken("tutorial.stepTitle"), QStringLiteral("Step title"));
  EXPECT_EQ(spoken("tutorial.notes"), QStringLiteral("Notes"));
  EXPECT_EQ(spoken("tutorial.undo"), QStringLiteral("Undo"));
  for (const char* button : {"tutorial.previous", "tutorial.next", "tutorial.merge", "tutorial.delete"})
    EXPECT_FALSE(spoken(button).isEmpty()) << button;
  editor->deleteSelected();
  EXPECT_EQ(spoken("tutorial.undo"), QStringLiteral("Undo Delete Step"));
  EXPECT_EQ(spoken("tutorial.redo"), QStringLiteral("Redo"));
}

TEST_F(TutorialEditorTest, MergingSaysWhereTheTitleWentAndTheInspectorGivesEachStepsTime) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Merged"), 3);
  const QDateTime start = QDateTime::currentDateTimeUtc();
  guide.steps[0].createdAt = start.addSecs(5);  // not first in the list's order: the earliest is
  guide.steps[1].createdAt = start;
  guide.steps[2].createdAt = start.addSecs(75);
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  EXPECT_EQ(child<Label>(editor, "tutorial.time")->text(), Format::duration(5));
  editor->selectStep(2);
  EXPECT_EQ(child<Label>(editor, "tutorial.time")->text(), Format::duration(75));
  editor->selectStep(0);
  Toast::hide();
  editor->mergeSelectedWithNext();
  EXPECT_EQ(shownToast(), (std::pair{QStringLiteral("Steps merged"), QStringLiteral("The next step's title was added to the notes.")}));
  editor->deleteSelected();
  editor->deleteSelected();
  EXPECT_EQ(child<Label>(editor, "tutorial.time")->text(), QStringLiteral("—"));
}

TEST_F(TutorialEditorTest, TypingATitleIsWrittenByTheAutosaveOnce) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Setup"), 3);
  ASSERT_TRUE(TutorialLibrary::save(guide, TutorialLibrary::directory()));
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  ASSERT_TRUE(editor);
  EXPECT_EQ(TutorialEditorWindow::open(guide), editor) << "one window per guide";
  EXPECT_EQ(child<QListWidget>(editor, "tutorial.steps")->count(), 3);
  EXPECT_EQ(child<Label>(editor, "tutorial.position")->text(), QStringLiteral("1 / 3"));

  editor->selectStep(1);
  auto* title = child<QLineEdit>(editor, "tutorial.stepTitle");
  EXPECT_EQ(title->text(), QStringLiteral("Step 2"));
  title->setFocus();
  title->selectAll();
  for (const char* text : {"O", "Op", "Open"}) Q_EMIT title->textEdited(QString::fromLatin1(text));
  EXPECT_TRUE(TutorialEditorWindow::hasUnsavedEditors());
  EXPECT_TRUE(editor->statusText().endsWith(QStringLiteral("Saving…")));
  ASSERT_TRUE(processEventsUntil([&] { return !editor->hasUnsavedChanges(); }));
  EXPECT_TRUE(editor->statusText().startsWith(QStringLiteral("3 steps · Autosaved ")));
  const auto saved = TutorialLibrary::load(guide.id, TutorialLibrary::directory());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->steps[1].title, QStringLiteral("Open"));

  editor->mergeSelectedWithNext();
  EXPECT_EQ(editor->guide().steps.size(), 2u);
  EXPECT_EQ(editor->guide().steps[1].note, QStringLiteral("Step 3"));
  bool allSaved = false;
  bool answered = false;
  TutorialEditorWindow::saveAll([&](bool saved) { answered = true, allSaved = saved; });
  ASSERT_TRUE(processEventsUntil([&] { return answered; }));
  EXPECT_TRUE(allSaved);
  EXPECT_EQ(TutorialLibrary::load(guide.id, TutorialLibrary::directory())->steps.size(), 2u);
}

TEST_F(TutorialEditorTest, ARunOfTypingUndoesAsOneStepAndRedoBringsItBack) {
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Undo"), 3));
  editor->selectStep(1);
  auto* title = child<QLineEdit>(editor, "tutorial.stepTitle");
  title->setFocus();
  for (const char* text : {"S", "Sa", "Sav", "Save"}) Q_EMIT title->textEdited(QString::fromLatin1(text));
  editor->selectStep(2);
  Q_EMIT child<QPlainTextEdit>(editor, "tutorial.notes")->textChanged();
  editor->mergeSelectedWithNext();  // the last step: nothing to merge, nothing to undo
  EXPECT_EQ(editor->guide().steps[1].title, QStringLiteral("Save"));

  QKeyEvent undoKey(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QApplication::sendEvent(title, &undoKey);
  EXPECT_EQ(editor->guide().steps[1].title, QStringLiteral("Step 2")) << "the whole run of typing";
  EXPECT_EQ(editor->selected(), 1) << "the step selected before the typing";
  EXPECT_FALSE(editor->canUndo());
  editor->redo();
  EXPECT_EQ(editor->guide().steps[1].title, QStringLiteral("Save"));

  editor->selectStep(0);
  editor->mergeSelectedWithNext();
  EXPECT_EQ(editor->guide().steps.size(), 2u);
  editor->undo();
  EXPECT_EQ(editor->guide().steps.size(), 3u);
  EXPECT_EQ(editor->guide().steps[1].title, QStringLiteral("Save"));
}

TEST_F(TutorialEditorTest, AGuideThatCannotBeWrittenStillCloses) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Stuck"), 1);
  fs::create_directories(TutorialLibrary::directory().parent_path());
  std::ofstream(TutorialLibrary::directory()) << "a file where the guides folder belongs";
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  QPointer<TutorialEditorWindow> watched(editor);
  Q_EMIT child<QLineEdit>(editor, "tutorial.title")->textEdited(QStringLiteral("Stuck again"));

  ASSERT_TRUE(processEventsUntil([&] { return editor->statusText().endsWith(QStringLiteral("Not saved")); }))
      << "the failed autosave leaves no \"Saving…\" behind";
  int asked = 0;
  TutorialEditorWindow::hooks().askUnsaved = [&](TutorialEditorWindow&) {
    ++asked;
    return TutorialEditorWindow::UnsavedChoice::cancel;
  };
  EXPECT_FALSE(editor->close()) << "written first";
  ASSERT_TRUE(processEventsUntil([&] { return asked == 1; })) << "asked once the write failed";
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(editor->hasUnsavedChanges());

  const fs::path copy = AppPaths::caches() / "saved-elsewhere.orbeniguide";
  fs::create_directories(copy.parent_path());
  TutorialEditorWindow::hooks().askUnsaved = [](TutorialEditorWindow&) { return TutorialEditorWindow::UnsavedChoice::saveAs; };
  TutorialEditorWindow::hooks().chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return copy; };
  editor->close();
  ASSERT_TRUE(processEventsUntil([&] { return watched.isNull(); }));
  const auto reread = TutorialLibrary::readGuide(copy);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->title, QStringLiteral("Stuck again"));
  EXPECT_FALSE(TutorialEditorWindow::hasUnsavedEditors());
}

TEST_F(TutorialEditorTest, AFullDiskIsSaidInWordsNotAsTheTemporaryFilesErrno) {
  std::vector<QString> titles;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { titles.push_back(notice.title); }});
  TutorialEditorWindow::presentFailure(StoreError(PosixError{ENOSPC, "write", "/guides/.A.orbeniguide.x1.tmp"}));
  TutorialEditorWindow::presentFailure(StoreError(PosixError{EACCES, "open", "/guides"}));
  CaptureUI::setPresenter({});
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Not enough disk space"), QStringLiteral("Something went wrong")}));
}

TEST_F(TutorialEditorTest, AGuideThatCannotBeOpenedIsCalledAGuide) {
  const fs::path file = AppPaths::caches() / "refused.orbeniguide";
  fs::create_directories(file.parent_path());
  TutorialDocument guide = guidetest::guide(QStringLiteral("Refused"), 1);
  guide.version = 99;
  std::ofstream(file, std::ios::binary) << *guide.encoded();
  std::vector<QString> messages;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { messages.push_back(notice.message); }});
  TutorialEditorWindow::openFileInBackground(file, TutorialLibrary::directory());
  EXPECT_TRUE(processEventsUntil([&] { return !messages.empty(); }));
  CaptureUI::setPresenter({});
  EXPECT_EQ(messages, (std::vector<QString>{
                          QStringLiteral("This Pictavo guide can't be opened. Its format, version or image size isn't supported.")}));
}

// The Markdown export's hint is read in the panel, not as its title.
TEST_F(TutorialEditorTest, TheSavePanelShowsItsMessageInsideIt) {
  const QString hint = QStringLiteral("Markdown exports a folder with README.md and an images folder.");
  std::unique_ptr<QFileDialog> panel(TutorialEditorWindow::savePanel(nullptr, QStringLiteral("Guide"), QString(), hint));
  EXPECT_NE(panel->windowTitle(), hint);
  panel->show();
  const auto* label = panel->findChild<QLabel*>(QStringLiteral("guide.savePanel.message"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), hint);
  EXPECT_TRUE(label->isVisible());
  panel->hide();
  std::unique_ptr<QFileDialog> plain(
      TutorialEditorWindow::savePanel(nullptr, QStringLiteral("Guide.pdf"), QStringLiteral("PDF (*.pdf)"), QString()));
  EXPECT_EQ(plain->findChild<QLabel*>(QStringLiteral("guide.savePanel.message")), nullptr);
}

TEST_F(TutorialEditorTest, TheNextEditorOpensWithTheFrameTheLastOneClosedWith) {
  TutorialEditorWindow* first = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("First"), 1));
  first->resize(1010, 640);
  QPointer<TutorialEditorWindow> watched(first);
  first->close();
  ASSERT_TRUE(processEventsUntil([&] { return watched.isNull(); }));
  TutorialEditorWindow* second = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Second"), 1));
  EXPECT_EQ(second->size(), QSize(1010, 640));
}

TEST_F(TutorialEditorTest, ACopyOfAGuideOfTheFolderOpensUnderANewId) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("Original"), 1);
  const fs::path folder = TutorialLibrary::directory();
  ASSERT_TRUE(TutorialLibrary::save(guide, folder));
  const fs::path own = TutorialLibrary::fileURL(guide.id, folder);
  const fs::path copy = AppPaths::caches() / "copy.orbeniguide";
  fs::create_directories(copy.parent_path());
  fs::copy_file(own, copy, fs::copy_options::overwrite_existing);
  const auto openedTitled = [](const QString& title) {
    std::vector<TutorialEditorWindow*> found;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* editor = dynamic_cast<TutorialEditorWindow*>(window); editor && editor->guide().title == title) found.push_back(editor);
    return found;
  };

  TutorialEditorWindow::openFileInBackground(own, folder);
  ASSERT_TRUE(processEventsUntil([&] { return TutorialEditorWindow::editor(guide.id) != nullptr; }));
  TutorialEditorWindow::openFileInBackground(copy, folder);
  ASSERT_TRUE(processEventsUntil([&] { return openedTitled(QStringLiteral("Original")).size() == 2; }))
      << "the copy opens beside the guide, not in its window";
  for (TutorialEditorWindow* editor : openedTitled(QStringLiteral("Original")))
    if (editor->guide().id != guide.id) editor->close();
  TutorialEditorWindow::editor(guide.id)->close();
  ASSERT_TRUE(processEventsUntil([&] { return openedTitled(QStringLiteral("Original")).empty(); }));

  // With the guide gone from the folder, the copy is the guide.
  fs::remove(own);
  TutorialEditorWindow::openFileInBackground(copy, folder);
  EXPECT_TRUE(processEventsUntil([&] { return TutorialEditorWindow::editor(guide.id) != nullptr; }));
}

TEST_F(TutorialEditorTest, ExportsRunInTheBackground) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("Exported"), 2);
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  const fs::path file = AppPaths::caches() / "exported.pdf";
  fs::create_directories(file.parent_path());
  editor->exportGuide(TutorialExportOptions::Format::pdf, file, TutorialExportOptions());
  EXPECT_TRUE(editor->isExporting());
  ASSERT_TRUE(processEventsUntil([&] { return !editor->isExporting(); }));
  EXPECT_GT(fs::file_size(file), 1000u);
}

TEST_F(TutorialEditorTest, TheSavePanelSuggestsAFileNameFromTheTitle) {
  const struct {
    const char* title;
    const char* name;
  } rows[] = {{"", "Guide"}, {"   ", "Guide"}, {" \n\t", "Guide"}, {"Backups/2026", "Backups-2026"}, {"Wi-Fi setup", "Wi-Fi setup"}};
  for (const auto& row : rows)
    EXPECT_EQ(TutorialEditorWindow::exportBaseName(QString::fromUtf8(row.title)), QString::fromUtf8(row.name)) << row.title;
}

TEST_F(TutorialEditorTest, AnExportThroughItsButtonIsNamedFilteredCountedAnnouncedAndShown) {
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Backups/2026"), 2));
  const fs::path folder = AppPaths::caches() / "exports";
  fs::create_directories(folder);
  struct Asked {
    QString name, filter, message;
  };
  std::vector<Asked> asked;
  std::vector<fs::path> revealed;
  TutorialEditorWindow::hooks().chooseSaveFile = [&](QWidget*, const QString& name, const QString& filter,
                                                     const QString& message) -> std::optional<fs::path> {
    asked.push_back({name, filter, message});
    return folder / fs::path(name.toStdString()).filename();
  };
  TutorialEditorWindow::hooks().revealFile = [&](const fs::path& file) { revealed.push_back(file); };
  const auto exportAs = [&](TutorialExportOptions::Format format) {
    child<QAbstractButton>(editor, "tutorial.export")->click();
    TutorialExportSheet* sheet = nullptr;
    for (QWidget* shown : editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (auto* found = dynamic_cast<TutorialExportSheet*>(shown); found && found->isVisible()) sheet = found;
    ASSERT_TRUE(sheet);
    sheet->setFormat(format);
    sheet->findChild<QAbstractButton*>(QStringLiteral("tutorial.export.confirm"))->click();
    EXPECT_TRUE(editor->isExporting());
    EXPECT_GE(MediaWork::count(), 1) << "quitting waits for it";
    ASSERT_TRUE(processEventsUntil([&] { return !editor->isExporting() && MediaWork::count() == 0; }));
  };

  Toast::hide();
  exportAs(TutorialExportOptions::Format::pdf);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].name.endsWith(QStringLiteral("Backups-2026.pdf")));
  EXPECT_TRUE(asked[0].filter.endsWith(QStringLiteral("(*.pdf)")));
  EXPECT_TRUE(asked[0].message.isEmpty());
  EXPECT_EQ(shownToast(), (std::pair{QStringLiteral("Guide exported"), QStringLiteral("Backups-2026.pdf")}));
  EXPECT_EQ(revealed, std::vector<fs::path>{folder / "Backups-2026.pdf"});
  EXPECT_GT(fs::file_size(folder / "Backups-2026.pdf"), 1000u);

  exportAs(TutorialExportOptions::Format::html);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].name, QString::fromStdString((folder / "Backups-2026.html").string())) << "the last folder used";
  EXPECT_TRUE(asked[1].filter.endsWith(QStringLiteral("(*.html *.htm)")));
  EXPECT_TRUE(fs::file_size(folder / "Backups-2026.html") > 1000u);

  exportAs(TutorialExportOptions::Format::markdown);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2].name, QString::fromStdString((folder / "Backups-2026").string()));
  EXPECT_TRUE(asked[2].filter.isEmpty());
  EXPECT_EQ(asked[2].message, QStringLiteral("Markdown exports a folder with README.md and an images folder."));
  EXPECT_TRUE(fs::exists(folder / "Backups-2026" / "README.md"));

  // A failed export ends its media work too, and says nothing of success.
  revealed.clear();
  TutorialEditorWindow::hooks().chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
    return std::optional(folder / "no such folder" / "guide.pdf");
  };
  exportAs(TutorialExportOptions::Format::pdf);
  EXPECT_TRUE(revealed.empty());
}

// The sheet's size is the one the export writes, counted off the interface thread once the choice is made.
TEST_F(TutorialEditorTest, TheExportSheetGivesTheSizeTheExportWrites) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("Counted"), 2);
  TutorialExportSheet sheet(guide);
  sheet.setFormat(TutorialExportOptions::Format::html);
  ASSERT_TRUE(processEventsUntil([&] { return !sheet.isMeasuring(); }, std::chrono::seconds(60)));
  const auto written = TutorialExport::encodedBytes(guide, TutorialExportOptions::Format::html, sheet.currentOptions());
  ASSERT_TRUE(written);
  EXPECT_NE(*written, TutorialExport::estimatedBytes(guide, TutorialExportOptions::Format::html, sheet.currentOptions()));
  EXPECT_EQ(sheet.estimateText(), QStringLiteral("One file with 2 images · about ") + Format::bytes(*written));
  EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("tutorial.export.estimate"))->text(), sheet.estimateText());
  // The run remembers the last choice: PDF again, as the next sheet starts by default.
  sheet.setFormat(TutorialExportOptions::Format::pdf);
  ASSERT_TRUE(processEventsUntil([&] { return !sheet.isMeasuring(); }, std::chrono::seconds(60)));
}

TEST_F(TutorialEditorTest, TheExportSheetSaysWhatWillBeWrittenAndRemembersTheChoice) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Sheet"), 3);
  for (TutorialStep& step : guide.steps) step.imagePNG = QByteArray(1'000, 'x');
  {
    TutorialExportSheet sheet(guide);
    EXPECT_EQ(sheet.format(), TutorialExportOptions::Format::pdf) << "PDF first";
    EXPECT_EQ(sheet.estimateText(), QStringLiteral("3 pages · A4 · about ") + Format::bytes(39'000));
    EXPECT_FALSE(sheet.preview()->portrait()) << "one step per page: a page on its side";
    EXPECT_EQ(sheet.preview()->blocksPerPage(), 1);
    sheet.findChild<QCheckBox*>(QStringLiteral("tutorial.export.onePerPage"))->setChecked(false);
    EXPECT_TRUE(sheet.estimateText().startsWith(QStringLiteral("2 pages")));
    EXPECT_TRUE(sheet.preview()->portrait());
    EXPECT_EQ(sheet.preview()->blocksPerPage(), 2);
    sheet.setFormat(TutorialExportOptions::Format::html);
    EXPECT_EQ(sheet.estimateText(), QStringLiteral("One file with 3 images · about ") + Format::bytes(8'096));
    EXPECT_EQ(sheet.exportTitle(), QStringLiteral("Export HTML…"));
    EXPECT_FALSE(sheet.findChild<QCheckBox*>(QStringLiteral("tutorial.export.onePerPage"))->isEnabled());
    std::optional<TutorialExportOptions> chosen;
    sheet.onExport = [&](TutorialExportOptions::Format, const TutorialExportOptions& options) { chosen = options; };
    sheet.findChild<QAbstractButton*>(QStringLiteral("tutorial.export.confirm"))->click();
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->onePerPage);
  }
  const TutorialExportSheet next(guide);
  EXPECT_EQ(next.format(), TutorialExportOptions::Format::html);
  EXPECT_FALSE(next.currentOptions().onePerPage);
  const TutorialExportSheet empty(guidetest::guide(QStringLiteral("Empty"), 0));
  EXPECT_FALSE(empty.findChild<QAbstractButton*>(QStringLiteral("tutorial.export.confirm"))->isEnabled());
}

TEST_F(TutorialEditorTest, TheExportSheetIsReadOnAPanelOfTheEditorsAppearance) {
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    TutorialEditorWindow* editor = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Read"), 2));
    child<QAbstractButton>(editor, "tutorial.export")->click();
    TutorialExportSheet* sheet = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
      for (QWidget* shown : editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* found = dynamic_cast<TutorialExportSheet*>(shown); found && found->isVisible()) sheet = found;
      return sheet != nullptr;
    }));
    EXPECT_EQ(contrastProblems(sheet).join(u'\n').toStdString(), "") << "dark " << dark;
    const QColor panel = sheet->grab().toImage().pixelColor(sheet->width() / 2, 6);
    EXPECT_EQ(panel.lightness() < 128, dark) << panel.name().toStdString();
    sheet->close();
    QPointer<TutorialEditorWindow> watched(editor);
    editor->close();
    ASSERT_TRUE(processEventsUntil([&] { return watched.isNull(); }));
  }
  SystemAppearance::setCurrent({});
}

TEST_F(TutorialEditorTest, TheTextFieldsTakeTheEditorsAppearance) {
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    TutorialEditorWindow* editor = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Read"), 2));
    EXPECT_EQ(contrastProblems(editor).join(u'\n').toStdString(), "") << "dark " << dark;
    const QImage shown = editor->grab().toImage();
    for (const char* name : {"tutorial.title", "tutorial.stepTitle", "tutorial.notes"}) {
      auto* field = child<QWidget>(editor, name);
      // Right of any text, inside the frame.
      const QPoint inside = field->mapTo(editor, QPoint(field->width() - 10, field->height() - 6));
      const QColor fill = shown.pixelColor(inside);
      EXPECT_EQ(fill.lightness() < 128, dark) << name << " " << fill.name().toStdString();
    }
    QPointer<TutorialEditorWindow> watched(editor);
    editor->close();
    ASSERT_TRUE(processEventsUntil([&] { return watched.isNull(); }));
  }
  SystemAppearance::setCurrent({});
}

TEST_F(TutorialEditorTest, CanvasEditsReorderingAndMarkerColourAreUndoableChanges) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Edits"), 3);
  const QUuid first = guide.steps[0].id, second = guide.steps[1].id;
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  TutorialStepCanvas* canvas = editor->canvas();

  // The canvas gives back a whole step; only its marker and redactions are taken.
  TutorialStep edited = *canvas->step();
  edited.clickPoint = QPointF(3, 4);
  edited.redactions = {QRectF(1, 1, 10, 10)};
  edited.title = QStringLiteral("not taken");
  canvas->onCommit(edited);
  EXPECT_EQ(editor->guide().steps[0].clickPoint, QPointF(3, 4));
  EXPECT_EQ(editor->guide().steps[0].redactions.size(), 1);
  EXPECT_NE(editor->guide().steps[0].title, QStringLiteral("not taken"));
  EXPECT_EQ(child<Label>(editor, "tutorial.redactionCount")->text(), QStringLiteral("1 area"));
  child<QAbstractButton>(editor, "tutorial.removeRedactions")->click();
  EXPECT_TRUE(editor->guide().steps[0].redactions.isEmpty());

  // Down twice, then dropped back above the second row; the moved step stays selected.
  editor->moveSelected(1);
  EXPECT_EQ(editor->guide().steps[1].id, first);
  EXPECT_EQ(editor->selected(), 1);
  EXPECT_FALSE(editor->reorder(1, 2)) << "to its own place";
  EXPECT_TRUE(editor->reorder(1, 0));
  EXPECT_EQ(editor->guide().steps[0].id, first);
  EXPECT_EQ(editor->guide().steps[1].id, second);
  EXPECT_EQ(editor->guide().steps[0].sequence, 0) << "renumbered";

  // The last row's menu selects it and offers no Move Down; a row below the last has no menu.
  const std::unique_ptr<QMenu> menu = editor->stepMenu(2);
  ASSERT_TRUE(menu);
  EXPECT_EQ(editor->selected(), 2);
  std::map<QString, bool> enabled;
  for (QAction* action : menu->actions()) enabled[action->text()] = action->isEnabled();
  EXPECT_TRUE(enabled.at(QStringLiteral("Move Up")));
  EXPECT_FALSE(enabled.at(QStringLiteral("Move Down")));
  EXPECT_FALSE(enabled.at(QStringLiteral("Merge with Next")));
  EXPECT_TRUE(enabled.at(QStringLiteral("Delete Step")));
  EXPECT_FALSE(editor->stepMenu(3));
  editor->selectStep(0);

  child<QAbstractButton>(editor, "tutorial.marker.1")->click();
  EXPECT_EQ(editor->guide().markerQColor(), TutorialStyle::markerColors()[1].color);
  child<QAbstractButton>(editor, "tutorial.redact")->click();
  EXPECT_EQ(canvas->mode(), TutorialStepCanvas::Mode::redact);
  EXPECT_EQ(static_cast<OBButton*>(child<QAbstractButton>(editor, "tutorial.redact"))->title(), QStringLiteral("Done Redacting"));
  editor->undo();
  EXPECT_EQ(canvas->mode(), TutorialStepCanvas::Mode::normal);
  EXPECT_EQ(editor->guide().markerColor, guide.markerColor);
  editor->undo();
  editor->undo();
  editor->undo();
  editor->undo();
  EXPECT_EQ(editor->guide(), guide) << "every change undoes";
}

// The outcome a write-back hands to its `done`, once it has answered.
std::optional<std::optional<PlatformError>> answerOf(
    const std::function<void(std::function<void(std::optional<PlatformError>)>)>& write) {
  std::optional<std::optional<PlatformError>> answer;
  write([&](std::optional<PlatformError> error) { answer = std::move(error); });
  EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  return answer;
}

bool succeeded(const std::optional<std::optional<PlatformError>>& answer) { return answer && !*answer; }

// What the image editor hands back for a step's screenshot.
CaptureDocument editedScreenshot() {
  QImage picture(160, 120, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  return *CaptureDocument::make(picture, QSizeF(80, 60), {}, QStringLiteral("Step"), CaptureKind::area, std::nullopt);
}

TEST_F(TutorialEditorTest, EditScreenshotOpensTheFilledInPictureAndItsSaveReplacesTheStep) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Edited"), 2);
  guide.steps[1].title.clear();
  guide.steps[1].redactions = {QRectF(0, 0, 40, 30)};
  const TutorialStep original = guide.steps[1];
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  editor->selectStep(1);

  std::optional<CaptureDocument> opened;
  QString saveTitle;
  TutorialEditorWindow::ScreenshotWriteBack writeBack;
  std::vector<QUuid> shown;
  TutorialEditorWindow::hooks().showImageEditor = [&](const QUuid& id) {
    shown.push_back(id);
    return opened.has_value();  // the editor opened below is found again
  };
  TutorialEditorWindow::hooks().openImageEditor = [&](const CaptureDocument& document, const QString& title,
                                                      TutorialEditorWindow::ScreenshotWriteBack back) {
    opened = document;
    saveTitle = title;
    writeBack = std::move(back);
  };
  child<QAbstractButton>(editor, "tutorial.editScreenshot")->click();
  ASSERT_TRUE(processEventsUntil([&] { return opened.has_value(); }));
  const QUuid documentID = TutorialEditorWindow::screenshotDocumentID(guide.id, original.id);
  EXPECT_NE(documentID, guide.id);
  EXPECT_NE(documentID, original.id);
  EXPECT_EQ(TutorialEditorWindow::screenshotDocumentID(guide.id, original.id), documentID) << "found again";
  EXPECT_EQ(opened->id, documentID);
  EXPECT_EQ(opened->title, QStringLiteral("Step 2"));
  EXPECT_EQ(saveTitle, QStringLiteral("Save to Guide"));
  EXPECT_FALSE(opened->kind.has_value());
  // The redaction (the bottom-left quarter, y up) is filled into the picture the image editor gets.
  const std::optional<QImage> picture = opened->baseImage();
  ASSERT_TRUE(picture);
  EXPECT_NE(picture->pixelColor(2, 118), QColor(40, 120, 200));
  EXPECT_EQ(picture->pixelColor(158, 2), QColor(40, 120, 200));

  // A second press brings the same image editor forward.
  child<QAbstractButton>(editor, "tutorial.editScreenshot")->click();
  EXPECT_EQ(shown, (std::vector<QUuid>{documentID, documentID}));

  // Saved while the guide is being recorded: refused, nothing changes.
  TutorialEditorWindow::hooks().isBeingRecorded = [&](const QUuid& id) { return id == guide.id; };
  const QByteArray png = guidetest::pngOf(QSize(30, 20), Qt::red);
  const auto written = [&](auto done) { writeBack(*opened, png, std::move(done)); };
  const std::optional<PlatformError> refused = answerOf(written).value_or(std::nullopt);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(),
            QStringLiteral("This guide is being recorded. Save again when the recording has finished."));
  EXPECT_EQ(editor->guide().steps[1], original);

  // Saved into the open editor: one undoable change, the selection kept.
  TutorialEditorWindow::hooks().isBeingRecorded = {};
  EXPECT_TRUE(succeeded(answerOf(written)));
  EXPECT_EQ(editor->guide().steps[1].imagePNG, png);
  EXPECT_TRUE(editor->guide().steps[1].redactions.isEmpty());
  EXPECT_EQ(editor->selected(), 1);
  editor->undo();
  EXPECT_EQ(editor->guide().steps[1], original);

  // A step deleted since cannot take it.
  editor->deleteSelected();
  const std::optional<PlatformError> missing = answerOf(written).value_or(std::nullopt);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->message().startsWith(QStringLiteral("This step is no longer in its guide")));
}

TEST_F(TutorialEditorTest, AnEditedScreenshotOfAClosedGuideIsWrittenIntoItsFile) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("Closed"), 2);
  const fs::path folder = TutorialLibrary::directory();
  ASSERT_TRUE(TutorialLibrary::save(guide, folder));
  const QByteArray png = guidetest::pngOf(QSize(30, 20), Qt::red);
  const CaptureDocument edited = editedScreenshot();

  const auto writing = [&](QUuid guideID, QUuid stepID) {
    return answerOf([&, guideID, stepID](auto done) {
      TutorialEditorWindow::writeEditedScreenshot(guideID, stepID, folder, edited, png, std::move(done));
    });
  };
  EXPECT_TRUE(succeeded(writing(guide.id, guide.steps[0].id)));
  const auto reread = TutorialLibrary::load(guide.id, folder);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->steps[0].imagePNG, png);
  EXPECT_EQ(reread->steps[1], guide.steps[1]);

  EXPECT_TRUE(writing(guide.id, QUuid::createUuid()).value_or(std::nullopt));
  EXPECT_TRUE(writing(QUuid::createUuid(), guide.steps[0].id).value_or(std::nullopt)) << "a guide no longer there";
}

// Saving into a guide that no editor holds waits for the guides' save queue without holding the interface: the
// write-back answers at once, the interface goes on meanwhile, and the file takes the picture once the queue
// gets to it.
TEST_F(TutorialEditorTest, SaveToAGuideThatIsNotOpenLeavesTheInterfaceAnswering) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Large"), 60);
  // One picture encoded once: the same bytes in every step.
  const QByteArray large = guidetest::pngOf(QSize(1200, 800));
  for (TutorialStep& step : guide.steps) step.imagePNG = large;
  const fs::path folder = TutorialLibrary::directory();
  ASSERT_TRUE(TutorialLibrary::save(guide, folder));
  const QByteArray png = guidetest::pngOf(QSize(30, 20), Qt::red);
  const CaptureDocument edited = editedScreenshot();

  // A save of another guide is still being written.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  TutorialLibrary::saveQueue().async([released] { released.wait(); });
  std::optional<std::optional<PlatformError>> answer;
  TutorialEditorWindow::writeEditedScreenshot(guide.id, guide.steps[30].id, folder, edited, png,
                                              [&](std::optional<PlatformError> error) { answer = std::move(error); });
  EXPECT_FALSE(answer) << "written later, on the save queue";
  bool answered = false;
  QTimer::singleShot(0, [&] { answered = true; });
  ASSERT_TRUE(processEventsUntil([&] { return answered; })) << "the interface goes on";
  release.set_value();
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(succeeded(answer));
  const auto reread = TutorialLibrary::load(guide.id, folder);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->steps[30].imagePNG, png);
}

TEST_F(TutorialEditorTest, StepRowsGetTheirPicturesFromTheBackgroundNoneDecodedOnTheInterfaceThread) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Rows"), 3);
  guide.steps[1].imagePNG = guidetest::pngOf(QSize(2000, 1100));
  guide.steps[1].logicalSize = QSizeF(1000, 550);
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  auto* list = child<QListWidget>(editor, "tutorial.steps");
  ASSERT_EQ(list->count(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(list->item(row)->icon().isNull()) << "decoded while opening: row " << row;
  EXPECT_TRUE(processEventsUntil([&] {
    for (int row = 0; row < 3; ++row)
      if (list->item(row)->icon().isNull()) return false;
    return true;
  }));
  EXPECT_LE(list->item(1)->icon().availableSizes().value(0).width(), 192);
  // A rebuilt list shows the pictures drawn before at once.
  editor->moveSelected(1);
  EXPECT_FALSE(list->item(0)->icon().isNull());
}

TEST_F(TutorialEditorTest, ContinueRecordingSavesHandsTheGuideOverAndHidesTheWindow) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Continued"), 2);
  bool recording = true;
  std::optional<TutorialDocument> handed;
  TutorialEditorWindow::hooks().isRecording = [&] { return recording; };
  TutorialEditorWindow::hooks().continueRecording = [&](const TutorialDocument& given) {
    handed = given;
    return true;
  };
  TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
  editor->markChanged();
  child<QAbstractButton>(editor, "tutorial.continue")->click();
  EXPECT_FALSE(handed) << "another recording runs";
  EXPECT_TRUE(editor->isVisible());

  recording = false;
  // A large guide still being written: the window waits for it without holding the interface.
  std::promise<void> written;
  TutorialLibrary::saveQueue().async([finished = written.get_future().share()] { finished.wait(); });
  child<QAbstractButton>(editor, "tutorial.continue")->click();
  EXPECT_FALSE(handed) << "handed over before its own save";
  written.set_value();
  ASSERT_TRUE(processEventsUntil([&] { return handed.has_value(); }));
  EXPECT_EQ(*handed, guide);
  EXPECT_FALSE(editor->hasUnsavedChanges()) << "saved before the recording starts";
  EXPECT_TRUE(TutorialLibrary::load(guide.id, TutorialLibrary::directory()));
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(TutorialEditorWindow::editor(guide.id), editor) << "still registered, to show the recorded steps";
}

TEST_F(TutorialEditorTest, Pictures) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Change the wallpaper"), 4);
  for (std::size_t i = 0; i < guide.steps.size(); ++i) {
    TutorialStep& step = guide.steps[i];
    step.imagePNG = guidetest::pngOf(QSize(800, 500), QColor::fromHsv(int(i) * 70, 60, 235));
    step.logicalSize = QSizeF(400, 250);
    step.clickPoint = QPointF(140 + 30 * i, 120);
    step.redactions = {QRectF(250, 40, 100, 24)};
    step.appName = QStringLiteral("Settings");
    step.note = QStringLiteral("Look for the picture under Appearance.");
  }
  std::vector<QImage> rows;
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
    editor->selectStep(1);
    editor->toggleRedact();
    ASSERT_TRUE(processEventsUntil([&] {
      auto* canvas = editor->findChild<QWidget*>(QStringLiteral("tutorial.canvas"));
      auto* list = child<QListWidget>(editor, "tutorial.steps");
      for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->icon().isNull()) return false;
      return canvas && !static_cast<TutorialStepCanvas*>(canvas)->picture().isNull();
    }));
    EXPECT_EQ(accessibilityProblems(editor).join(u'\n').toStdString(), "");
    TutorialExportSheet sheet(editor->guide());
    sheet.adjustSize();
    rows.push_back(testing::sideBySide({editor->grab().toImage(), sheet.grab().toImage()}));
    QPointer<TutorialEditorWindow> watched(editor);
    editor->close();
    ASSERT_TRUE(processEventsUntil([&] { return watched.isNull(); }));
  }
  const QString path = testing::picturePath(QStringLiteral("guide-editor.png"));
  EXPECT_TRUE(testing::stacked(rows).save(path)) << path.toStdString();
  SystemAppearance::setCurrent({});
}

}  // namespace
}  // namespace pictavo
