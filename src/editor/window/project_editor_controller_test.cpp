#include "editor/window/project_editor_controller.h"

#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/canvas_test_support.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/editor_drag_handle.h"
#include "editor/window/panes/annotate_pane.h"
#include "editor/window/editor_info_pane.h"
#include "editor/window/editor_scroll_view.h"
#include "editor/window/editor_tab_button.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/editor_zoom.h"
#include "foundation/raw_value.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/motion/animations.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTextCursor>
#include "capture/store/capture_error.h"
#include "foundation/presentation/capture_ui.h"
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractAnimation>
#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pictavo {
namespace {

using namespace testsupport;

class Editor : public ::testing::Test {
 protected:
  void TearDown() override {
    for (ProjectEditorController* editor : ProjectEditorController::openEditors()) {
      editor->window()->closeNow();
    }
    processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    ProjectEditorController::runReviewAlert = nullptr;
  }

  // A document filed in the test's history.
  CaptureDocument filed(const QString& title = QStringLiteral("Invoice")) {
    CaptureDocument document = editorDocument();
    document.title = title;
    bool done = false;
    CaptureStore::shared().save(document, [&](std::expected<void, StoreError> saved) {
      EXPECT_TRUE(saved.has_value());
      done = true;
    });
    EXPECT_TRUE(processEventsUntil([&] { return done; }));
    return document;
  }

  // The sheet on screen (answered ones may linger until deleted).
  static QMessageBox* sheet(QWidget* window) {
    for (QMessageBox* alert : window->findChildren<QMessageBox*>()) {
      if (alert->isVisible()) return alert;
    }
    return nullptr;
  }
  static void answer(QWidget* window, const char* button) {
    QMessageBox* alert = sheet(window);
    ASSERT_TRUE(alert);
    alert->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
  }

  static QString statusText(ProjectEditorController* editor) { return editor->views().statusLabel->text(); }
};

TEST_F(Editor, OneEditorPerDocumentKeepsItsOwnWorkingCopy) {
  CaptureDocument document = editorDocument();
  ProjectEditorController::open(document);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  ASSERT_TRUE(editor);
  editor->commitTitle(QStringLiteral("Edited"));
  EXPECT_TRUE(editor->isDirty());

  document.title = QStringLiteral("Passed again");
  ProjectEditorController::open(document, EditorInspectorTab::info);
  EXPECT_EQ(ProjectEditorController::openEditors().size(), 1u);
  EXPECT_EQ(editor->document().title, QStringLiteral("Edited"));
  EXPECT_EQ(editor->inspectorTab(), EditorInspectorTab::info);

  // An unsaved capture opened again is marked changed again.
  const auto version = editor->saveState().changeVersion();
  EXPECT_EQ(ProjectEditorController::openUnsaved(document), editor);
  EXPECT_EQ(editor->saveState().changeVersion(), version + 1);

  EXPECT_EQ(ProjectEditorController::showEditor(QUuid::createUuid()), nullptr);
  EXPECT_EQ(ProjectEditorController::openEditors().size(), 1u);
  EXPECT_EQ(ProjectEditorController::showEditor(document.id), editor);
}

// Switching tabs fades the inspector column and the top bar over 0.18 s and each tab that changes over 0.16 s;
// the tabs read as radio buttons, the chosen one checked; a new hint fades in over 0.16 s.
TEST_F(Editor, TabsAndTheHintCrossFadeAndTheTabsReadAsRadioButtons) {
  CaptureDocument document = editorDocument();
  ProjectEditorController::open(document);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  ASSERT_TRUE(editor);
  ASSERT_TRUE(processEventsUntil([&] { return editor->window()->isVisible(); }));
  const auto& views = editor->views();
  const QString hintBefore = views.hintLabel->text();
  const EditorInspectorTab other =
      editor->inspectorTab() == EditorInspectorTab::info ? EditorInspectorTab::annotate : EditorInspectorTab::info;
  editor->canvas().setTool(AnnotationTool::step);
  ASSERT_NE(views.hintLabel->text(), hintBefore);
  editor->selectTab(other);
  struct Case {
    const char* what;
    QWidget* view;
    int milliseconds;
  };
  const Case cases[] = {
      {"the inspector column", views.inspector, 180},
      {"the top bar", views.topBar, 180},
      {"the chosen tab", views.tabButtons[std::size_t(static_cast<int>(other))], 160},
      {"the hint", views.hintLabel, 160},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.view, nullptr) << c.what;
    QAbstractAnimation* fade = Animations::find(c.view, QStringLiteral("rec.crossFade"));
    ASSERT_NE(fade, nullptr) << c.what;
    EXPECT_EQ(fade->duration(), c.milliseconds) << c.what;
  }
  for (EditorTabButton* tab : views.tabButtons) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tab);
    EXPECT_EQ(element->role(), QAccessible::RadioButton);
    EXPECT_EQ(bool(element->state().checked), tab == views.tabButtons[std::size_t(static_cast<int>(other))]);
  }
}

TEST_F(Editor, WriteBackEditorsKeepTheFirstClosureAndNeverTouchTheHistory) {
  const CaptureDocument document = filed();
  std::vector<QByteArray> written;
  ProjectEditorController* editor = ProjectEditorController::open(
      document, QStringLiteral("Update Step"), [&](const CaptureDocument&, const QByteArray& png, auto done) {
        written.push_back(png);
        done(std::nullopt);
      });
  bool secondCalled = false;
  EXPECT_EQ(ProjectEditorController::open(document, QStringLiteral("Other"),
                                          [&](const CaptureDocument&, const QByteArray&, auto done) {
                                            secondCalled = true;
                                            done(std::nullopt);
                                          }),
            editor);
  EXPECT_EQ(editor->views().saveButton->title(), QStringLiteral("Update Step"));
  EXPECT_EQ(editor->historyStore(), nullptr);
  EXPECT_TRUE(editor->views().titleField->isReadOnly());

  HeldSaves history;
  editor->requestSave();
  ASSERT_TRUE(processEventsUntil([&] { return !written.empty(); }));
  EXPECT_FALSE(secondCalled);
  EXPECT_TRUE(history.pending.empty());
  EXPECT_EQ(editor->historyStore(), nullptr);
  // The closure gets the flattened picture.
  EXPECT_EQ(QImage::fromData(written.front()).size(), document.renderImage()->size());
}

// A write-back save of a document that cannot be saved reports the capture error's own kind and code.
TEST_F(Editor, AFailedWriteBackReportsTheErrorsOwnKind) {
  CaptureDocument document = filed();
  document.createdAt = QDateTime();
  bool written = false;
  ProjectEditorController* editor = ProjectEditorController::open(
      document, QStringLiteral("Update Step"), [&](const CaptureDocument&, const QByteArray&, auto done) {
        written = true;
        done(std::nullopt);
      });
  std::vector<PlatformError> reported;
  CaptureUI::setPresenter({.report = [&](const PlatformError& error) { reported.push_back(error); }});
  const auto restore = qScopeGuard([] { CaptureUI::setPresenter({}); });
  editor->requestSave();
  ASSERT_TRUE(processEventsUntil([&] { return !reported.empty(); }));
  EXPECT_FALSE(written);
  const PlatformError expected = toPlatformError(CaptureError::invalidProject());
  EXPECT_EQ(reported.front().domain, expected.domain);
  EXPECT_EQ(reported.front().code, expected.code);
  EXPECT_EQ(reported.front().description, expected.description);
}

TEST_F(Editor, HistoryDeletionClosesACleanEditorAndKeepsADirtyOne) {
  const CaptureDocument clean = filed(QStringLiteral("Clean"));
  const CaptureDocument dirty = filed(QStringLiteral("Dirty"));
  ProjectEditorController::open(clean);
  ProjectEditorController::open(dirty);
  ProjectEditorController* dirtyEditor = ProjectEditorController::editor(dirty.id);
  EXPECT_EQ(dirtyEditor->historyStore(), &CaptureStore::shared());
  dirtyEditor->markDirty();

  ASSERT_TRUE(CaptureStore::shared().delete_(QList<QUuid>{clean.id, dirty.id}));
  ASSERT_TRUE(processEventsUntil([&] { return !ProjectEditorController::editor(clean.id); }));
  EXPECT_EQ(ProjectEditorController::editor(dirty.id), dirtyEditor);
  EXPECT_EQ(dirtyEditor->historyStore(), nullptr);
  // A notification without its list of changes never closes anything.
  NotificationCenter::defaultCenter().post(CaptureStore::changedNotification,
                                           QVariant::fromValue(&CaptureStore::shared()));
  EXPECT_EQ(ProjectEditorController::openEditors().size(), 1u);
}

TEST_F(Editor, ADeletionWhileSavingIsIgnored) {
  const CaptureDocument document = filed();
  ProjectEditorController::open(document);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  HeldSaves saves;
  editor->requestSave();
  ASSERT_TRUE(CaptureStore::shared().delete_(document.id));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(ProjectEditorController::editor(document.id), editor);
  EXPECT_EQ(editor->historyStore(), &CaptureStore::shared());
}

TEST_F(Editor, AHistoryRenameReachesAnEditorWhoseTitleWasNotChanged) {
  const CaptureDocument first = filed(QStringLiteral("First"));
  const CaptureDocument second = filed(QStringLiteral("Second"));
  ProjectEditorController::open(first);
  ProjectEditorController::open(second);
  ProjectEditorController* untouched = ProjectEditorController::editor(first.id);
  ProjectEditorController* retitled = ProjectEditorController::editor(second.id);
  retitled->commitTitle(QStringLiteral("Mine"));

  ASSERT_TRUE(CaptureStore::shared().rename(first.id, QStringLiteral("Renamed")));
  ASSERT_TRUE(CaptureStore::shared().rename(second.id, QStringLiteral("Theirs")));
  ASSERT_TRUE(processEventsUntil([&] { return untouched->document().title == QStringLiteral("Renamed"); }));
  EXPECT_FALSE(untouched->isDirty());
  EXPECT_EQ(untouched->views().titleField->text(), QStringLiteral("Renamed"));
  EXPECT_EQ(retitled->document().title, QStringLiteral("Mine"));
  EXPECT_EQ(retitled->savedTitle(), QStringLiteral("Theirs"));
}

TEST_F(Editor, SavesOfTheSameVersionRunOnceAndAnOlderSaveNeverCleans) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  HeldSaves saves;
  editor->requestSave();
  editor->requestSave();
  ASSERT_EQ(saves.pending.size(), 1u);
  EXPECT_EQ(statusText(editor), QStringLiteral("Saving…"));
  EXPECT_FALSE(editor->views().saveButton->isEnabled());

  editor->commitTitle(QStringLiteral("Changed while saving"));
  EXPECT_EQ(statusText(editor), QStringLiteral("Unsaved changes"));
  EXPECT_TRUE(editor->views().saveButton->isEnabled());
  editor->requestSave();
  ASSERT_EQ(saves.pending.size(), 2u);
  EXPECT_EQ(saves.pending[1].document.title, QStringLiteral("Changed while saving"));

  saves.finish(0);
  EXPECT_TRUE(editor->isDirty());
  EXPECT_EQ(statusText(editor), QStringLiteral("Saving…"));
  saves.finish(0);
  EXPECT_FALSE(editor->isDirty());
  EXPECT_EQ(statusText(editor), QStringLiteral("Saved"));
  // A clean editor still saves.
  editor->requestSave();
  EXPECT_EQ(saves.pending.size(), 1u);
}

// A spoken-label controller that keeps every continuation while `holds`, as one does while a label is transcribed.
struct HeldLabels : SpokenLabelControl {
  std::vector<std::function<void()>> waiting;
  bool holds = true;
  int toggles = 0;
  bool* closed = nullptr;
  SpokenLabelAvailability availability() const override { return SpokenLabelAvailability::on; }
  void setOnAvailabilityChange(std::function<void(SpokenLabelAvailability)> h) override { h(availability()); }
  void toggle() override { ++toggles; }
  bool waitForLabels(std::function<void()> then) override {
    if (!holds) return false;
    waiting.push_back(std::move(then));
    return true;
  }
  void close() override {
    if (closed) *closed = true;
  }
  QWidget* toggleButton() override {
    if (!button) {
      button = new QPushButton;
      QObject::connect(button, &QPushButton::clicked, [this] { toggle(); });
    }
    return button;
  }
  // Lets every kept continuation run.
  void release() {
    holds = false;
    for (auto& then : std::exchange(waiting, {})) then();
  }
  QPushButton* button = nullptr;  // placed in the editor's tool strip, which owns it then
};

// The canvas's spoken-label controller holds a save back while a label is transcribed, runs it again once the
// label is in, takes the tool strip's microphone button and closes with the window.
TEST_F(Editor, SavesWaitForSpokenLabelsAndTheMicrophoneButtonTogglesThem) {
  bool closed = false;
  HeldLabels* control = nullptr;
  EditorHooks::shared().spokenLabels = [&](SpokenLabelCanvas&) {
    auto made = std::make_unique<HeldLabels>();
    made->closed = &closed;
    control = made.get();
    return made;
  };
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  EditorHooks::shared().spokenLabels = nullptr;
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(editor->views().speakButton, control->button) << "the controller's own toggle";
  control->button->click();
  EXPECT_EQ(control->toggles, 1);

  HeldSaves saves;
  editor->requestSave();
  EXPECT_TRUE(saves.pending.empty());
  ASSERT_EQ(control->waiting.size(), 1u);
  control->holds = false;
  control->waiting[0]();
  EXPECT_EQ(saves.pending.size(), 1u);
  saves.finish(0);
  editor->window()->closeNow();
  EXPECT_TRUE(closed);
}

// Typing ends where the user clicks: the font-size field keeps the keyboard, so "24" is a size, not two colours.
TEST_F(Editor, AClickOnTheFontSizeFieldAfterTypingKeepsTheKeyboardThere) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  ASSERT_TRUE(processEventsUntil([&] { return editor->window()->isActiveWindow(); }));
  ProjectCanvasView& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  canvas.setTool(AnnotationTool::text);
  canvas.beginText(QPointF(100, 100));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.textEditor() && canvas.textEditor()->hasFocus(); }));
  for (const char* letter : {"H", "i"}) testsupport::pressKey(*canvas.textEditor(), Qt::Key_A, {}, QString::fromLatin1(letter));
  const RgbaColor typedIn = canvas.document().annotations.back().color;

  QLineEdit* field = editor->annotatePane()->views().fontSizeField;
  field->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  EXPECT_FALSE(canvas.isEditingText());
  EXPECT_EQ(canvas.history().undoCount(), 1u);
  EXPECT_EQ(canvas.history().undoActionName(), QStringLiteral("Text"));
  ASSERT_TRUE(field->hasFocus());

  field->selectAll();
  for (auto [key, text] : {std::pair{Qt::Key_2, "2"}, std::pair{Qt::Key_4, "4"}, std::pair{Qt::Key_Return, "\r"}})
    testsupport::pressKey(*QApplication::focusWidget(), key, {}, QString::fromLatin1(text));
  const AnnotationItem& typed = canvas.document().annotations.back();
  EXPECT_EQ(typed.text, QStringLiteral("Hi"));
  EXPECT_EQ(typed.resolvedFontSize(), 24);
  EXPECT_EQ(typed.color, typedIn);
}

// The Edit menu's Paste looks for a `paste()` from the focused view up: the canvas has none of its own, the window
// hands it on.
TEST_F(Editor, TheEditMenusPasteReachesTheCanvasThroughTheWindow) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  ProjectCanvasView& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  int beeps = 0;
  canvas.beep = [&] { ++beeps; };
  ASSERT_GE(editor->window()->metaObject()->indexOfMethod("paste()"), 0);
  QImage picture(24, 16, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/png"), pngBytes(picture));
  QApplication::clipboard()->setMimeData(data);
  QMetaObject::invokeMethod(editor->window(), "paste");
  ASSERT_EQ(canvas.document().annotations.size(), 1u);
  EXPECT_EQ(canvas.document().annotations[0].tool, AnnotationTool::image);
  QApplication::clipboard()->setText(QStringLiteral("words"));
  QMetaObject::invokeMethod(editor->window(), "paste");
  EXPECT_EQ(canvas.document().annotations.size(), 1u);
  EXPECT_EQ(beeps, 1);
}

TEST_F(Editor, SavingIntoTheRealHistoryMakesTheFreshCaptureAnItem) {
  const CaptureDocument document = editorDocument();
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(document);
  EXPECT_EQ(editor->historyStore(), nullptr);
  editor->requestSave();
  ASSERT_TRUE(processEventsUntil([&] { return !editor->isDirty(); }));
  EXPECT_EQ(editor->historyStore(), &CaptureStore::shared());
  const auto stored = CaptureStore::shared().document(document.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, document.title);
  EXPECT_EQ(stored->basePNG, document.basePNG);
}

// A project whose drawing is long work saves off the interface thread: an event posted as the save starts is
// handled while the save is still under way, and the save still files the whole project.
TEST_F(Editor, SavingAProjectWithAHugeBrushStrokeLeavesTheInterfaceFree) {
  CaptureDocument document = editorDocument({1000, 700});
  std::vector<QPointF> points;
  for (int i = 0; i < 100'000; ++i) points.emplace_back(i % 1000, 7 * (i / 1000));
  document.annotations.emplace_back(AnnotationTool::brush, RgbaColor::fromRgb(0xE0352B), StrokeSize::medium,
                                    QPointF(0, 0), QPointF(999, 693), AnnotationItem::Options{.points = points});
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(document);
  ASSERT_TRUE(editor->isDirty());
  editor->requestSave();
  std::optional<bool> savingWhenHandled;
  MainQueue::async([&] { savingWhenHandled = editor->isDirty(); });
  ASSERT_TRUE(processEventsUntil([&] { return !editor->isDirty(); }));
  ASSERT_TRUE(savingWhenHandled);
  EXPECT_TRUE(*savingWhenHandled) << "the posted event waited for the whole save";
  const auto stored = CaptureStore::shared().document(document.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->annotations, document.annotations);
  EXPECT_EQ(CaptureStore::shared().entry(document.id)->annotationCount, 1);
}

TEST_F(Editor, ClosingADirtyEditorAsksAndSaveClosesOnlyOnceSaved) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  const QUuid id = editor->document().id;
  HeldSaves saves;
  EditorWindow* window = editor->window();
  window->close();
  ASSERT_TRUE(window->hasSheet());
  // Ctrl+S belongs to the sheet while it is open; a second close does nothing.
  EXPECT_FALSE(window->handleKey(Qt::Key_S, QStringLiteral("s"), Qt::ControlModifier));
  window->close();
  EXPECT_EQ(window->findChildren<QMessageBox*>().size(), 1u);

  EXPECT_EQ(sheet(window)->text(), QStringLiteral("Save changes to “Invoice”?"));
  answer(window, "editor.alert.save");
  ASSERT_EQ(saves.pending.size(), 1u);
  EXPECT_TRUE(ProjectEditorController::editor(id));
  saves.finish(0, diskFull());
  // The failed save keeps the window, dirty, and the next close asks again.
  EXPECT_TRUE(editor->isDirty());
  EXPECT_TRUE(window->isVisible());
  window->close();
  ASSERT_TRUE(processEventsUntil([&] { return window->hasSheet(); }));
  answer(window, "editor.alert.save");
  ASSERT_EQ(saves.pending.size(), 1u);
  saves.finish(0);
  ASSERT_TRUE(processEventsUntil([&] { return !ProjectEditorController::editor(id); }));
}

TEST_F(Editor, DontSaveClosesAndAClosingDuringASaveWaitsForIt) {
  ProjectEditorController* discarded = ProjectEditorController::openUnsaved(editorDocument());
  const QUuid discardedID = discarded->document().id;
  HeldSaves saves;
  discarded->window()->close();
  answer(discarded->window(), "editor.alert.dontSave");
  ASSERT_TRUE(processEventsUntil([&] { return !ProjectEditorController::editor(discardedID); }));
  EXPECT_TRUE(saves.pending.empty());

  ProjectEditorController* saving = ProjectEditorController::openUnsaved(editorDocument());
  const QUuid savingID = saving->document().id;
  saving->requestSave();
  saving->window()->close();
  EXPECT_FALSE(saving->window()->hasSheet());
  EXPECT_TRUE(ProjectEditorController::editor(savingID));
  saves.finish(0);
  ASSERT_TRUE(processEventsUntil([&] { return !ProjectEditorController::editor(savingID); }));
}

TEST_F(Editor, TheQuitReviewAsksEveryDirtyEditor) {
  ProjectEditorController* first = ProjectEditorController::openUnsaved(editorDocument());
  ProjectEditorController* second = ProjectEditorController::openUnsaved(editorDocument());
  HeldSaves saves;
  std::vector<int> answers{1000, 1002};
  ProjectEditorController::runReviewAlert = [&](QMessageBox&) {
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  EXPECT_FALSE(ProjectEditorController::reviewUnsavedChanges());
  // "Save" on the first started its save, which goes on.
  ASSERT_EQ(saves.pending.size(), 1u);
  EXPECT_EQ(saves.pending[0].document.id, first->document().id);

  // Quitting again skips the editor whose current version is being saved.
  answers = {1001};
  EXPECT_TRUE(ProjectEditorController::reviewUnsavedChanges());
  EXPECT_FALSE(second->isDirty());
  EXPECT_TRUE(ProjectEditorController::hasUnsavedChanges());

  // The save fails: its editor stays dirty, so the quit preparation answers no and the next quit asks again.
  saves.finish(0, diskFull());
  EXPECT_TRUE(ProjectEditorController::hasUnsavedChanges());
  int asked = 0;
  ProjectEditorController::runReviewAlert = [&](QMessageBox&) {
    ++asked;
    return 1001;
  };
  EXPECT_TRUE(ProjectEditorController::reviewUnsavedChanges());
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(ProjectEditorController::hasUnsavedChanges());
}

TEST_F(Editor, TheQuitReviewStopsAtAnOpenSheet) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  editor->window()->close();
  ASSERT_TRUE(editor->window()->hasSheet());
  ProjectEditorController::runReviewAlert = [](QMessageBox&) -> int {
    ADD_FAILURE() << "no alert while a sheet is open";
    return 1001;
  };
  EXPECT_FALSE(ProjectEditorController::reviewUnsavedChanges());
}

TEST_F(Editor, TheExportMenuOffersTheFolderOnlyForHistoryItems) {
  ProjectEditorController* fresh = ProjectEditorController::openUnsaved(editorDocument());
  std::vector<QString> actions;
  for (const auto& item : fresh->exportMenuItems()) actions.push_back(item.action);
  EXPECT_EQ(actions, (std::vector<QString>{"exportImage", "exportProject", "pinImage", "printImage"}));

  const CaptureDocument document = filed();
  ProjectEditorController::open(document);
  actions.clear();
  std::vector<QString> titles;
  for (const auto& item : ProjectEditorController::editor(document.id)->exportMenuItems()) {
    actions.push_back(item.action);
    titles.push_back(item.title);
  }
  EXPECT_EQ(actions, (std::vector<QString>{"exportImage", "exportProject", "pinImage", "printImage", "",
                                           "revealInFinder"}));
  EXPECT_EQ(titles.back(), QStringLiteral("Show in Folder"));
}

// The sharing entries come from link sharing and share the stored capture only while it is current.
TEST_F(Editor, SharingEntriesShareTheCaptureWhileCleanAndTheWorkingCopyOnceEdited) {
  std::function<std::optional<EditorHooks::ShareTarget>()> target;
  int gated = 0;
  EditorHooks::shared().shareMenuItems = [&](auto named, auto, auto gate) {
    target = named;
    gate([&] { ++gated; });
    return std::vector<EditorHooks::ShareEntry>{{QStringLiteral("Copy Link"), QStringLiteral("share.link"), [] {}},
                                                {QStringLiteral("Share…"), QStringLiteral("share.picker"), [] {}}};
  };
  const CaptureDocument document = filed();
  ProjectEditorController::open(document);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  std::vector<QString> actions;
  for (const auto& item : editor->exportMenuItems()) actions.push_back(item.action);
  EXPECT_EQ(actions, (std::vector<QString>{"exportImage", "exportProject", "pinImage", "printImage", "", "share.link",
                                           "share.picker", "", "revealInFinder"}));
  EXPECT_EQ(gated, 1);
  ASSERT_TRUE(target());
  EXPECT_EQ(std::get<QUuid>(*target()), document.id);

  ProjectEditorController* unsaved = ProjectEditorController::openUnsaved(editorDocument());
  unsaved->exportMenuItems();
  ASSERT_TRUE(target());
  EXPECT_TRUE(std::holds_alternative<CaptureDocument>(*target()));
  EditorHooks::shared().shareMenuItems = nullptr;
}

// Every way a file leaves the editor waits for a label still being transcribed: Export Project, the sharing
// entries and the drag handle run once it is in, and never once the editor has closed.
TEST_F(Editor, ExportsSharingAndDragsWaitForSpokenLabels) {
  HeldLabels* control = nullptr;
  EditorHooks::shared().spokenLabels = [&](SpokenLabelCanvas&) {
    auto made = std::make_unique<HeldLabels>();
    control = made.get();
    return made;
  };
  int shared = 0;
  EditorHooks::shared().shareMenuItems = [&](auto, auto, auto gate) {
    return std::vector<EditorHooks::ShareEntry>{
        {QStringLiteral("Share…"), QStringLiteral("share.picker"), [gate, &shared] { gate([&shared] { ++shared; }); }}};
  };
  int panels = 0;
  const auto original = RecordingPresenter::shared().chooseDestination;
  RecordingPresenter::shared().chooseDestination = [&](const QString&, const QString&, const auto&) {
    ++panels;
    return std::optional<std::filesystem::path>();
  };
  auto share = [](ProjectEditorController* editor) {
    for (const auto& item : editor->exportMenuItems())
      if (item.action == QLatin1String("share.picker")) item.run();
  };

  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  editor->exportProject();
  share(editor);
  EditorDragHandle* handle = editor->views().dragHandle;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), handle->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  EXPECT_EQ(panels, 0);
  EXPECT_EQ(shared, 0);
  ASSERT_TRUE(handle->file());
  EXPECT_FALSE(handle->file()->started());
  ASSERT_EQ(control->waiting.size(), 3u);
  control->release();
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(shared, 1);
  EXPECT_TRUE(handle->file()->started());

  // Closed before the label is in: nothing runs, even while the controller is still there.
  ProjectEditorController* closing = ProjectEditorController::openUnsaved(editorDocument());
  closing->exportProject();
  share(closing);
  ASSERT_EQ(control->waiting.size(), 2u);
  closing->window()->closeNow();
  control->release();
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(shared, 1);

  EditorHooks::shared().spokenLabels = nullptr;
  EditorHooks::shared().shareMenuItems = nullptr;
  RecordingPresenter::shared().chooseDestination = original;
}

// Built but not in this build: the speak toggle stays in sight and names what is missing.
TEST_F(Editor, SpokenLabelsSayTheyAreNotAvailableYet) {
  std::vector<QString> missing;
  EditorHooks::shared().notAvailable = [&](const QString& feature) { missing.push_back(feature); };
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  ASSERT_NE(editor->views().speakButton, nullptr);
  EXPECT_EQ(editor->views().speakButton->objectName(), QStringLiteral("editor.tool.speak"));
  EXPECT_FALSE(editor->views().speakButton->isHidden());
  static_cast<QAbstractButton*>(editor->views().speakButton)->click();
  EXPECT_EQ(missing, (std::vector<QString>{"Spoken labels"}));
  EditorHooks::shared().notAvailable = nullptr;
}

TEST_F(Editor, ZoomKeysStepAndFitFollowsTheWindowUntilAStep) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument({3000, 2000}));
  EditorWindow* window = editor->window();
  window->resize(1200, 780);
  // The capture is larger than the window: fitting shows it below actual size.
  ASSERT_TRUE(processEventsUntil([&] { return editor->views().scroll->width() == 899 && editor->zoom() < 1; }));
  const double fitted = editor->zoom();
  EXPECT_EQ(editor->views().zoomLabel->text(), EditorZoom::label(fitted));

  ASSERT_TRUE(window->handleKey(Qt::Key_0, QStringLiteral("0"), Qt::ControlModifier));
  EXPECT_DOUBLE_EQ(editor->zoom(), 1);
  EXPECT_EQ(editor->views().zoomLabel->text(), QStringLiteral("100%"));
  ASSERT_TRUE(window->handleKey(Qt::Key_Equal, QStringLiteral("="), Qt::ControlModifier));
  EXPECT_DOUBLE_EQ(editor->zoom(), 1.25);
  window->resize(1400, 900);
  ASSERT_TRUE(processEventsUntil([&] { return editor->views().scroll->width() == 1099; }));
  EXPECT_DOUBLE_EQ(editor->zoom(), 1.25);
  ASSERT_TRUE(window->handleKey(Qt::Key_9, QStringLiteral("9"), Qt::ControlModifier));
  EXPECT_TRUE(editor->fitsToWindow());
  EXPECT_GT(editor->zoom(), fitted);
}

TEST_F(Editor, TheInfoPaneShowsTheFactsAndRestoresAnEmptyTitle) {
  CaptureDocument document = editorDocument();
  document.frameCount = 12;
  document.sourceApp = QStringLiteral("Terminal");
  ProjectEditorController::open(document, EditorInspectorTab::info);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  EditorInfoPane* info = editor->infoPane();
  const auto facts = info->facts();
  ASSERT_EQ(facts.size(), 7u);
  EXPECT_EQ(facts[0].second, QStringLiteral("Area"));
  EXPECT_EQ(facts[1].second, QStringLiteral("Terminal"));
  EXPECT_EQ(facts[2].second, QStringLiteral("400 × 300 px"));
  EXPECT_EQ(facts[6].second, QStringLiteral("12"));
  // Not in the history: no text yet, nothing to show in the folder.
  EXPECT_FALSE(info->noText()->isHidden());
  EXPECT_FALSE(info->copyText()->isEnabled());
  EXPECT_TRUE(info->reveal()->isHidden());

  info->titleField()->setText(QStringLiteral("   "));
  info->commitTitle();
  EXPECT_EQ(info->titleField()->text(), QStringLiteral("Invoice"));
  info->titleField()->setText(QStringLiteral("  Invoice "));
  info->commitTitle();
  EXPECT_FALSE(editor->isDirty());
  info->titleField()->setText(QStringLiteral("Receipt"));
  info->commitTitle();
  EXPECT_TRUE(editor->isDirty());
  EXPECT_EQ(editor->document().title, QStringLiteral("Receipt"));
}

// The Info tab reads the history item when it opens and when the history names the capture, not on every edit.
TEST_F(Editor, TheInfoPaneReadsTheHistoryItemOnceOverManyEdits) {
  const CaptureDocument document = filed();
  int reads = 0;
  EditorInfoPane::readEntry = [&](const QUuid& id) {
    ++reads;
    return CaptureStore::shared().entry(id);
  };
  ProjectEditorController::open(document, EditorInspectorTab::info);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(editor->infoPane()->reveal()->isHidden());
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(editor->canvas().addImage(pngBytes(picture)));
  EXPECT_EQ(editor->infoPane()->facts()[5].second, QStringLiteral("10"));
  EXPECT_EQ(reads, 1);
  NotificationCenter::defaultCenter().post(CaptureStore::changedNotification, QVariant::fromValue(&CaptureStore::shared()),
                                           {{CaptureStore::changedIDsKey, QVariant::fromValue(QList<QUuid>{document.id})}});
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(editor->infoPane()->reveal()->isHidden());
  EditorInfoPane::readEntry = nullptr;
}

// Edits leave the Info tab's text where the reader has it: scrolled and partly selected, it stays so.
TEST_F(Editor, EditsKeepTheRecognisedTextsScrollAndSelection) {
  const CaptureDocument document = filed();
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("Line %1 of the recognised text").arg(i);
  EditorInfoPane::readEntry = [&](const QUuid& id) {
    auto entry = CaptureStore::shared().entry(id);
    if (entry) entry->recognizedText = lines.join(QLatin1Char('\n'));
    return entry;
  };
  const auto unhook = qScopeGuard([] { EditorInfoPane::readEntry = nullptr; });
  ProjectEditorController::open(document, EditorInspectorTab::info);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  editor->window()->resize(1000, 560);
  editor->window()->show();
  QPlainTextEdit* text = editor->infoPane()->textView();
  ASSERT_TRUE(processEventsUntil([&] { return text->isVisible() && text->verticalScrollBar()->maximum() > 0; }));
  text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum() / 2);
  QTextCursor selection = text->textCursor();
  selection.setPosition(40);
  selection.setPosition(90, QTextCursor::KeepAnchor);
  text->setTextCursor(selection);
  const int scrolled = text->verticalScrollBar()->value();
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(editor->canvas().addImage(pngBytes(picture)));
  EXPECT_EQ(editor->infoPane()->facts()[5].second, QStringLiteral("10"));
  EXPECT_EQ(text->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(text->textCursor().selectionStart(), 40);
  EXPECT_EQ(text->textCursor().selectionEnd(), 90);
}

TEST_F(Editor, TabsAndTheToolStripFollowTheCanvas) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(editorDocument());
  EditorWindow* window = editor->window();
  window->resize(1000, 560);
  window->show();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  // At the minimum size the canvas area keeps all but the inspector and its line.
  EXPECT_EQ(editor->views().canvasArea->width(), 699);

  EditorCanvas& canvas = editor->canvas();
  canvas.setTool(AnnotationTool::arrow);
  canvas.setCropping(true);
  editor->refreshControls();
  EXPECT_FALSE(editor->views().selectButton->isSelectedState());
  EXPECT_TRUE(editor->views().cropButton->isSelectedState());
  // Each tool button mirrors the canvas's tool, whatever crop mode did to it.
  for (const auto& [raw, button] : editor->views().toolButtons) {
    EXPECT_EQ(button->isSelectedState(), canvas.tool() && static_cast<int>(rawValue(*canvas.tool())) == raw) << raw;
  }

  // The Beautify tab leaves crop mode and hides the tools; leaving it shows the beautified view again.
  editor->selectTab(EditorInspectorTab::beautify);
  EXPECT_FALSE(canvas.isCropping());
  EXPECT_TRUE(editor->views().toolStrip->isHidden());
  EXPECT_FALSE(editor->views().compareControl->isHidden());
  ASSERT_TRUE(editor->pane(EditorInspectorTab::beautify));
  editor->views().originalSegment->click();
  EXPECT_FALSE(canvas.previewsBeautify());
  editor->selectTab(EditorInspectorTab::annotate);
  EXPECT_TRUE(canvas.previewsBeautify());
  EXPECT_TRUE(editor->views().beautifiedSegment->isChecked());
  EXPECT_TRUE(editor->pane(EditorInspectorTab::beautify)->isHidden());
  EXPECT_FALSE(editor->views().toolStrip->isHidden());
}

}  // namespace
}  // namespace pictavo
