#include "mainwindow/home_view_controller.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/thumbnail_loader.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/raw_value.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainwindow/history_page.h"
#include "mainwindow/home_action_card.h"
#include "mainwindow/home_action_group.h"
#include "mainwindow/home_action_row.h"
#include "mainwindow/home_header_view.h"
#include "mainwindow/home_recording_card.h"
#include "library/library_view_controller.h"
#include "mainui/action_menu.h"
#include "mainui/capture_tile.h"
#include "mainui/grid.h"
#include "mainui/main_ui.h"
#include "mainwindow/main_page_title.h"
#include "mainui/main_thread_observer.h"
#include "mainwindow/main_window.h"
#include "mainwindow/main_window_controller.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace pictavo {
namespace {

QString homeHtmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

QString hintHtml(const std::optional<QString>& areaShortcut, Appearance appearance) {
  const QString tertiary = Theme::textTertiary().resolve(appearance).name();
  if (!areaShortcut) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(tertiary, homeHtmlEscaped(L10n::localized(QStringLiteral("Everything you capture lands in History."))));
  }
  const QString sentence =
      L10n::localized(QStringLiteral("Press %@ anywhere to capture an area. Everything lands in History."), {*areaShortcut});
  const int at = sentence.indexOf(*areaShortcut);
  QString html = homeHtmlEscaped(sentence);
  if (at >= 0) {
    html = homeHtmlEscaped(sentence.left(at)) +
           QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
               .arg(Theme::textPrimary().resolve(appearance).name(), homeHtmlEscaped(*areaShortcut)) +
           homeHtmlEscaped(sentence.mid(at + areaShortcut->size()));
  }
  return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(tertiary, html);
}

}  // namespace

std::function<void(const MainWindowServices::WhatsNewItem&, MainWindowController&)>&
HomeViewController::destinationHandler() {
  static std::function<void(const MainWindowServices::WhatsNewItem&, MainWindowController&)> handler = &openDestination;
  return handler;
}

void HomeViewController::openDestination(const MainWindowServices::WhatsNewItem& item, MainWindowController& main) {
  switch (item.destination) {
    case Destination::latestRecording: {
      for (const CaptureEntry& entry : main.index()->entries()) {
        if (entry.isRecording()) return CaptureActions::openEditor(entry.id, main.store());
      }
      main.select(MainPage::library);
      main.library().showRecordings();
      return;
    }
    case Destination::history: return main.select(MainPage::library);
    case Destination::settings:
      if (const auto& show = MainWindowServices::shared().showSettings) return show(item.section);
      return mainWindowNotAvailable(L10n::localized(QStringLiteral("Settings")));
  }
}

HomeViewController::HomeViewController(MainWindowController& main) : main_(main) {}

HomeViewController::~HomeViewController() {
  observers_.clear();
  delete view_;
}

QWidget* HomeViewController::view() {
  if (!view_) loadView();
  return view_;
}

bool HomeViewController::isShown() const { return view_ && view_->parentWidget() && view_->isVisible(); }

std::optional<QString> HomeViewController::searchText(const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

void HomeViewController::loadView() {
  Label* title = MainUI::pageTitle(L10n::localized(QStringLiteral("Home")));
  hint_ = new ThemedRichLabel;
  hint_->setObjectName(QStringLiteral("home.hint"));
  searchBox_ = new SearchBox(L10n::localized(QStringLiteral("Search captures and text")), QStringLiteral("Ctrl+F"), 36, 13);
  searchBox_->field()->setObjectName(QStringLiteral("home.search"));
  connect(searchBox_->field(), &QLineEdit::returnPressed, this, [this] { search(); });
  auto* header = new HomeHeaderView(title, hint_, searchBox_, HomeHeaderView::searchWidthFor(searchBox_->preferredWidth()));

  screenshotGrid_ = new MainUI::Grid(150, 148, 14);
  screenshotGrid_->setMaxColumns(3);
  groupsGrid_ = new MainUI::Grid(230, 0, 14);
  groupsGrid_->setMaxColumns(3);
  recentGrid_ = new MainUI::Grid(96, 134, 12);
  recentGrid_->setMaxColumns(5);
  recentEmpty_ = makeLabel(QString(), 13, Theme::textTertiary(), 2);
  recentEmpty_->setObjectName(QStringLiteral("home.recentEmpty"));
  recentAll_ = new OBButton(QString(), OBButton::Style::link);
  recentAll_->setObjectName(QStringLiteral("home.allCaptures"));
  connect(recentAll_, &QAbstractButton::clicked, this, [this] { main_.select(MainPage::library); });
  recentHeader_ = new QWidget;
  auto* recentRow = new QHBoxLayout(recentHeader_);
  recentRow->setContentsMargins(0, 0, 0, 0);
  recentRow->setSpacing(8);
  recentRow->addWidget(MainUI::sectionTitle(L10n::localized(QStringLiteral("Recent"))));
  recentRow->addStretch(1);
  recentRow->addWidget(recentAll_);

  QPointer<HomeViewController> self(this);
  if (const auto& make = MainWindowServices::shared().makeWhatsNewCard) {
    whatsNew_ = make([self] {
      if (const auto& markSeen = MainWindowServices::shared().whatsNewMarkSeen) markSeen();
      if (self && self->whatsNew_) {
        self->whatsNew_->hide();
        self->spaceShownViews();
      }
    });
  }

  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack_ = stack;
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto add = [this, stack](QWidget* view, int after) {
    stack->addWidget(view);
    auto* gap = new QSpacerItem(0, after, QSizePolicy::Fixed, QSizePolicy::Fixed);
    stack->addSpacerItem(gap);
    gaps_.push_back({view, gap, after});
  };
  add(header, 26);
  if (whatsNew_) add(whatsNew_, 26);
  add(MainUI::sectionTitle(L10n::localized(QStringLiteral("Screenshot"))), 12);
  add(screenshotGrid_, 26);
  add(groupsGrid_, 26);
  add(recentHeader_, 12);
  add(recentGrid_, 12);
  add(recentEmpty_, 0);
  stack->addStretch(1);

  QScrollArea* scroll = MainUI::scrollView(content, MainUI::pageInsets());
  // QScrollArea makes its document fill with the palette; the page background must show through.
  scroll->widget()->setAutoFillBackground(false);
  view_ = scroll;
  view_->setObjectName(QStringLiteral("main.page.home"));

  auto refreshWhenShown = [this](const Notification&) {
    if (isShown()) refreshPage();
  };
  observers_.push_back(observeOnMain(this, CaptureIndex::changedNotification, [this, refreshWhenShown](const Notification& n) {
    if (n.object.value<CaptureIndex*>() == main_.index().get()) refreshWhenShown(n);
  }));
  observers_.push_back(observeOnMain(this, QStringLiteral("Orbeni.ShortcutsChanged"), refreshWhenShown));
  refreshPage();
}

std::optional<QString> HomeViewController::shortcutText(AppAction action) const {
  const auto& unavailable = MainWindowServices::shared().unavailableShortcuts;
  if (unavailable && unavailable().contains(action)) return std::nullopt;
  const std::optional<KeyCombo> combo = main_.settings().shortcut(action);
  if (!combo) return std::nullopt;
  return combo->displayString();
}

void HomeViewController::refreshPage() {
  if (!view_) return loadView();
  const std::optional<QString> areaShortcut = shortcutText(AppAction::captureArea);
  hint_->setHtml([areaShortcut](Appearance appearance) { return hintHtml(areaShortcut, appearance); });
  hint_->setFont(Theme::font(13.5));

  std::vector<std::optional<KeyCombo>> shortcuts;
  for (const AppAction action : allCases<AppAction>()) shortcuts.push_back(main_.settings().shortcut(action));
  const auto& unavailableHook = MainWindowServices::shared().unavailableShortcuts;
  const std::set<AppAction> conflicts = unavailableHook ? unavailableHook() : std::set<AppAction>{};
  if (displayedShortcuts_ != shortcuts || displayedConflicts_ != conflicts) {
    buildCards();
    displayedShortcuts_ = shortcuts;
    displayedConflicts_ = conflicts;
  }

  CaptureIndex& index = *main_.index();
  const CaptureIndex::SnapshotPtr listed = index.snapshot();
  const CaptureIndex::Entries& entries = listed->entries;
  const auto& shouldShow = MainWindowServices::shared().whatsNewShouldShow;
  if (whatsNew_) {
    const bool show = shouldShow && shouldShow();
    whatsNew_->setVisible(show);
    if (show) {
      const bool hasRecording = std::any_of(entries.begin(), entries.end(), [](const CaptureEntry& e) { return e.isRecording(); });
      if (whatsNewHasRecording_ != hasRecording) {
        buildWhatsNew(hasRecording);
        whatsNewHasRecording_ = hasRecording;
      }
    }
  }

  recentAll_->setTitle(L10n::localized(QStringLiteral("See all %d"), {static_cast<int>(entries.size())}));
  recentAll_->setVisible(!entries.empty());
  recentGrid_->setVisible(!entries.empty());
  recentEmpty_->setVisible(entries.empty());
  QString empty = areaShortcut
                      ? L10n::localized(QStringLiteral("Your captures will appear here. Press %@ to take the first one."),
                                        {*areaShortcut})
                      : L10n::localized(QStringLiteral("Your captures will appear here."));
  if (index.isLoading()) {
    empty = L10n::localized(QStringLiteral("Loading…"));
  } else if (index.loadError()) {
    empty = index.loadError()->message();
  }
  recentEmpty_->setText(empty);

  const std::vector<CaptureEntry> shown(entries.begin(), entries.begin() + std::min<std::size_t>(5, entries.size()));
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<QString> times;
  for (const CaptureEntry& entry : shown) times.push_back(Format::relativeTime(entry.createdAt, now));
  if (displayedCaptures_ != shown || displayedTimes_ != times) {
    buildTiles(shown, times);
    displayedCaptures_ = shown;
    displayedTimes_ = times;
  }
  spaceShownViews();
}

void HomeViewController::spaceShownViews() {
  bool below = false;
  for (auto gap = gaps_.rbegin(); gap != gaps_.rend(); ++gap) {
    const bool shown = !gap->view->isHidden();
    gap->spacer->changeSize(0, shown && below ? gap->height : 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    below = below || shown;
  }
  stack_->invalidate();
}

QWidget* HomeViewController::shortcutAccessory(AppAction action, KeyCapView::Style style, bool large) const {
  const auto& unavailable = MainWindowServices::shared().unavailableShortcuts;
  const bool inUse = unavailable && unavailable().contains(action);
  const std::optional<KeyCombo> combo = main_.settings().shortcut(action);
  return makeShortcutAccessory(combo ? std::optional(combo->displayString()) : std::nullopt, inUse, style, large);
}

void HomeViewController::perform(AppAction action) {
  if (const auto& perform = MainWindowServices::shared().perform) return perform(action);
  mainWindowNotAvailable(title(action));
}

void HomeViewController::buildCards() {
  ++cardBuilds_;
  QPointer<HomeViewController> self(this);
  auto card = [&](AppAction action, const char* symbol, const QString& cardTitle, const char* subtitle, bool primary) {
    auto* made = new HomeActionCard(QString::fromLatin1(symbol), cardTitle, L10n::localized(QString::fromUtf8(subtitle)),
                                    shortcutAccessory(action, primary ? KeyCapView::Style::onBrand : KeyCapView::Style::window, true),
                                    primary);
    made->setObjectName(QStringLiteral("home.action.") + rawValue(action));
    made->onClick = [self, action](MainUI::ClickableCard*) {
      if (self) self->perform(action);
    };
    return made;
  };
  const auto& unavailableHook = MainWindowServices::shared().unavailableActions;
  const std::set<AppAction> cannot = unavailableHook ? unavailableHook() : std::set<AppAction>{};
  QList<QWidget*> cards{card(AppAction::captureArea, "plus.viewfinder", title(AppAction::captureArea),
                             "Drag over any part of the screen, then mark it up.", true)};
  if (!cannot.contains(AppAction::captureWindow))
    cards << card(AppAction::captureWindow, "macwindow", L10n::localized(QStringLiteral("Window")),
                  "Click a window to grab it, rounded corners and all.", false);
  cards << card(AppAction::captureFullscreen, "display", L10n::localized(QStringLiteral("Full Screen")),
                "The whole display under the pointer.", false);
  screenshotGrid_->setItems(cards);

  QList<QWidget*> ways{makeDelayRow()};
  if (!cannot.contains(AppAction::captureScrolling))
    ways << makeActionRow(AppAction::captureScrolling, L10n::localized(QStringLiteral("Scrolling")),
                          L10n::localized(QStringLiteral("Long pages in one image")));
  ways << makeActionRow(AppAction::pinClipboard, L10n::localized(QStringLiteral("Pin Clipboard")),
                        L10n::localized(QStringLiteral("Float an image on top")));
  auto* moreWays = new HomeActionGroup(L10n::localized(QStringLiteral("More Ways")), ways);
  auto* textAndColor = new HomeActionGroup(
      L10n::localized(QStringLiteral("Text & Color")),
      {makeActionRow(AppAction::captureText, L10n::localized(QStringLiteral("Copy Text")),
                     L10n::localized(QStringLiteral("Read text from the screen"))),
       makeActionRow(AppAction::pickColor, title(AppAction::pickColor), L10n::localized(QStringLiteral("Hex, RGB and HSL")))});
  const auto& unavailable = MainWindowServices::shared().unavailableShortcuts;
  const bool recordInUse = unavailable && unavailable().contains(AppAction::recordScreen);
  const std::optional<KeyCombo> recordCombo = main_.settings().shortcut(AppAction::recordScreen);
  auto* recording = new HomeRecordingCard(recordCombo ? std::optional(recordCombo->displayString()) : std::nullopt,
                                          recordInUse, !cannot.contains(AppAction::captureWindow));
  recording->setObjectName(QStringLiteral("home.action.recordScreen"));
  QList<QWidget*> records{recording, new HomeActionGroup::Divider};
  if (!cannot.contains(AppAction::recordSteps))
    records << makeActionRow(AppAction::recordSteps, title(AppAction::recordSteps),
                             L10n::localized(QStringLiteral("Clicks become a tutorial")));
  records << makeActionRow(AppAction::phone, L10n::localized(QStringLiteral("Phone")),
                           L10n::localized(QStringLiteral("Capture an Android phone, iPhone or iPad")));
  auto* record = new HomeActionGroup(L10n::localized(QStringLiteral("Record")), records);
  groupsGrid_->setItems({moreWays, textAndColor, record});
}

QWidget* HomeViewController::makeActionRow(AppAction action, const QString& rowTitle, const QString& subtitle) {
  auto* row = new HomeActionRow(symbol(action), rowTitle, subtitle, shortcutAccessory(action, KeyCapView::Style::window, false));
  row->setObjectName(QStringLiteral("home.action.") + rawValue(action));
  QPointer<HomeViewController> self(this);
  row->onClick = [self, action](MainUI::ClickableCard*) {
    if (self) self->perform(action);
  };
  return row;
}

QWidget* HomeViewController::makeDelayRow() {
  auto* row = new HomeActionRow(QStringLiteral("timer"), L10n::localized(QStringLiteral("Delayed")),
                                L10n::localized(QStringLiteral("Menus and hover states")),
                                new KeyCapView(QStringLiteral("3 / 5 / 10 s"), KeyCapView::Style::window, false));
  row->setObjectName(QStringLiteral("home.action.delay"));
  row->onClick = [](MainUI::ClickableCard* card) {
    auto* menu = new MainUI::ActionMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const int seconds : {3, 5, 10}) {
      menu->add(L10n::localized(QStringLiteral("Capture in %d Seconds"), {seconds}), QStringLiteral("timer"), std::nullopt,
                [seconds] {
                  if (const auto& start = MainWindowServices::shared().startDelayedAreaCapture) return start(seconds);
                  mainWindowNotAvailable(title(AppAction::captureWithTimer));
                });
    }
    menu->popup(card->mapToGlobal(QPoint(0, -4)));
  };
  return row;
}

void HomeViewController::buildWhatsNew(bool hasRecording) {
  const auto& items = MainWindowServices::shared().whatsNewItems;
  const auto& setRows = MainWindowServices::shared().setWhatsNewRows;
  if (!items || !setRows) return;
  std::vector<QWidget*> rows;
  QPointer<HomeViewController> self(this);
  for (const MainWindowServices::WhatsNewItem& item : items()) {
    QString where;
    switch (item.destination) {
      case Destination::latestRecording:
        where = hasRecording ? L10n::localized(QStringLiteral("Latest Recording"))
                             : L10n::localized(QStringLiteral("Recordings"));
        break;
      case Destination::history: where = mainPageTitle(MainPage::library); break;
      case Destination::settings: where = L10n::localized(QStringLiteral("Settings")); break;
    }
    Label* accessory = makeLabel(where, 12, Theme::accentText(), 1, false, Theme::FontWeight::medium);
    auto* row = new HomeActionRow(item.symbol, item.title, item.detail, accessory);
    row->setObjectName(QStringLiteral("home.whatsNew.") + item.id);
    row->onClick = [self, item](MainUI::ClickableCard*) {
      if (self) destinationHandler()(item, self->main_);
    };
    rows.push_back(row);
  }
  setRows(whatsNew_, rows);
}

void HomeViewController::buildTiles(const std::vector<CaptureEntry>& shown, const std::vector<QString>& times) {
  ++tileBuilds_;
  QList<QWidget*> tiles;
  CaptureStore& store = main_.store();
  AppSettings& settings = main_.settings();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const CaptureEntry& entry = shown[i];
    auto* tile = new MainUI::CaptureTile(entry.title, times[i], QImage(), LibraryViewController::badge(entry).release());
    const QUuid id = entry.id;
    tile->fileURL = QUrl::fromLocalFile(QString::fromStdString(store.fileURL(entry).string()));
    tile->preparePasteboardWriter = [id, &store, &settings]() -> QMimeData* {
      return QuickDrag::pasteboardWriter(id, store, settings).release();
    };
    tile->onOpen = [id, &store] { CaptureActions::openEditor(id, store); };
    QPointer<HomeViewController> self(this);
    tile->menuProvider = [self, id]() -> QMenu* { return self ? self->main_.library().contextMenu(id) : nullptr; };
    tile->setObjectName(QStringLiteral("home.recent.") + id.toString(QUuid::WithoutBraces).toUpper());
    QPointer<ThumbnailView> thumbnail(tile->thumbnail());
    ThumbnailLoader::shared().load(store.thumbnailURL(id), entry.updatedAt, std::nullopt,
                                   [thumbnail](std::optional<QImage> image) {
                                     if (thumbnail && image) thumbnail->setImage(*image);
                                   });
    tiles << tile;
  }
  recentGrid_->setItems(tiles);
}

void HomeViewController::focusSearch() {
  if (view_ && view_->window()) searchBox_->field()->setFocus(Qt::ShortcutFocusReason);
}

void HomeViewController::search() {
  const std::optional<QString> text = searchText(searchBox_->field()->text());
  if (!text) return;
  searchBox_->field()->clear();
  main_.select(MainPage::library);
  HistoryPage& library = main_.library();
  library.search(*text);
  if (main_.window()) library.focusSearch();
}

}  // namespace pictavo
