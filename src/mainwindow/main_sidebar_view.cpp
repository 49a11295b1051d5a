#include "mainwindow/main_sidebar_view.h"

#include "foundation/l10n/l10n.h"
#include "foundation/raw_value.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainui/main_ui.h"
#include "mainui/nav_row.h"
#include "mainui/permission_summary.h"
#include "mainwindow/main_page_title.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace pictavo {
namespace {

struct SidebarRowSpec {
  MainPage page;
  const char* symbol;
  const char* identifier;
};

constexpr SidebarRowSpec sidebarRows[] = {
    {MainPage::home, "house", "main.sidebar.home"},
    {MainPage::library, "photo.on.rectangle", "main.sidebar.history"},
    {MainPage::tutorials, "book", "main.sidebar.tutorials"},
    {MainPage::pins, "pin", "main.sidebar.pins"},
};

QWidget* makeSidebarHeader(Label*& version) {
  auto* icon = new QLabel;
  icon->setFixedSize(30, 30);
  icon->setPixmap(QGuiApplication::windowIcon().pixmap(30, 30));
  icon->setScaledContents(true);
  icon->setAccessibleName(QString());
  auto* name = makeLabel(QStringLiteral("Pictavo"), 15, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  const QString shortVersion = QCoreApplication::applicationVersion();
  version = makeLabel(L10n::localized(QStringLiteral("Version %@"), {shortVersion}), 11.5, Theme::textTertiary());
  version->setVisible(!shortVersion.isEmpty());
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  texts->addWidget(name);
  texts->addWidget(version);
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addLayout(texts);
  row->addStretch(1);
  header->setObjectName(QStringLiteral("main.sidebar.app"));
  return header;
}

}  // namespace

MainSidebarView::MainSidebarView(QWidget* parent) : QWidget(parent) {
  setFixedWidth(width);
  auto* header = makeSidebarHeader(version_);

  auto* navigation = new QWidget;
  navigation->setAccessibleName(L10n::localized(QStringLiteral("Main Navigation")));
  auto* navigationLayout = new QVBoxLayout(navigation);
  navigationLayout->setContentsMargins(0, 0, 0, 0);
  navigationLayout->setSpacing(4);
  QPointer<MainSidebarView> self(this);
  for (const SidebarRowSpec& spec : sidebarRows) {
    auto* row = new MainUI::NavRow(QString::fromLatin1(spec.symbol), mainPageTitle(spec.page), 36);
    row->setObjectName(QString::fromLatin1(spec.identifier));
    const MainPage page = spec.page;
    row->onClick = [self, page] {
      if (self && self->onSelect) self->onSelect(page);
    };
    navigationLayout->addWidget(row);
    rows_[page] = row;
  }

  permissionBox_ = new MainUI::PermissionSummary;
  permissionBox_->onClick = [self] {
    if (self && self->onPermissions) self->onPermissions();
  };
  permissionBox_->onAllow = [self] {
    if (self && self->onAllowAccess) self->onAllowAccess();
  };
  settingsRow_ = new MainUI::NavRow(QStringLiteral("gearshape"), L10n::localized(QStringLiteral("Settings")), 36);
  settingsRow_->setTrailingText(QStringLiteral("Ctrl+,"));
  settingsRow_->setObjectName(QStringLiteral("main.sidebar.settings"));
  settingsRow_->onClick = [self] {
    if (self && self->onSettings) self->onSettings();
  };

  // The window manager draws the title bar, so the header needs no room for window buttons above it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 20, 12, 16);
  column->setSpacing(0);
  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(8, 0, 0, 0);
  headerRow->addWidget(header);
  column->addLayout(headerRow);
  column->addSpacing(18);
  column->addWidget(navigation);
  column->addStretch(1);
  column->addSpacing(24);
  auto* bottom = new QVBoxLayout;
  bottom->setSpacing(6);
  bottom->addWidget(permissionBox_);
  bottom->addWidget(settingsRow_);
  column->addLayout(bottom);
  this->setObjectName(QStringLiteral("main.sidebar"));
}

std::optional<QString> MainSidebarView::countText(int count) {
  if (count <= 0) return std::nullopt;
  return QString::number(count);
}

void MainSidebarView::update(MainPage page, int history, int tutorials, int pins) {
  for (const auto& [rowPage, row] : rows_) {
    row->setSelected(rowPage == page);
    row->applyState();
  }
  rows_.at(MainPage::library)->setTrailingText(countText(history));
  rows_.at(MainPage::tutorials)->setTrailingText(countText(tutorials));
  rows_.at(MainPage::pins)->setTrailingText(countText(pins));
  const MainUI::PermissionSummary::System& system = MainUI::PermissionSummary::system();
  permissionBox_->update(system.screenRecordingGranted ? system.screenRecordingGranted() : true,
                         system.eventControlGranted ? system.eventControlGranted() : true);
}

void MainSidebarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::sidebarBackground().resolve(effectiveAppearance(this)));
}

}  // namespace pictavo
