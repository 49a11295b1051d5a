#include "settings/settings_window_controller.h"

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainui/main_thread_observer.h"
#include "mainui/main_ui.h"
#include "mainui/pressable_view.h"
#include "platform/log/log.h"
#include "settings/hot_keys.h"
#include "settings/settings_grid.h"
#include "settings/settings_pages.h"
#include "settings/settings_section_row.h"
#include "settings/settings_services.h"
#include "settings/shortcut_recorder_button.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

const QString permissionsChanged = QStringLiteral("Orbeni.PermissionsChanged");
const QString updaterStateChanged = QStringLiteral("Orbeni.UpdaterStateChanged");

// The window: closing hides it; losing the keyboard ends any shortcut recording.
class SettingsWindow : public QWidget {
 public:
  std::function<void()> onDeactivate;
  std::function<void()> onHide;
  // The keyboard loop of the page shown: Tab past its last view comes round to its first, and back.
  QList<QPointer<QWidget>> keyViewLoop;

 protected:
  bool focusNextPrevChild(bool next) override {
    if (keyViewLoop.size() > 1 && keyViewLoop.front() && keyViewLoop.back()) {
      QWidget* from = next ? keyViewLoop.back() : keyViewLoop.front();
      QWidget* to = next ? keyViewLoop.front() : keyViewLoop.back();
      if (QWidget* focused = focusWidget(); focused && (focused == from || from->isAncestorOf(focused))) {
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return QWidget::focusNextPrevChild(next);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && onDeactivate) onDeactivate();
    QWidget::changeEvent(event);
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (onHide) onHide();
  }
};

// `page` may not be on screen yet: a view counts unless it, or a view between it and the page, was hidden.
bool takesFocus(QWidget* view, QWidget* page) {
  if (qobject_cast<QScrollBar*>(view) || !view->isEnabled() || !view->isVisibleTo(page)) return false;
  if (qobject_cast<MainUI::PressableView*>(view)) return true;
  return (view->focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace

SettingsWindowController& SettingsWindowController::shared() {
  static auto* controller = [] {
    const auto& hotKeys = SettingsServices::shared().hotKeys;
    Q_ASSERT(hotKeys);
    return new SettingsWindowController(AppSettings::shared(), hotKeys(), CaptureStore::shared());
  }();
  return *controller;
}

SettingsWindowController::SettingsWindowController(AppSettings& settings, HotKeys& hotKeys, CaptureStore& store)
    : settings_(settings), hotKeys_(hotKeys), store_(store), index_(CaptureIndex::index(store)) {
  buildWindow();
  observe();
  select(SettingsSection::general);
}

SettingsWindowController::~SettingsWindowController() {
  observers_.clear();
  // Cached pages wait detached from the window.
  for (auto& [section, cached] : cachedPages_)
    if (cached.view && cached.view != page_) delete cached.view;
  delete window_;
}

void SettingsWindowController::buildWindow() {
  auto* window = new SettingsWindow;
  window_ = window;
  window->setObjectName(QStringLiteral("settings.window"));
  window->setWindowTitle(L10n::localized(QStringLiteral("Settings")));
  window->resize(860, 640);
  window->setMinimumSize(760, 520);
  QPointer<SettingsWindowController> self(this);
  window->onDeactivate = [self] {
    if (self) self->stopShortcutRecording();
  };
  window->onHide = [self] {
    if (!self) return;
    self->stopShortcutRecording();
    if (const auto& changed = SettingsServices::shared().workWindowsChanged) changed();
  };

  auto* background = new CardView(Theme::windowBackground(), std::nullopt, 0);
  pinEdges(background, window);
  auto* sidebar = new CardView(Theme::sidebarBackground(), std::nullopt, 0);
  auto* divider = new CardView(Theme::border(), std::nullopt, 0);
  divider->setFixedWidth(1);
  content_ = new QWidget;
  auto* content = new QVBoxLayout(content_);
  content->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout(background);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(sidebar);
  row->addWidget(divider);
  row->addWidget(content_, 1);

  double widest = 0;
  const QFontMetricsF metrics(Theme::font(13.5, Theme::FontWeight::semibold));
  for (const SettingsSection section : allCases<SettingsSection>())
    widest = std::max(widest, metrics.horizontalAdvance(SettingsSections::title(section)));
  sidebarWidth_ = std::max(int(std::ceil(widest)) + 100, 230);
  sidebar->setFixedWidth(sidebarWidth_);

  StackView* list = vStack({}, 2, StackView::Alignment::fill);
  list->setAccessibleName(L10n::localized(QStringLiteral("Settings Sections")));
  for (const SettingsSection section : allCases<SettingsSection>()) {
    auto* sectionRow = new SettingsSectionRow(SettingsSections::symbol(section), SettingsSections::title(section),
                                              SettingsSections::tint(section));
    sectionRow->setObjectName(SettingsSections::identifier(section));
    sectionRow->onClick = [self, section] {
      if (self) self->select(section);
    };
    sectionRow->onMove = [self, section](int step) {
      if (self) self->moveSelection(section, step);
    };
    rows_[section] = sectionRow;
    list->addArrangedView(sectionRow);
  }
  auto* sidebarLayout = new QVBoxLayout(sidebar);
  // The window manager draws the title bar: the list starts near the top.
  sidebarLayout->setContentsMargins(10, 16, 10, 10);
  sidebarLayout->addWidget(list);
  sidebarLayout->addStretch(1);
}

void SettingsWindowController::observe() {
  QPointer<SettingsWindowController> self(this);
  observers_.push_back(observeOnMain(this, AppSettings::didChangeNotification(), [self](const Notification&) {
    if (self) self->dropCache();
  }));
  observers_.push_back(observeOnMain(this, HotKeys::shortcutsChangedNotification, [self](const Notification&) {
    if (!self) return;
    self->dropCache();
    const bool shows = self->section_ == SettingsSection::shortcuts || self->section_ == SettingsSection::recording;
    if (shows && !self->isRecordingShortcut()) self->showCurrentPage(false);
  }));
  observers_.push_back(observeOnMain(this, permissionsChanged, [self](const Notification&) {
    if (!self) return;
    self->dropCache();
    self->updatePermissionsAttention();
    if (self->section_ == SettingsSection::permissions || self->section_ == SettingsSection::recording)
      self->showCurrentPage(false);
  }));
  observers_.push_back(observeOnMain(this, CaptureIndex::changedNotification, [self](const Notification&) {
    if (!self) return;
    std::erase_if(self->cachedPages_, [&](const auto& entry) {
      return !entry.second.storageRefreshers.empty() && self->dropCached(entry.second);
    });
    if (self->window_->isVisible())
      for (const Refresher& refresh : self->storageRefreshers_) refresh();
  }));
  observers_.push_back(observeOnMain(this, updaterStateChanged, [self](const Notification&) {
    if (self && self->section_ == SettingsSection::general) self->runRefreshers();
  }));
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    if (const auto& snapshot = SettingsServices::shared().snapshotPermissions) snapshot();
    if (section_ != SettingsSection::shortcuts || isRecordingShortcut()) return;
    const auto& read = SettingsServices::shared().screenshotShortcuts;
    if (read && read() != shownScreenshotShortcuts_) showCurrentPage(false);
  });
}

bool SettingsWindowController::isCachedView(const QWidget* view) const {
  return std::any_of(cachedPages_.begin(), cachedPages_.end(),
                     [view](const auto& entry) { return entry.second.view == view; });
}

void SettingsWindowController::dropCache() {
  std::erase_if(cachedPages_, [this](const auto& entry) { return dropCached(entry.second); });
}

bool SettingsWindowController::dropCached(const CachedPage& cached) const {
  // Pages waiting detached go with their entry; the shown one stays until it is replaced.
  if (cached.view && cached.view != page_) cached.view->deleteLater();
  return true;
}

void SettingsWindowController::show(SettingsSection section) {
  if (const auto& track = SettingsServices::shared().trackSettingsOpened) track(SettingsSections::identifier(section));
  dropCache();
  select(section);
  if (const auto& showWork = SettingsServices::shared().showWorkWindow)
    showWork(window_);
  else
    window_->show();
  window_->raise();
  window_->activateWindow();
}

void SettingsWindowController::show(const QString& identifier) {
  const std::optional<SettingsSection> section = SettingsSections::fromIdentifier(identifier);
  if (!section)
    Log(QStringLiteral("Settings")).info(QStringLiteral("unknown settings section %1: showing General").arg(identifier));
  show(section.value_or(SettingsSection::general));
}

void SettingsWindowController::select(SettingsSection section) {
  section_ = section;
  for (const auto& [key, row] : rows_) row->setSelected(key == section);
  updatePermissionsAttention();
  window_->setWindowTitle(SettingsSections::title(section));
  showCurrentPage(true);
  // The keyboard's place follows the page shown, whoever chose it: a ring left on another row would say that row
  // is the one in use.
  QWidget* focused = window_->focusWidget();
  const bool onARow = std::any_of(rows_.begin(), rows_.end(), [&](const auto& entry) { return entry.second == focused; });
  if (!focused || onARow) rows_.at(section)->setFocus(Qt::OtherFocusReason);
}

void SettingsWindowController::updatePermissionsAttention() {
  const auto& status = SettingsServices::shared().permissionStatus;
  bool attention = false;
  if (status) {
    const PermissionStatus screen = status(SettingsPermission::screenRecording);
    const PermissionStatus events = status(SettingsPermission::eventControl);
    // What the desktop can never grant is no call to action.
    attention = !screen.granted || (!events.granted && !events.unavailable);
  }
  rows_.at(SettingsSection::permissions)->setNeedsAttention(attention);
}

void SettingsWindowController::moveSelection(SettingsSection from, int step) {
  const int target = rawValue(from) + step;
  const std::optional<SettingsSection> section = enumFromRaw<SettingsSection>(target);
  if (!section) return;
  select(*section);
  rows_.at(*section)->setFocus(Qt::OtherFocusReason);
}

bool SettingsWindowController::isRecordingShortcut() const {
  if (!page_) return false;
  for (auto* recorder : page_->findChildren<ShortcutRecorderButton*>())
    if (recorder->isRecording()) return true;
  return false;
}

void SettingsWindowController::stopShortcutRecording() {
  if (!page_) return;
  for (auto* recorder : page_->findChildren<ShortcutRecorderButton*>()) recorder->stopRecording();
}

void SettingsWindowController::addRefresher(Refresher refresher) { refreshers_.push_back(std::move(refresher)); }

void SettingsWindowController::addStorageRefresher(Refresher refresher) {
  storageRefreshers_.push_back(std::move(refresher));
}

void SettingsWindowController::runRefreshers() const {
  // A refresher may rebuild nothing, but copy anyway: a list replaced under the loop must not dangle.
  const std::vector<Refresher> refreshers = refreshers_;
  for (const Refresher& refresh : refreshers) refresh();
}

QList<QWidget*> SettingsWindowController::buildGroups(SettingsSection section) {
  switch (section) {
    case SettingsSection::general: return generalPage(*this);
    case SettingsSection::capture: return capturePage(*this);
    case SettingsSection::recording: return recordingPage(*this);
    case SettingsSection::shortcuts: return shortcutsPage(*this);
    case SettingsSection::annotation: return annotationPage(*this);
    case SettingsSection::history: return historyPage(*this);
    case SettingsSection::sharing: return sharingPage(*this);
    case SettingsSection::permissions: return permissionsPage(*this);
    case SettingsSection::automation: return automationPage(*this);
  }
  return {};
}

void SettingsWindowController::showCurrentPage(bool useCache) {
  stopShortcutRecording();
  QLayout* layout = content_->layout();
  if (useCache) {
    const auto cached = cachedPages_.find(section_);
    if (cached != cachedPages_.end() && cached->second.view) {
      if (cached->second.view != page_) {
        if (page_) {
          layout->removeWidget(page_);
          page_->hide();
          page_->setParent(nullptr);
        }
        layout->addWidget(cached->second.view);
        cached->second.view->show();
      }
      page_ = cached->second.view;
      grid_ = cached->second.grid;
      refreshers_ = cached->second.refreshers;
      storageRefreshers_ = cached->second.storageRefreshers;
      runRefreshers();
      for (const Refresher& refresh : std::vector<Refresher>(storageRefreshers_)) refresh();
      updateKeyViewLoop();
      return;
    }
  }
  refreshers_.clear();
  storageRefreshers_.clear();
  // A rebuild keeps the keyboard's place: the same control on the new page, else the section's row. Left alone,
  // Qt would hand the focus to the first row when the old page goes.
  QWidget* focused = window_->focusWidget();
  const bool focusOnPage = focused && page_ && page_->isAncestorOf(focused);
  const QString focusedName = focusOnPage ? focused->objectName() : QString();
  if (page_) {
    layout->removeWidget(page_);
    page_->hide();
    page_->setParent(nullptr);
    if (!isCachedView(page_)) page_->deleteLater();
    page_ = nullptr;
  }

  auto* grid = new SettingsGrid(buildGroups(section_), 680);
  Label* title = MainUI::pageTitle(SettingsSections::title(section_));
  title->setFont(Theme::font(22, Theme::FontWeight::bold));
  Label* subtitle = makeLabel(SettingsSections::subtitle(section_), 13, Theme::textTertiary(), 2);
  StackView* header = vStack({title, subtitle}, 4, StackView::Alignment::fill);
  StackView* body = vStack({header, grid}, 22, StackView::Alignment::fill);
  QScrollArea* scroll = MainUI::scrollView(body, QMargins(36, 26, 36, 36));
  scroll->setObjectName(SettingsSections::pageIdentifier(section_));
  layout->addWidget(scroll);

  if (const auto old = cachedPages_.find(section_); old != cachedPages_.end() && old->second.view)
    old->second.view->deleteLater();
  page_ = scroll;
  grid_ = grid;
  cachedPages_[section_] = CachedPage{scroll, grid, refreshers_, storageRefreshers_};
  QPointer<SettingsWindowController> self(this);
  grid->onArrange = [self] {
    if (self) self->updateKeyViewLoop();
  };
  updateKeyViewLoop();
  if (focusOnPage) {
    scroll->show();
    QWidget* same = focusedName.isEmpty() ? nullptr : scroll->findChild<QWidget*>(focusedName);
    (same ? same : static_cast<QWidget*>(rows_.at(section_)))->setFocus(Qt::OtherFocusReason);
  }
}

void SettingsWindowController::updateKeyViewLoop() {
  if (!window_) return;
  QList<QWidget*> loop;
  for (const SettingsSection section : allCases<SettingsSection>())
    if (rows_.contains(section)) loop << rows_.at(section);
  if (grid_)
    for (const auto& column : grid_->columns())
      for (QWidget* group : column)
        for (QWidget* view : allSubviews(group))
          if (takesFocus(view, grid_)) loop << view;
  for (int i = 0; i + 1 < loop.size(); ++i) QWidget::setTabOrder(loop[i], loop[i + 1]);
  auto* window = static_cast<SettingsWindow*>(window_);
  window->keyViewLoop.clear();
  for (QWidget* view : loop) window->keyViewLoop << view;
}

void SettingsWindowController::chooseFolder(bool forRecordings) {
  const std::filesystem::path start = forRecordings ? settings_.recordingFolder() : settings_.saveFolder();
  QPointer<SettingsWindowController> self(this);
  const auto chosen = [self, forRecordings](const std::filesystem::path& folder) {
    if (!self) return;
    if (forRecordings)
      self->settings_.setRecordingFolder(folder);
    else
      self->settings_.setSaveFolder(folder);
    if (self->section_ == SettingsSection::capture)
      self->showCurrentPage(false);
    else
      self->runRefreshers();
  };
  if (folderPanel) {
    if (const auto folder = folderPanel(window_, start)) chosen(*folder);
    return;
  }
  auto* dialog = new QFileDialog(window_, QString(), QString::fromStdString(start.string()));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setLabelText(QFileDialog::Accept, L10n::localized(QStringLiteral("Choose")));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, this, [chosen](const QString& folder) {
    if (!folder.isEmpty()) chosen(folder.toStdString());
  });
  dialog->open();
}

void SettingsWindowController::showFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

}  // namespace pictavo
