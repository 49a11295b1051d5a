#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainui/action_menu.h"
#include "mainui/main_thread_observer.h"
#include "recording/session/recording_services.h"
#include "recording/session/recording_settings.h"
#include "video/captions/video_caption_overlay.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_preview_player.h"
#include "video/editor/video_title_field.h"
#include "video/editor/video_transport_layout.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_mask_pane.h"
#include "video/inspector/video_speed_pane.h"
#include "video/inspector/video_zoom_pane.h"
#include "video/timeline/video_editor_chrome.h"
#include "video/timeline/video_editor_style.h"
#include "video/timeline/video_timeline_view.h"

#include <QAction>
#include <QToolButton>
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {

// The editor's top-level window: its close reaches the controller, its frame is kept under "Orbeni.VideoEditor".
class VideoEditorWindowController::Window : public QWidget {
 public:
  explicit Window(VideoEditorWindowController* editor) : editor_(editor) {
    // Each move or resize is kept once it has settled (a drag moves many times), and at once when the
    // application quits first.
    frameSaver_.setSingleShot(true);
    frameSaver_.setInterval(300);
    QObject::connect(&frameSaver_, &QTimer::timeout, this, [this] { saveFrame(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
      if (frameSaver_.isActive()) saveFrame();
    });
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    saveFrame();
    QWidget::closeEvent(event);
    if (editor_) editor_->windowWillClose();
  }
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    frameMoved();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    frameMoved();
  }

 public:
  static const SettingKey<std::optional<QByteArray>>& frameKey() {
    static const auto key = Setting::data(QStringLiteral("VideoEditor"), false);
    return key;
  }

 private:
  void frameMoved() {
    if (isVisible()) frameSaver_.start();
  }
  void saveFrame() {
    frameSaver_.stop();
    AppSettings::shared().setValue(frameKey(), std::optional<QByteArray>(saveGeometry()));
  }

  QPointer<VideoEditorWindowController> editor_;
  QTimer frameSaver_;
};

namespace {

void identify(QWidget* view, const char* identifier) { view->setObjectName(QString::fromLatin1(identifier)); }

// The inspector's buttons, switches, sliders and pop-ups take focus from Tab only: one clicked keeps none, so
// Space and the arrows go on reaching the editor. Text fields still take focus on a click.
void focusOnlyFromTab(QWidget* inspector) {
  for (QWidget* control : inspector->findChildren<QWidget*>()) {
    const auto* combo = qobject_cast<QComboBox*>(control);
    const bool choice = qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSlider*>(control) ||
                        (combo && !combo->isEditable());
    if (choice && (control->focusPolicy() & Qt::ClickFocus)) control->setFocusPolicy(Qt::TabFocus);
  }
}

// Clicked buttons take no focus, so Space and the letter keys go on reaching the timeline.
template <class Button>
Button* unfocused(Button* button) {
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QString rateTitle(double rate) {
  const QString number = rate == std::floor(rate) ? QString::number(int(rate)) : QString::asprintf("%.1f", rate);
  return number + QStringLiteral("×");
}

QWidget* hStack(QWidget* parent, const QList<QWidget*>& views, int spacing) {
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* view : views) layout->addWidget(view);
  return box;
}

}  // namespace

VideoEditorWindowController::VideoEditorWindowController(const QUuid& entryID, std::filesystem::path videoURL,
                                                         VideoEdit edit, AppSettings& settings)
    : entryID_(entryID), videoURL_(std::move(videoURL)), edit_(std::move(edit)), savedEdit_(edit_),
      settings_(settings) {
  history_ = new QUndoStack(this);
  player_ = new VideoPreviewPlayer(this);
  renderer_ = makeRenderer();
  timeMap_ = VideoTimeMap(edit_, 0);
  auto* store = dynamic_cast<CaptureStore*>(&RecordingServices::library());
  const std::optional<CaptureEntry> entry = store ? store->entry(entryID_) : std::nullopt;
  title_ = entry ? entry->title : QString::fromStdString(videoURL_.stem().string());

  const RecordingOptions options = RecordingSettings::recordingOptions(settings_);
  const int capped = std::min(options.framesPerSecond, 60);
  exportSettings_.framesPerSecond =
      std::ranges::find(VideoExportSettings::frameRates, capped) != std::end(VideoExportSettings::frameRates) ? capped : 30;
  exportSettings_.quality = options.quality;
  exportSettings_.codec = options.codec;

  auto* window = new Window(this);
  window_ = window;
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->setWindowTitle(title_);
  window_->setMinimumSize(1000, 680);
  window_->resize(1280, 820);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, VideoEditorStyle::background());
  palette.setColor(QPalette::WindowText, VideoEditorStyle::dark(Theme::textPrimary()));
  palette.setColor(QPalette::Text, VideoEditorStyle::dark(Theme::textPrimary()));
  palette.setColor(QPalette::Base, VideoEditorStyle::background());
  palette.setColor(QPalette::Button, VideoEditorStyle::track());
  palette.setColor(QPalette::ButtonText, VideoEditorStyle::dark(Theme::textPrimary()));
  window_->setPalette(palette);
  // Its panes draw in the dark appearance whatever the desktop's.
  forceAppearance(window_, Appearance{.dark = true});
  window_->setAutoFillBackground(true);
  buildWindowContent();
  const std::optional<QByteArray> frame = settings_.value(Window::frameKey());
  hasSavedFrame_ = frame && window_->restoreGeometry(*frame);
  timeline_->setFocus();

  refreshWindow(false);
  startLoading();
  if (store) {
    QPointer self(this);
    observer_ = observeOnMain(this, CaptureStore::changedNotification, [self](const Notification& notification) {
      if (self) self->recordingStoreChanged(notification);
    });
  }
}

void VideoEditorWindowController::buildWindowContent() {
  QPointer self(this);
  auto* root = new VideoEditorRootView(window_);
  root->onKey = [self](QKeyEvent* event) { return self && self->handleKey(event); };
  auto* windowLayout = new QVBoxLayout(window_);
  windowLayout->setContentsMargins(0, 0, 0, 0);
  windowLayout->addWidget(root);
  auto* rootLayout = new QVBoxLayout(root);
  rootLayout->setContentsMargins(0, 0, 0, 0);
  rootLayout->setSpacing(0);

  // Header.
  auto* header = new VideoEditorPane(VideoEditorStyle::background(), true, false, false, root);
  header->setFixedHeight(54);
  titleField_ = new VideoTitleField(title_, header);
  identify(titleField_, "video.title");
  titleField_->setFont(Theme::font(15, Theme::FontWeight::bold));
  titleField_->setFrame(false);
  titleField_->setPlaceholderText(L10n::localized(QStringLiteral("Recording name")));
  titleField_->setAccessibleName(L10n::localized(QStringLiteral("Recording name")));
  titleField_->setReadOnly(!dynamic_cast<CaptureStore*>(&RecordingServices::library()));
  titleField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                 .arg(VideoEditorStyle::dark(Theme::textPrimary()).name()));
  QObject::connect(titleField_, &QLineEdit::editingFinished, this, [self] {
    if (self) self->commitTitle();
  });
  subtitle_ = makeLabel(QString(), 12, Theme::textSecondary());
  subtitle_->setFont(Theme::monoFont(12));
  identify(subtitle_, "video.subtitle");
  auto* names = new QWidget(header);
  auto* namesLayout = new QVBoxLayout(names);
  namesLayout->setContentsMargins(0, 0, 0, 0);
  namesLayout->setSpacing(1);
  namesLayout->addWidget(titleField_);
  namesLayout->addWidget(subtitle_);
  headerShareButton_ = unfocused(new OBButton(L10n::localized(QStringLiteral("Share")), OBButton::Style::secondary,
                                              OBButton::Size::regular, QStringLiteral("square.and.arrow.up")));
  headerShareButton_->setToolTip(L10n::localized(QStringLiteral("Share what the export settings make")));
  identify(headerShareButton_, "video.header.share");
  headerCopyButton_ = unfocused(new OBButton(L10n::localized(QStringLiteral("Copy")), OBButton::Style::secondary));
  identify(headerCopyButton_, "video.header.copy");
  headerExportButton_ = unfocused(new OBButton(L10n::localized(QStringLiteral("Export…")), OBButton::Style::primary));
  identify(headerExportButton_, "video.header.export");
  auto* headerLayout = new QHBoxLayout(header);
  // The window manager draws the title bar and its buttons: the name needs no room beside them.
  headerLayout->setContentsMargins(20, 0, 18, 0);
  headerLayout->addWidget(names, 1);
  headerLayout->addSpacing(12);
  headerLayout->addWidget(hStack(header, {headerShareButton_, headerCopyButton_, headerExportButton_}, 8));
  rootLayout->addWidget(header);
  NoticeCenter::keepClear(header);

  // Body: the stage and the inspector.
  auto* body = new QWidget(root);
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  stage_ = new VideoEditorStage(body);
  identify(stage_, "video.stage");
  playerView_ = new VideoPlayerSurface(stage_);
  posterView_ = new VideoPlayerSurface(stage_);
  posterView_->setAccessibleName(QString());
  captionOverlay_ = new VideoCaptionOverlay(stage_);
  captionOverlay_->hide();
  stage_->shown = {playerView_, posterView_, captionOverlay_};
  posterView_->hide();
  previewMessage_ = makeLabel(QString(), 13, Theme::hudTextSecondary(), 2);
  previewMessage_->setAlignment(Qt::AlignCenter);
  previewMessage_->hide();
  auto* stageLayout = new QVBoxLayout(stage_);
  stageLayout->addWidget(previewMessage_, 0, Qt::AlignCenter);
  stage_->onClick = [self] {
    if (self && self->info_) self->togglePlayback();
  };
  // The bubble can be dragged only on a paused preview of a recording with its camera movie; a press on it while
  // playing stays a click.
  stage_->bubbleRect = [self]() -> std::optional<QRectF> {
    if (!self || !self->info_ || !self->cameraMedia_ || self->player_->isPlaying()) return std::nullopt;
    const QSizeF canvas = self->renderer_->canvasSize();
    const std::optional<QRectF> frame = self->renderer_->bubbleFrame(self->currentTime_, canvas);
    if (!frame) return std::nullopt;
    // The renderer's rectangle has its origin at the bottom left; the stage's at the top left.
    return QRectF(frame->x(), canvas.height() - frame->bottom(), frame->width(), frame->height());
  };
  stage_->menuItems = [self]() -> QMenu* {
    if (!self || !self->info_) return nullptr;
    auto* menu = new MainUI::ActionMenu(QString(), self->stage_);
    QAction* copy = menu->add(L10n::localized(QStringLiteral("Copy Frame")), QStringLiteral("photo"),
                              QStringLiteral("video.stage.copyFrame"), [self] {
                                if (self) self->copyFrame();
                              });
    copy->setShortcut(QKeySequence::Copy);
    return menu;
  };
  player_->onFrame = [self](const QImage& frame, double) {
    if (!self) return;
    self->playerView_->setImage(frame);
  };
  player_->onStillPicture = [self](const QImage& picture) {
    if (!self) return;
    self->posterPicture_ = picture;
    self->refreshLookPane();
    self->refreshZoomPane();
    self->refreshMaskPane();
  };
  player_->onFailed = [self] {
    // Only a preview that never showed a picture is blank.
    if (self && self->playerView_->image().isNull()) self->showUnplayable();
  };
  player_->onTick = [self](double output) {
    if (self) self->playerTicked(output);
  };
  player_->onEnd = [self] {
    if (self) self->playerEnded();
  };

  auto* inspector = new VideoEditorPane(VideoEditorStyle::background(), false, true, false, body);
  inspector->setFixedWidth(316);
  QStringList tabTitles;
  for (const char* title : {"Look", "Zoom", "Speed", "Mask", "Sound", "Export [tab]"})
    tabTitles << L10n::localized(QString::fromLatin1(title));
  tabControl_ = new SegmentedControl(tabTitles, inspector);
  identify(tabControl_, "video.tabs");
  tabControl_->setAccessibleName(L10n::localized(QStringLiteral("Inspector")));
  NoticeCenter::keepClear(tabControl_);
  tabControl_->setSegmentToolTip(4, L10n::localized(QStringLiteral("Sound and Captions")));
  for (int i = 0; i < tabControl_->count(); ++i) {
    tabControl_->segment(i)->setFocusPolicy(Qt::NoFocus);
    // Six titles share 288 points: the segments keep only a sliver of padding.
    tabControl_->segment(i)->setStyleSheet(QStringLiteral("QToolButton { padding: 2px 0px; }"));
    tabControl_->segment(i)->setFont(Theme::font(12, Theme::FontWeight::medium));
  }
  tabControl_->onChosen = [self] {
    if (!self) return;
    if (const auto chosen = tab(self->tabControl_->selectedSegment())) self->selectTab(*chosen);
  };
  lookPane_ = new VideoLookPane(settings_, inspector);
  lookPane_->presetFiles = VideoEditorHooks::shared().lookPresetFiles;
  identify(lookPane_, "video.pane.look");
  zoomPane_ = new VideoZoomPane(inspector);
  identify(zoomPane_, "video.pane.zoom");
  speedPane_ = new VideoSpeedPane(inspector);
  identify(speedPane_, "video.pane.speed");
  maskPane_ = new VideoMaskPane(inspector);
  identify(maskPane_, "video.pane.mask");
  soundPane_ = new VideoSoundPane(inspector);
  identify(soundPane_, "video.pane.sound");
  exportPane_ = new QWidget(inspector);
  identify(exportPane_, "video.pane.export");
  tabPanes_ = {{Tab::look, lookPane_},   {Tab::zoom, zoomPane_},   {Tab::speed, speedPane_},
               {Tab::mask, maskPane_},   {Tab::sound, soundPane_}, {Tab::export_, exportPane_}};
  auto* inspectorLayout = new QVBoxLayout(inspector);
  inspectorLayout->setContentsMargins(1, 14, 0, 0);
  inspectorLayout->setSpacing(6);
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(13, 0, 14, 0);
  tabRow->addWidget(tabControl_);
  inspectorLayout->addLayout(tabRow);
  for (Tab each : allTabs) inspectorLayout->addWidget(tabPanes_[each], 1);
  bodyLayout->addWidget(stage_, 1);
  bodyLayout->addWidget(inspector);
  rootLayout->addWidget(body, 1);

  // Transport row.
  auto* transport = new VideoEditorPane(VideoEditorStyle::background(), true, false, true, root);
  transport->setFixedHeight(54);
  playButton_ = unfocused(new VideoPlayButton(transport));
  identify(playButton_, "video.play");
  QObject::connect(playButton_, &QAbstractButton::clicked, this, [self] {
    if (self) self->togglePlayback();
  });
  // Its two runs (the playhead, then the length) are rich text.
  timeLabel_ = new QLabel(transport);
  timeLabel_->setTextFormat(Qt::RichText);
  identify(timeLabel_, "video.time");
  timeLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  const auto small = [](const char* key, const char* symbol) {
    return unfocused(new OBButton(L10n::localized(QString::fromLatin1(key)), OBButton::Style::secondary,
                                  OBButton::Size::small, QString::fromLatin1(symbol)));
  };
  addZoomButton_ = small("Zoom", "plus.magnifyingglass");
  identify(addZoomButton_, "video.addZoom");
  addZoomButton_->setShortcutHint(QStringLiteral("Z"));
  addZoomButton_->setToolTip(L10n::localized(QStringLiteral("Add Zoom at Playhead")) + QStringLiteral(" (Z)"));
  addZoomButton_->setAccessibleName(L10n::localized(QStringLiteral("Add Zoom at Playhead")));
  speedUpButton_ = small("Speed Up", "hare");
  identify(speedUpButton_, "video.addSpeed");
  speedUpButton_->setShortcutHint(QStringLiteral("S"));
  speedUpButton_->setToolTip(L10n::localized(QStringLiteral("Speed Up at Playhead")) + QStringLiteral(" (S)"));
  speedUpButton_->setAccessibleName(L10n::localized(QStringLiteral("Speed Up at Playhead")));
  cutButton_ = small("Cut [video]", "scissors");
  identify(cutButton_, "video.cut");
  cutButton_->setShortcutHint(QStringLiteral("X"));
  cutButton_->setToolTip(L10n::localized(
      QStringLiteral("Cuts a second from the playhead (X). Or hold Alt and drag across the video track to cut that part.")));
  trimButton_ = small("Trim", "timeline.selection");
  identify(trimButton_, "video.trim");
  trimButton_->setToolTip(L10n::localized(QStringLiteral("Set Start")) + QStringLiteral(" (I) · ") +
                          L10n::localized(QStringLiteral("Set End")) + QStringLiteral(" (O) · ") +
                          L10n::localized(QStringLiteral("Reset Trim")));
  QObject::connect(trimButton_, &QAbstractButton::clicked, this, [self] {
    if (!self || !self->info_) return;
    QMenu* menu = self->makeTrimMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(self->trimButton_->mapToGlobal(QPoint(0, self->trimButton_->height() + 4)));
  });
  speedPopup_ = unfocused(new ThemedComboBox(transport));
  identify(speedPopup_, "video.speed");
  for (double rate : {0.5, 1.0, 1.5, 2.0}) speedPopup_->addItem(rateTitle(rate));
  speedPopup_->setCurrentIndex(1);
  speedPopup_->setFont(Theme::monoFont(12));
  speedPopup_->setAccessibleName(L10n::localized(QStringLiteral("Playback Speed")));
  speedPopup_->setToolTip(L10n::localized(QStringLiteral("Playback Speed")));
  QObject::connect(speedPopup_, &QComboBox::activated, this, [self](int index) {
    if (self) self->setPlaybackSpeed(index);
  });
  new VideoTransportLayout(transport, timeLabel_, playButton_,
                           hStack(transport, {addZoomButton_, speedUpButton_, cutButton_, trimButton_, speedPopup_}, 8));
  rootLayout->addWidget(transport);

  rootLayout->addWidget(buildTimelinePanel(root));

  // Window commands: undo and redo of the edit, and Copy Frame.
  QAction* undo = history_->createUndoAction(window_, L10n::localized(QStringLiteral("Undo")));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = history_->createRedoAction(window_, L10n::localized(QStringLiteral("Redo")));
  // Ctrl+Shift+Z whatever the desktop's Redo is, but once: a key listed twice is ambiguous and does nothing.
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  if (const QKeySequence shiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z); !redoKeys.contains(shiftZ)) redoKeys.append(shiftZ);
  redo->setShortcuts(redoKeys);
  auto* copy = new QAction(window_);
  copy->setShortcut(QKeySequence::Copy);
  QObject::connect(copy, &QAction::triggered, this, [self] {
    // Text being edited keeps its own Copy.
    if (self && !self->titleField_->hasFocus()) self->copyFrame();
  });
  for (QAction* action : {undo, redo, copy}) {
    action->setShortcutContext(Qt::WindowShortcut);
    window_->addAction(action);
  }
  // The stage settles its size after the window's, so the preview follows the stage.
  stage_->onPictureResized = [self](QSize size) {
    if (self) self->player_->setDisplaySize(size * self->window_->devicePixelRatioF());
  };

  connectPanes();
  connectTimeline();
  connectEditing();
  focusOnlyFromTab(lookPane_->parentWidget());
  selectTab(Tab::look);
}

}  // namespace pictavo
