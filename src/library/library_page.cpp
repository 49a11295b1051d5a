#include "library/library_page.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/quick_drag.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/raw_value.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/menus/menu_style.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "library/library_batch_bar.h"
#include "library/library_chip_flow.h"
#include "library/library_collection_view.h"
#include "library/library_filter_chip.h"
#include "library/library_inspector.h"
#include "library/library_item.h"
#include "library/library_list_columns.h"
#include "library/library_list_model.h"
#include "library/library_menu_button.h"
#include "library/library_page_actions.h"
#include "library/library_page_services.h"
#include "library/library_table_view.h"
#include "mainui/action_menu.h"
#include "mainui/main_ui.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace pictavo {
namespace {

QString pageText(const char* key) { return L10n::localized(QString::fromUtf8(key)); }

void pageNotAvailable(const QString& feature) {
  Toast::show(pageText("Not available yet"), feature, QStringLiteral("exclamationmark.triangle"));
}

// A segment of the grid/list toggle: its symbol is drawn in the colours of the appearance it is shown in.
SymbolButton* viewSegment(const QString& symbol, const QString& description) {
  auto* button = new SymbolButton(symbol, description, SymbolButton::Style::toolbar, 28);
  button->setCheckable(true);
  button->setFixedSize(32, 28);
  button->setPointSize(13);
  button->setToolTip(description);
  // A click leaves the focus where it was, so that it can go on to the view shown next.
  button->setFocusPolicy(Qt::TabFocus);
  QObject::connect(button, &QAbstractButton::toggled, button, [button](bool on) { button->setSelectedState(on); });
  return button;
}

}  // namespace

LibraryPage::LibraryPage(const LVC::Main& main, QWidget* parent)
    : QWidget(parent), store_(main.store), index_(main.index), settings_(main.settings), window_(main.window) {
  auto pinned = main.pinned;
  model_ = std::make_unique<LibraryModel>(index_, settings_, [pinned] { return pinned ? pinned() : std::set<QUuid>{}; });
  actions_ = LibraryPageActions::create(store_, settings_, *model_);
  QPointer<LibraryPage> self(this);
  actions_->hooks.window = [self]() -> QWidget* { return self ? self->window() : nullptr; };
  actions_->hooks.shareMenuItems = [](const std::vector<QUuid>& ids) {
    const auto& items = LibraryPageServices::shared().shareMenuItems;
    return items ? items(ids) : std::vector<LibraryMenuItem>{};
  };
  actions_->hooks.chooseFolder = [self](const LibraryPageActions::FolderPanel& panel)
      -> std::optional<std::filesystem::path> {
    const QString start = panel.startFolder ? QString::fromStdString(panel.startFolder->string()) : QString();
    const QString folder = QFileDialog::getExistingDirectory(self ? self->window() : nullptr, panel.message, start);
    if (folder.isEmpty()) return std::nullopt;
    return std::filesystem::path(folder.toStdString());
  };
  setIdentifier(this, QStringLiteral("main.page.library"));

  const auto widths = LibraryListColumns::measure();
  columnWidths_ = widths.preferred;
  timeGrouped_ = widths.timeGrouped;
  timeDated_ = widths.timeDated;

  buildHeader();
  buildContent();
  model_->hooks.reloadViews = [this] { reloadViews(); };
  model_->hooks.headerChanged = [this] { updateHeaderControls(); };
  model_->hooks.selectionChanged = [this] { selectionChanged(); };
  model_->hooks.emptyStateChanged = [this] { updateEmptyState(); };

  auto* copy = new QShortcut(QKeySequence::Copy, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(copy, &QShortcut::activated, this, [this] { actions_->copy(); });
  // Ctrl+F is the main window's, which finds on whichever page shows.

  observe();
  applySelectingLayout();
  restartReload();
}

LibraryPage::~LibraryPage() {
  teardown();
  model_->hooks = {};
  // The views go after the model: what they report while they are taken down is ignored.
  syncingSelection_ = true;
}

QLineEdit* LibraryPage::searchField() const { return searchBox_->field(); }

void LibraryPage::buildHeader() {
  searchBox_ = new SearchBox(pageText("Search names, recognized text, QR codes"), QStringLiteral("Ctrl+F"), 42, 14);
  setIdentifier(searchBox_->field(), QStringLiteral("library.search"));
  searchBox_->field()->setAccessibleName(pageText("Search History"));
  searchBox_->field()->setAccessibleDescription(
      L10n::localized(QStringLiteral("Press %@ to search."), {QStringLiteral("Ctrl+F")}));
  connect(searchBox_->field(), &QLineEdit::textChanged, this, [this](const QString& text) {
    model_->searchTextChanged(text);
  });

  countLabel_ = makeLabel(QString(), 13.5, Theme::textTertiary());
  countLabel_->setFont(Theme::digitsFont(13.5));
  setIdentifier(countLabel_, QStringLiteral("library.count"));
  importButton_ = new OBButton(pageText("Import…"), OBButton::Style::outline);
  setIdentifier(importButton_, QStringLiteral("library.import"));
  connect(importButton_, &QAbstractButton::clicked, this, [] {
    if (const auto& open = LibraryPageServices::shared().importProject) return open();
    pageNotAvailable(pageText("Import…"));
  });
  selectButton_ = new OBButton(pageText("Select"), OBButton::Style::outline);
  setIdentifier(selectButton_, QStringLiteral("library.select"));
  connect(selectButton_, &QAbstractButton::clicked, this, [this] { setSelecting(!model_->isSelecting()); });

  auto* toggle = new QWidget;
  setIdentifier(toggle, QStringLiteral("library.viewMode"));
  toggle->setAccessibleName(pageText("View"));
  auto* toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(0, 0, 0, 0);
  toggleRow->setSpacing(0);
  viewToggle_ = new QButtonGroup(this);
  viewToggle_->setExclusive(true);
  SymbolButton* gridSegment = viewSegment(QStringLiteral("square.grid.2x2"), pageText("Show as Grid"));
  SymbolButton* listSegment = viewSegment(QStringLiteral("list.bullet"), pageText("Show as List"));
  setIdentifier(listSegment, QStringLiteral("library.viewMode.list"));
  setIdentifier(gridSegment, QStringLiteral("library.viewMode.grid"));
  viewToggle_->addButton(gridSegment, 0);
  viewToggle_->addButton(listSegment, 1);
  toggleRow->addWidget(gridSegment);
  toggleRow->addWidget(listSegment);
  connect(viewToggle_, &QButtonGroup::idClicked, this, [this](int id) {
    QWidget* before = activeView();
    const QWidget* focused = QApplication::focusWidget();
    const bool viewHadFocus = focused && (focused == before || before->isAncestorOf(focused));
    model_->setViewMode(id == 1 ? LVC::ViewMode::list : LVC::ViewMode::grid);
    applyContentVisibility();
    scrollSelectionToVisible();
    if (viewHadFocus && activeView() != before) activeView()->setFocus(Qt::OtherFocusReason);
  });

  const auto& unavailable = LibraryPageServices::shared().unavailableFilters;
  const std::set<LVC::Filter> leftOut = unavailable ? unavailable() : std::set<LVC::Filter>{};
  // A filter kept from a desktop that offered it would show nothing here, with no chip to leave it by.
  if (leftOut.contains(model_->filter())) model_->setFilter(LVC::Filter::all);
  QList<QWidget*> chips;
  for (LVC::Filter filter : allCases<LVC::Filter>()) {
    if (leftOut.contains(filter)) continue;
    auto* chip = new LibraryFilterChip(LVC::title(filter));
    setIdentifier(chip, QStringLiteral("library.filter.") + rawValue(filter));
    connect(chip, &QAbstractButton::clicked, this, [this, filter] { model_->setFilter(filter); });
    chips_[filter] = chip;
    chips << chip;
  }
  rangeButton_ = new LibraryMenuButton;
  setIdentifier(rangeButton_, QStringLiteral("library.range"));
  rangeButton_->setAccessibleName(pageText("Date Range"));
  rangeButton_->menuProvider = [this] { return rangeMenu(); };
  sortButton_ = new LibraryMenuButton;
  setIdentifier(sortButton_, QStringLiteral("library.sort"));
  sortButton_->setAccessibleName(pageText("Sort"));
  sortButton_->menuProvider = [this] { return sortMenu(); };
  chipFlow_ = new LibraryChipFlow;
  chipFlow_->setItems(chips);
  chipFlow_->setTrailingItems({rangeButton_, sortButton_});
}

void LibraryPage::buildContent() {
  collectionView_ = new LibraryCollectionView;
  tableView_ = new LibraryTableView;
  inspector_ = new LibraryInspector;
  inspector_->setController(actions_);
  inspector_->setFixedWidth(300);
  inspectorLine_ = new CardView(Theme::border(), std::nullopt, 0);
  inspectorLine_->setFixedWidth(1);
  batchBar_ = new LibraryBatchBar;

  // The views' hooks hold the page weakly.
  QPointer<LibraryPage> self(this);
  const auto deleteSelection = [self] {
    if (self) self->actions_->confirmDelete(self->model_->selectedIDs());
  };
  const auto open = [self] {
    if (self) self->openFirstSelected();
  };
  const auto quickLook = [self] {
    if (self) self->toggleQuickLook();
  };
  const auto escape = [self] {
    if (!self || !self->model_->isSelecting()) return false;
    self->setSelecting(false);
    return true;
  };
  const auto menu = [self]() -> QMenu* {
    if (!self || self->model_->selectedIDs().empty()) return nullptr;
    return self->contextMenu(self->model_->selectedIDs());
  };
  collectionView_->onDelete = deleteSelection;
  collectionView_->onOpen = open;
  collectionView_->onQuickLook = quickLook;
  collectionView_->onEscape = escape;
  collectionView_->menuProvider = menu;
  collectionView_->onSelectAll = [self] {
    if (self) self->selectionChanged();
  };
  collectionView_->configureItem = [self](LibraryItem* item, const CaptureEntry& entry) {
    if (self) self->configureItem(item, entry);
  };
  collectionView_->selectionDidChange = [self](const std::set<QUuid>& ids) {
    if (self && !self->syncingSelection_) self->model_->select(ids);
  };
  collectionView_->pasteboardWriter = [self](const std::vector<QUuid>& ids) {
    return self ? self->pasteboardWriter(ids) : nullptr;
  };

  tableView_->onDelete = deleteSelection;
  tableView_->onOpen = open;
  tableView_->onQuickLook = quickLook;
  tableView_->onEscape = escape;
  tableView_->menuProvider = menu;
  tableView_->isSelectableRow = [self](int row) { return self && self->model_->isSelectableRow(std::size_t(row)); };
  tableView_->selectionDidChange = [self](const std::vector<int>& rows) {
    if (!self || self->syncingSelection_) return;
    self->model_->proposeRows(std::vector<std::size_t>(rows.begin(), rows.end()));
  };
  tableView_->sortDescriptorChanged = [self](const LVC::SortDescriptor& descriptor) {
    if (!self) return;
    if (const auto sort = LVC::sortForDescriptor(descriptor)) return void(self->model_->setSort(*sort));
    self->updateHeaderControls();
  };
  tableView_->openClickedRow = [self](int row) {
    if (!self || self->model_->isSelecting()) return;
    if (const auto e = self->model_->entry(std::size_t(row))) CaptureActions::openEditor(e->id, self->store_);
  };
  tableView_->pasteboardWriter = [self](const std::vector<int>& rows) -> std::unique_ptr<QMimeData> {
    if (!self) return nullptr;
    std::vector<QUuid> ids;
    for (int row : rows)
      if (const auto e = self->model_->entry(std::size_t(row))) ids.push_back(e->id);
    return self->pasteboardWriter(ids);
  };
  tableView_->viewport()->installEventFilter(this);
  CaptureStore* store = &store_;
  tableView_->thumbnailPath = [store](const QUuid& id) { return store->thumbnailURL(id); };

  auto* listCard = new CardView(Theme::surface(), Theme::border(), 14);
  auto* cardLayout = new QVBoxLayout(listCard);
  cardLayout->setContentsMargins(1, 1, 1, 1);
  cardLayout->addWidget(tableView_);
  listHolder_ = new QWidget;
  auto* listLayout = new QVBoxLayout(listHolder_);
  listLayout->setContentsMargins(36, 6, 36, 32);
  listLayout->addWidget(listCard);
  emptyHolder_ = new QWidget;
  auto* emptyLayout = new QVBoxLayout(emptyHolder_);
  emptyLayout->setContentsMargins(36, 6, 36, 32);

  auto* content = new QWidget;
  auto* stack = new QGridLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(collectionView_, 0, 0);
  stack->addWidget(listHolder_, 0, 0);
  stack->addWidget(emptyHolder_, 0, 0);

  connect(batchBar_->selectAllButton(), &QAbstractButton::clicked, this, [this] { model_->toggleSelectAll(); });
  connect(batchBar_->copyButton(), &QAbstractButton::clicked, this, [this] { actions_->copySelection(); });
  connect(batchBar_->exportButton(), &QAbstractButton::clicked, this, [this] { actions_->exportSelection(); });
  connect(batchBar_->deleteButton(), &QAbstractButton::clicked, this, [this] { actions_->deleteSelection(); });

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  titleRow->addWidget(MainUI::pageTitle(pageText("History")), 0, Qt::AlignBaseline);
  titleRow->addWidget(countLabel_, 0, Qt::AlignBaseline);
  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(36, 26, 36, 16);
  headerRow->setSpacing(10);
  headerRow->addLayout(titleRow);
  headerRow->addStretch(1);
  headerRow->addWidget(importButton_);
  headerRow->addWidget(selectButton_);
  headerRow->addWidget(viewToggle_->button(0)->parentWidget());

  auto* divider = new CardView(Theme::border(), std::nullopt, 0);
  divider->setFixedHeight(1);

  auto* left = new QVBoxLayout;
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  auto* searchStack = new QVBoxLayout;
  searchStack->setContentsMargins(36, 18, 36, 8);
  searchStack->setSpacing(14);
  searchStack->addWidget(searchBox_);
  searchStack->addWidget(chipFlow_);
  left->addLayout(searchStack);
  left->addWidget(content, 1);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  middle->addLayout(left, 1);
  middle->addWidget(inspectorLine_);
  middle->addWidget(inspector_);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addLayout(headerRow);
  root->addWidget(divider);
  root->addLayout(middle, 1);
  root->addWidget(batchBar_);
}

void LibraryPage::observe() {
  QPointer<LibraryPage> self(this);
  const CaptureIndex* index = index_.get();
  auto& center = NotificationCenter::defaultCenter();
  // A page that is not shown catches up when the main window selects it again.
  observers_.push_back(center.addObserver(CaptureIndex::changedNotification, [self, index](const Notification& n) {
    if (!self || n.object.value<CaptureIndex*>() != index || !self->isVisible()) return;
    self->restartReload();
  }));
  observers_.push_back(center.addObserver(QStringLiteral("Orbeni.PinsChanged"), [self](const Notification&) {
    if (self && self->isVisible()) self->restartReload();
  }));
}

void LibraryPage::teardown() {
  observers_.clear();
  if (model_) model_->stopSearching();
}

void LibraryPage::restartReload() { model_->restartReload(); }

void LibraryPage::search(const QString& query) {
  searchBox_->field()->blockSignals(true);
  searchBox_->field()->setText(query);
  searchBox_->field()->blockSignals(false);
  model_->search(query);
}

void LibraryPage::reloadViews() {
  const bool dated = model_->sort() != LVC::Sort::newest && model_->sort() != LVC::Sort::oldest;
  const int time = dated ? timeDated_ : timeGrouped_;
  const bool timeChanged = columnWidths_[LVC::ListColumn::time] != time;
  columnWidths_[LVC::ListColumn::time] = time;
  syncingSelection_ = true;
  // Only the view on show holds the captures; the other gets them when the user switches to it.
  const bool list = model_->viewMode() == LVC::ViewMode::list;
  collectionView_->setSections(list ? nullptr : &model_->sections(), &model_->positions());
  tableView_->reloadData(list ? &model_->rows() : nullptr, model_->sort(), &model_->pinned());
  syncingSelection_ = false;
  if (timeChanged) fitColumns();
  updateEmptyState();
}

void LibraryPage::updateHeaderControls() {
  countLabel_->setText(model_->countText());
  countLabel_->setVisible(model_->allCount() > 0);
  for (auto& [filter, chip] : chips_) chip->setChosen(filter == model_->filter());
  rangeButton_->setTitle(LVC::title(model_->range()));
  sortButton_->setTitle(LVC::title(model_->sort()));
  viewToggle_->button(model_->viewMode() == LVC::ViewMode::list ? 1 : 0)->setChecked(true);
  selectButton_->setTitle(model_->isSelecting() ? pageText("Done") : pageText("Select"));
  selectButton_->setStyle(model_->isSelecting() ? OBButton::Style::primary : OBButton::Style::outline);
  tableView_->setSortIndicatorFor(LVC::sortDescriptor(model_->sort()));
  applyContentVisibility();
}

void LibraryPage::selectionChanged() {
  const std::vector<CaptureEntry> selected = model_->selectedEntries();
  syncingSelection_ = true;
  const auto ids = model_->selectedIDs();
  collectionView_->setSelection(std::set<QUuid>(ids.begin(), ids.end()));
  std::vector<int> rows;
  const std::set<QUuid> wanted(ids.begin(), ids.end());
  const auto& all = model_->rows();
  for (std::size_t row = 0; row < all.size() && rows.size() < wanted.size(); ++row)
    if (const auto* e = std::get_if<const CaptureEntry*>(&all[row]); e && wanted.contains((*e)->id))
      rows.push_back(int(row));
  if (rows != tableView_->selectedRows()) tableView_->setSelectedRows(rows);
  syncingSelection_ = false;

  if (model_->isSelecting()) {
    batchBar_->update(int(selected.size()), model_->visibleCount());
  } else if (selected.size() >= 2) {
    inspector_->showMultiple(int(selected.size()));
  } else if (selected.size() == 1) {
    inspector_->show(selected.front(), store_, model_->pinned().contains(selected.front().id));
  } else {
    inspector_->showNothing();
  }
  if (isShowingQuickLook_ && quickLook_ && quickLook_->isVisible()) {
    if (selected.empty()) {
      quickLook_->close();
    } else {
      quickLook_->reloadItems(int(selected.size()));
    }
  }
}

void LibraryPage::updateEmptyState() {
  while (QLayoutItem* item = emptyHolder_->layout()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QString shortcut = LibraryPageServices::shared().areaShortcut ? LibraryPageServices::shared().areaShortcut()
                                                                      : QString();
  const auto state = model_->emptyState(shortcut);
  showsEmptyState_ = state.has_value();
  if (state) {
    auto* view = new EmptyStateView(state->symbol, state->title, state->message,
                                    state->buttonTitle.isEmpty() ? std::nullopt : std::optional(state->buttonTitle), true);
    setIdentifier(view, state->identifier);
    if (OBButton* button = view->actionButton()) {
      const auto action = state->action;
      connect(button, &QAbstractButton::clicked, this, [this, action] {
        switch (action) {
          case LibraryEmptyState::Action::retryLoadingHistory: return model_->retryLoadingHistory();
          case LibraryEmptyState::Action::clearFilters:
            searchBox_->field()->blockSignals(true);
            searchBox_->field()->clear();
            searchBox_->field()->blockSignals(false);
            return model_->clearFilters();
          case LibraryEmptyState::Action::captureNow:
            if (const auto& capture = LibraryPageServices::shared().captureNow) return capture();
            return pageNotAvailable(pageText("Capture Now"));
          case LibraryEmptyState::Action::none: return;
        }
      });
    }
    emptyHolder_->layout()->addWidget(view);
  }
  applyContentVisibility();
}

void LibraryPage::applyContentVisibility() {
  const bool list = model_->viewMode() == LVC::ViewMode::list;
  emptyHolder_->setVisible(showsEmptyState_);
  collectionView_->setVisible(!showsEmptyState_ && !list);
  listHolder_->setVisible(!showsEmptyState_ && list);
}

void LibraryPage::applySelectingLayout() {
  const bool selecting = model_->isSelecting();
  inspector_->setVisible(!selecting);
  inspectorLine_->setVisible(!selecting);
  batchBar_->setVisible(selecting);
}

void LibraryPage::setSelecting(bool on) {
  if (on == model_->isSelecting()) return;
  collectionView_->togglesOnClick = on;
  tableView_->togglesOnClick = on;
  collectionView_->setShowsCheckMarks(on);
  tableView_->setShowsCheckMarks(on);
  model_->setSelecting(on);
  applySelectingLayout();
  selectionChanged();
}

void LibraryPage::openFirstSelected() {
  const auto ids = model_->selectedIDs();
  if (!ids.empty()) CaptureActions::openEditor(ids.front(), store_);
}

QWidget* LibraryPage::activeView() const {
  return model_->viewMode() == LVC::ViewMode::list ? static_cast<QWidget*>(tableView_)
                                                    : static_cast<QWidget*>(collectionView_);
}

void LibraryPage::scrollSelectionToVisible() {
  const auto ids = model_->selectedIDs();
  if (ids.empty()) return;
  if (model_->viewMode() == LVC::ViewMode::grid) return collectionView_->scrollToItem(ids.front());
  const auto rows = tableView_->selectedRows();
  if (!rows.empty()) tableView_->scrollToRow(rows.front());
}

void LibraryPage::toggleQuickLook() {
  if (isShowingQuickLook_ && quickLook_ && quickLook_->isVisible()) {
    quickLook_->close();
    return;
  }
  const auto selected = model_->selectedEntries();
  if (selected.empty()) return platform::alertSound();
  if (!quickLook_) {
    quickLook_ = std::make_unique<QuickLookWindow>();
    connect(quickLook_.get(), &QuickLookWindow::closed, this, [this] { isShowingQuickLook_ = false; });
    QPointer<LibraryPage> self(this);
    quickLook_->onArrowKey = [self](QKeyEvent* key) {
      if (!self) return;
      QWidget* view = self->model_->viewMode() == LVC::ViewMode::list ? static_cast<QWidget*>(self->tableView_)
                                                                        : self->collectionView_;
      QCoreApplication::sendEvent(view, key);
    };
  }
  isShowingQuickLook_ = true;
  showQuickLook(int(selected.size()));
}

// The preview steps through the selection itself, so the selection stays as it is while it is looked through.
void LibraryPage::showQuickLook(int count) {
  QPointer<LibraryPage> self(this);
  quickLook_->showItems(count, [self](int index) { return self ? self->previewItem(index) : std::nullopt; });
}

std::optional<QuickLookPreview> LibraryPage::previewItem(int index) const {
  if (!isShowingQuickLook_ || index < 0) return std::nullopt;
  const auto selected = model_->selectedEntries();
  if (std::size_t(index) >= selected.size()) return std::nullopt;
  const CaptureEntry& e = selected[std::size_t(index)];
  return QuickLookPreview{{store_.fileURL(e), e.title}, e.isRecording()};
}

bool LibraryPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tableView_->viewport() && event->type() == QEvent::Resize) {
    const double width = tableView_->viewport()->width();
    if (std::abs(width - listWidth_) > 0.5) {
      listWidth_ = width;
      fitColumns();
    }
  }
  return QWidget::eventFilter(watched, event);
}

QMenu* LibraryPage::rangeMenu() {
  auto* menu = new MainUI::ActionMenu;
  QPointer<LibraryPage> self(this);
  for (LVC::Range range : allCases<LVC::Range>()) {
    QAction* item = menu->add(LVC::title(range), std::nullopt, std::nullopt, [self, range] {
      if (self) self->model_->setRange(range);
    });
    item->setCheckable(true);
    item->setChecked(range == model_->range());
  }
  return menu;
}

QMenu* LibraryPage::sortMenu() {
  auto* menu = new MainUI::ActionMenu;
  QPointer<LibraryPage> self(this);
  for (LVC::Sort sort : allCases<LVC::Sort>()) {
    QAction* item = menu->add(LVC::title(sort), std::nullopt, std::nullopt, [self, sort] {
      if (self) self->model_->setSort(sort);
    });
    item->setCheckable(true);
    item->setChecked(sort == model_->sort());
  }
  return menu;
}

QMenu* LibraryPage::contextMenu(const std::vector<QUuid>& ids) {
  if (ids.empty()) return nullptr;
  auto* menu = new MainUI::ActionMenu;
  for (const LibraryMenuItem& item : actions_->contextMenu(ids)) {
    if (item.command == LibraryMenuItem::Command::separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->add(item.title, item.symbol.isEmpty() ? std::nullopt : std::optional(item.symbol),
                                std::nullopt, item.action ? item.action : [] {});
    action->setEnabled(item.isEnabled);
    if (item.command == LibraryMenuItem::Command::confirmDelete) MenuStyle::markDanger(action);
  }
  return menu;
}

void LibraryPage::configureItem(LibraryItem* item, const CaptureEntry& entry) {
  // The same capture, unchanged, formatted alike (sort, language, day) and pinned alike looks the same: a
  // change elsewhere in the history leaves the tiles in view alone.
  const bool pinned = model_->pinned().contains(entry.id);
  LibraryItem::Look look{entry, model_->formatGeneration(), pinned};
  if (item->configuredFor == look) return;
  const bool showsDate = model_->sort() != LVC::Sort::newest && model_->sort() != LVC::Sort::oldest;
  item->configure(entry, pinned, showsDate, store_);
  item->configuredFor = std::move(look);
  QPointer<LibraryPage> self(this);
  const QUuid id = entry.id;
  item->onOpen = [self, id] {
    if (self && !self->model_->isSelecting()) CaptureActions::openEditor(id, self->store_);
  };
  item->onCopy = [self, id] {
    if (self) self->actions_->copyCapture(id);
  };
  item->onPin = [self, id] {
    if (self) self->actions_->pin(id);
  };
  item->onQuickLook = [self, id] {
    if (!self || self->model_->isSelecting()) return;
    self->model_->select({id});
    self->scrollSelectionToVisible();
    self->toggleQuickLook();
  };
}

std::unique_ptr<QMimeData> LibraryPage::pasteboardWriter(const std::vector<QUuid>& ids) const {
  // Several captures leave as one list of files; recordings still being made are one promise. The listing's
  // entries are used: a capture's metadata can run to megabytes.
  const auto entries = actions_->listedEntries(ids);
  if (entries.size() != ids.size()) return QuickDrag::pasteboardWriter(ids, store_, settings_);
  return QuickDrag::pasteboardWriter(entries, store_, settings_);
}

void LibraryPage::fitColumns() {
  const int width = tableView_->viewport()->width();
  const auto fit = LibraryListColumns::fit(columnWidths_, width);
  if (!fit) return;
  for (LVC::ListColumn column : allCases<LVC::ListColumn>()) {
    const int index = int(std::ranges::find(allCases<LVC::ListColumn>(), column) - allCases<LVC::ListColumn>().begin());
    tableView_->setColumnHidden(index, !fit->visible.contains(column));
    tableView_->setColumnWidth(index, column == LVC::ListColumn::name ? fit->nameWidth : columnWidths_[column]);
  }
}

void LibraryPage::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void LibraryPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), MainUI::pageBackground().resolve(effectiveAppearance(this)));
}

}  // namespace pictavo
