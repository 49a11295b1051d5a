#include "mainwindow/tutorials_view_controller.h"

#include "foundation/actions/app_action.h"
#include "foundation/format/format.h"
#include "foundation/image/pixel_budget.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainui/clickable_card.h"
#include "mainui/main_ui.h"
#include "mainui/main_thread_observer.h"
#include "mainwindow/main_window_controller.h"
#include "mainwindow/page_header_view.h"
#include "platform/files/file_ops.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {
namespace {

// The dark badge with the step count over a card's thumbnail.
class OverlayBadge : public QWidget {
 public:
  explicit OverlayBadge(const QString& text) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(makeLabel(text, 11, Theme::white(), 1, false, Theme::FontWeight::semibold));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.62)));
    painter.drawRoundedRect(rect(), 6, 6);
  }
};

// One row of guide cards, placed by frames.
class TutorialRowCell : public QWidget {
 public:
  TutorialRowCell(const QList<QWidget*>& cards, int columns) : cards_(cards), columns_(columns) {
    for (QWidget* card : cards_) card->setParent(this);
    setFixedHeight(262);
    this->setObjectName(QStringLiteral("tutorials.cell"));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = TutorialsViewController::cardWidth(width(), columns_);
    for (int i = 0; i < cards_.size(); ++i) cards_[i]->setGeometry(i * (w + 16), 0, w, height());
  }

 private:
  QList<QWidget*> cards_;
  int columns_;
};

// Reads a guide's thumbnail off the main thread, at most the size limit, and shows it when it arrives.
void loadTutorialThumbnail(ThumbnailView* view, const std::filesystem::path& file) {
  QPointer<ThumbnailView> target(view);
  QThreadPool::globalInstance()->start([target, file] {
    // A small regular file only: a FIFO or device standing there would hold the pool thread for ever.
    const auto bytes = FileOps::readFile(file, std::size_t(TutorialsViewController::thumbnailByteLimit));
    if (!bytes) return;
    const QImage image = PixelBudget::decode(QByteArray::fromStdString(*bytes));
    if (image.isNull()) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [target, image] {
      if (target) target->setImage(image);
    }, Qt::QueuedConnection);
  });
}

QWidget* makeHowItWorksCard(Label*& firstDetail) {
  auto* card = new CardView(Theme::surface(), Theme::border(), 14);
  card->setObjectName(QStringLiteral("tutorials.howItWorks"));
  card->setAccessibleName(L10n::localized(QStringLiteral("How it works")));
  struct Step {
    const char* title;
    const char* detail;
  };
  const Step steps[] = {{"Start recording", "Use the button above"},
                        {"Click through the task", "Each click becomes a numbered step"},
                        {"Edit and export", "HTML, Markdown or PDF"}};
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      auto* rule = new CardView(Theme::border(), std::nullopt, 0);
      rule->setFixedWidth(1);
      row->addWidget(rule);
    }
    auto* badge = new CardView(Theme::accentSoft(), std::nullopt, 15);
    badge->setFixedSize(30, 30);
    Label* number = makeLabel(QString::number(n + 1), 13, Theme::accentText(), 1, false, Theme::FontWeight::bold);
    number->setFont(Theme::digitsFont(13, Theme::FontWeight::bold));
    number->setTextAlignment(Qt::AlignCenter);
    pinEdges(number, badge);
    badge->setAccessibleName(QString::number(n + 1));
    Label* title = makeLabel(L10n::localized(QString::fromLatin1(steps[n].title)), 13.5, Theme::textPrimary(), 0, false,
                             Theme::FontWeight::semibold);
    Label* detail = makeLabel(L10n::localized(QString::fromLatin1(steps[n].detail)), 12, Theme::textTertiary(), 0);
    if (n == 0) firstDetail = detail;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(detail);
    auto* column = new QWidget;
    auto* pair = new QHBoxLayout(column);
    pair->setContentsMargins(18, 16, 18, 16);
    pair->setSpacing(12);
    pair->addWidget(badge, 0, Qt::AlignVCenter);
    pair->addLayout(texts, 1);
    row->addWidget(column, 1, Qt::AlignTop);
  }
  return card;
}

}  // namespace

TutorialsViewController::TutorialsViewController(MainWindowController& main) : main_(main) {}

TutorialsViewController::~TutorialsViewController() {
  observers_.clear();
  delete view_;
}

int TutorialsViewController::columnsFor(double width) { return std::max(1, static_cast<int>((width + 16) / 276)); }

int TutorialsViewController::cardWidth(double cellWidth, int columns) {
  return static_cast<int>(std::floor((cellWidth - (columns - 1) * 16) / columns));
}

QString TutorialsViewController::stepCountText(int steps) {
  if (steps == 1) return L10n::localized(QStringLiteral("1 step"));
  return L10n::localized(QStringLiteral("%d steps"), {steps});
}

QWidget* TutorialsViewController::view() {
  if (!view_) loadView();
  return view_;
}

bool TutorialsViewController::isShown() const { return view_ && view_->parentWidget() && view_->isVisible(); }

void TutorialsViewController::record() {
  if (const auto& perform = MainWindowServices::shared().perform) return perform(AppAction::recordSteps);
  mainWindowNotAvailable(title(AppAction::recordSteps));
}

void TutorialsViewController::loadView() {
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("main.page.tutorials"));
  recordButton_ = new OBButton(L10n::localized(QStringLiteral("Record Steps")), OBButton::Style::primary,
                               OBButton::Size::regular, QStringLiteral("circle.fill"));
  recordButton_->setObjectName(QStringLiteral("tutorials.record"));
  connect(recordButton_, &QAbstractButton::clicked, this, [this] { record(); });
  auto* open = new OBButton(L10n::localized(QStringLiteral("Open Guide File…")), OBButton::Style::secondary);
  open->setObjectName(QStringLiteral("tutorials.open"));
  connect(open, &QAbstractButton::clicked, this, [] {
    if (const auto& openFile = MainWindowServices::shared().openGuideFile) return openFile();
    mainWindowNotAvailable(L10n::localized(QStringLiteral("Open Guide File…")));
  });
  header_ = new PageHeaderView(L10n::localized(QStringLiteral("Tutorials")),
                               L10n::localized(QStringLiteral("Step-by-step guides made from your clicks.")),
                               {open, recordButton_});
  QWidget* steps = makeHowItWorksCard(firstDetail_);
  listTitle_ = MainUI::sectionTitle(L10n::localized(QStringLiteral("Your Tutorials")));
  list_ = new QWidget;
  list_->setObjectName(QStringLiteral("tutorials.list"));
  list_->setAccessibleName(L10n::localized(QStringLiteral("Tutorials")));
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(16);
  QScrollArea* scroll = MainUI::scrollView(list_, QMargins(36, 0, 36, 32));
  // QScrollArea makes its document fill with the palette; the page background must show through.
  scroll->widget()->setAutoFillBackground(false);
  scroll_ = scroll;
  emptyHolder_ = new QWidget;
  new QVBoxLayout(emptyHolder_);
  emptyHolder_->layout()->setContentsMargins(36, 0, 36, 32);

  auto* column = new QVBoxLayout(view_);
  column->setContentsMargins(0, 26, 0, 0);
  column->setSpacing(0);
  auto* top = new QVBoxLayout;
  top->setContentsMargins(36, 0, 36, 0);
  top->setSpacing(0);
  top->addWidget(header_);
  top->addSpacing(22);
  top->addWidget(steps);
  top->addSpacing(22);
  top->addWidget(listTitle_);
  column->addLayout(top);
  column->addSpacing(12);
  column->addWidget(scroll_, 1);
  column->addWidget(emptyHolder_, 1);

  observers_.push_back(observeOnMain(this, QStringLiteral("Orbeni.TutorialChanged"), [this](const Notification&) {
    main_.clearCachedTutorials();
    if (isShown()) refreshPage();
  }));
  observers_.push_back(observeOnMain(this, QStringLiteral("Orbeni.ShortcutsChanged"), [this](const Notification&) {
    if (isShown()) updateShortcut();
  }));
  connect(view_, &QObject::destroyed, this, [this] { view_ = nullptr; });
  refreshPage();
  // Columns follow the list area's width.
  class WidthWatch : public QObject {
   public:
    explicit WidthWatch(TutorialsViewController* page) : QObject(page), page_(page) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Resize) page_->updateColumns();
      return false;
    }

   private:
    TutorialsViewController* page_;
  };
  scroll_->installEventFilter(new WidthWatch(this));
}

void TutorialsViewController::updateShortcut() {
  const std::optional<KeyCombo> combo = main_.settings().shortcut(AppAction::recordSteps);
  const std::optional<QString> text = combo ? std::optional(combo->displayString()) : std::nullopt;
  if (shownShortcut_ && *shownShortcut_ == text) return;
  shownShortcut_ = text;
  recordButton_->setShortcutHint(text);
  firstDetail_->setText(text ? L10n::localized(QStringLiteral("Press %@ or the button above"), {*text})
                             : L10n::localized(QStringLiteral("Use the button above")));
  header_->relayout();
  header_->updateGeometry();
}

void TutorialsViewController::refreshPage() {
  if (!view_) return loadView();
  updateShortcut();
  std::vector<Tutorial> fresh = main_.tutorialSummaries();
  if (!main_.tutorialsLoaded()) {
    // Neither "No tutorials yet" nor a list until the first list has been read.
    emptyHolder_->setVisible(false);
    scroll_->setVisible(false);
    listTitle_->setVisible(false);
    return;
  }
  if (hasLoadedSummaries_ && fresh == summaries_) return;
  hasLoadedSummaries_ = true;
  summaries_ = std::move(fresh);
  reloadRows();

  for (QWidget* old : emptyHolder_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
  emptyHolder_->setVisible(summaries_.empty());
  scroll_->setVisible(!summaries_.empty());
  listTitle_->setVisible(!summaries_.empty());
  if (summaries_.empty()) {
    auto* empty = new EmptyStateView(
        QStringLiteral("list.number"), L10n::localized(QStringLiteral("No tutorials yet")),
        L10n::localized(QStringLiteral("Start recording, then click through the task. Pictavo captures each click and "
                                       "numbers it for you.")),
        L10n::localized(QStringLiteral("Record Steps")), true);
    empty->setObjectName(QStringLiteral("tutorials.empty"));
    connect(empty->actionButton(), &QAbstractButton::clicked, this, [this] { record(); });
    emptyHolder_->layout()->addWidget(empty);
  }
}

void TutorialsViewController::updateColumns() {
  const auto* area = static_cast<QScrollArea*>(scroll_);
  const int columns = columnsFor(area->width() - 72);
  if (columns == columns_) return;
  columns_ = columns;
  reloadRows();
}

void TutorialsViewController::reloadRows() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (std::size_t start = 0; start < summaries_.size(); start += columns_) {
    QList<QWidget*> cards;
    for (std::size_t i = start; i < std::min(summaries_.size(), start + columns_); ++i) cards << makeCard(summaries_[i]);
    rows_->addWidget(new TutorialRowCell(cards, columns_));
  }
}

QWidget* TutorialsViewController::makeCard(const Tutorial& tutorial) {
  auto* card = new MainUI::ClickableCard;
  card->setRadius(14);
  card->setFill(Theme::surface());
  card->setHoverFill(Theme::surfaceSecondary());
  card->setBorder(Theme::border());
  card->setObjectName(QStringLiteral("tutorials.row.") + tutorial.id.toString(QUuid::WithoutBraces).toUpper());

  auto* thumbnail = new ThumbnailView(13);
  thumbnail->setShowsBorder(false);
  thumbnail->setFixedHeight(150);
  loadTutorialThumbnail(thumbnail, tutorial.thumbnail);
  const QString steps = stepCountText(tutorial.stepCount);
  auto* badge = new OverlayBadge(steps);
  badge->setParent(thumbnail);
  auto* thumbLayout = new QVBoxLayout(thumbnail);
  thumbLayout->setContentsMargins(0, 0, 10, 10);
  thumbLayout->addStretch(1);
  thumbLayout->addWidget(badge, 0, Qt::AlignRight);

  const QDateTime now = QDateTime::currentDateTime();
  const QString meta = L10n::localized(QStringLiteral("Edited %@ · Recorded %@"),
                                       {Format::relativeTime(tutorial.updatedAt, now, true),
                                        Format::day(tutorial.createdAt, true)});
  Label* title = makeLabel(tutorial.title, 14.5, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  Label* metaLabel = makeLabel(meta, 12, Theme::textTertiary());

  const std::filesystem::path folder = main_.tutorialsDirectory();
  const QUuid id = tutorial.id;
  const QString guideTitle = tutorial.title;
  auto open = [folder, id] {
    if (const auto& openTutorial = MainWindowServices::shared().openTutorial) return openTutorial(folder, id);
    mainWindowNotAvailable(L10n::localized(QStringLiteral("Open")));
  };
  auto remove = [folder, id, guideTitle] {
    const bool confirmed = CaptureUI::confirm(
        L10n::localized(QStringLiteral("Delete “%@”?"), {guideTitle}),
        L10n::localized(QStringLiteral("The tutorial and its screenshots will be deleted. Exported files aren't affected.")),
        L10n::localized(QStringLiteral("Delete")));
    if (!confirmed) return;
    if (const auto& deleteTutorial = MainWindowServices::shared().deleteTutorial) return deleteTutorial(folder, id);
    mainWindowNotAvailable(L10n::localized(QStringLiteral("Delete Tutorial")));
  };
  card->onClick = [open](MainUI::ClickableCard*) { open(); };
  card->accessibilityActions = {{L10n::localized(QStringLiteral("Delete Tutorial")), remove}};
  auto* openButton = new OBButton(L10n::localized(QStringLiteral("Open")), OBButton::Style::tinted);
  openButton->setObjectName(QStringLiteral("tutorials.row.open"));
  connect(openButton, &QAbstractButton::clicked, card, open);
  auto* trash = new SymbolButton(QStringLiteral("trash"), L10n::localized(QStringLiteral("Delete Tutorial")),
                                 SymbolButton::Style::plain, 30);
  trash->setToolTip(L10n::localized(QStringLiteral("Delete Tutorial")));
  trash->setObjectName(QStringLiteral("tutorials.row.delete"));
  connect(trash, &QAbstractButton::clicked, card, remove);

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(1, 1, 1, 14);
  column->setSpacing(0);
  column->addWidget(thumbnail);
  column->addSpacing(14);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(15, 0, 15, 0);
  texts->setSpacing(4);
  texts->addWidget(title);
  texts->addWidget(metaLabel);
  column->addLayout(texts);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(15, 0, 11, 0);
  buttons->setSpacing(8);
  buttons->addWidget(openButton);
  buttons->addStretch(1);
  buttons->addWidget(trash);
  column->addLayout(buttons);
  card->setAccessibleName(QStringList{tutorial.title, steps, meta}.join(QStringLiteral(", ")));
  return card;
}

}  // namespace pictavo
