#include "sharing/shared_links_section.h"

#include "capture/store/capture_store.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "settings/settings_ui.h"
#include "sharing/share_client.h"
#include "sharing/shared_link_store.h"
#include "sharing/sharing.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pictavo {
namespace {

QString sectionText(const char* english, const QList<L10nArgument>& arguments = {}) {
  return L10n::localized(QString::fromUtf8(english), arguments);
}

SymbolButton* rowButton(const QString& symbol, const QString& label, std::function<void()> action) {
  auto* button = new SymbolButton(symbol, label, SymbolButton::Style::plain, 26);
  button->setToolTip(label);
  button->setAccessibleName(label);
  QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
  return button;
}

}  // namespace

SharedLinksSection::SharedLinksSection(CaptureStore& store, SharedLinkStore& links, QWidget* parent)
    : QWidget(parent), store_(store), links_(links) {
  setIdentifier(this, QStringLiteral("settings.share.links"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  QPointer<SharedLinksSection> self(this);
  observer_ = NotificationCenter::defaultCenter().addObserver(
      SharedLinkStore::didChangeNotification, [self, &links](const Notification& notification) {
        if (self && notification.object.value<void*>() == &links) self->reload();
      });
  reload();
}

void SharedLinksSection::reload() {
  // Reading the list can itself announce a change (expired links leave it): rebuild once more afterwards
  // instead of nesting, so one group stays on show.
  if (reloading_) {
    reloadAgain_ = true;
    return;
  }
  reloading_ = true;
  do {
    reloadAgain_ = false;
    if (group_) {
      layout()->removeWidget(group_);
      group_->deleteLater();
    }
    const std::vector<SharedLink> list = links_.links();
    QList<QWidget*> rows;
    for (std::size_t i = 0; i < std::min<std::size_t>(list.size(), maximumRows); ++i) rows.push_back(makeRow(list[i]));
    if (list.empty())
      rows.push_back(SettingsUI::row(
          sectionText("No shared links"),
          sectionText("Choose Copy Link on a capture to make one. It shows here until it expires.")));
    OBButton* deleteAll = nullptr;
    if (!list.empty()) {
      deleteAll = new OBButton(sectionText("Delete All…"), OBButton::Style::danger);
      setIdentifier(deleteAll, QStringLiteral("settings.share.deleteAll"));
      QPointer<SharedLinksSection> self(this);
      connect(deleteAll, &QAbstractButton::clicked, this, [self] {
        if (self) self->confirmDeleteAll();
      });
    }
    const std::optional<QString> footer =
        list.size() > maximumRows ? std::optional(sectionText("Showing the newest %d of %d links.",
                                                              {maximumRows, int(list.size())}))
                                  : std::nullopt;
    group_ = SettingsUI::group(sectionText("Shared Links"), deleteAll, rows, footer);
    layout()->addWidget(group_);
  } while (reloadAgain_);
  reloading_ = false;
}

QWidget* SharedLinksSection::makeRow(const SharedLink& link) {
  auto* row = new QWidget;
  auto* stack = new QHBoxLayout(row);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);

  auto* thumbnail = new CardView(Theme::border(), std::nullopt, 4);
  thumbnail->setFixedSize(44, 30);
  auto* picture = new QLabel(thumbnail);
  picture->setGeometry(0, 0, 44, 30);
  picture->setAlignment(Qt::AlignCenter);
  picture->setAccessibleName(QString());
  const std::optional<QImage> image = link.captureID ? store_.thumbnail(*link.captureID) : std::nullopt;
  if (image && !image->isNull()) {
    picture->setPixmap(QPixmap::fromImage(image->scaled(44, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  } else {
    const QString symbol = link.kind == SharedLink::Kind::recording ? QStringLiteral("video") : QStringLiteral("photo");
    if (const auto drawn = symbolImage(symbol, 13, Theme::FontWeight::medium))
      picture->setPixmap(QPixmap::fromImage(drawn->rendered(Theme::textSecondary().resolve(effectiveAppearance(row)), 2)));
  }
  stack->addWidget(thumbnail);

  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* title = makeLabel(link.title.isEmpty() ? link.url.toString() : link.title, 13, Theme::textPrimary(), 1, false,
                          Theme::FontWeight::medium);
  const QString place = link.url.host() + link.url.path();
  const bool deleting = deleting_.contains(link.id);
  auto* detail = makeLabel(deleting ? sectionText("Deleting…")
                                    : Sharing::expiryText(link.expiresAt, QDateTime::currentDateTimeUtc()) +
                                          QStringLiteral(" · ") + Format::bytes(link.byteCount) +
                                          QStringLiteral(" · ") + place,
                           11.5, Theme::textTertiary());
  detail->setToolTip(link.url.toString());
  for (QWidget* line : {static_cast<QWidget*>(title), static_cast<QWidget*>(detail)}) {
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(line);
  }
  stack->addLayout(column, 1);

  QPointer<SharedLinksSection> self(this);
  stack->addWidget(rowButton(QStringLiteral("link"), sectionText("Copy Link"), [link] { Sharing::copyLink(link); }));
  stack->addWidget(rowButton(QStringLiteral("arrow.up.right.square"), sectionText("Open in Browser"),
                             [link] { Sharing::openLinks({link}); }));
  auto* remove = rowButton(QStringLiteral("trash"), sectionText("Delete Link"), [self, link] {
    if (!self) return;
    if (!CaptureUI::confirm(sectionText("Delete this link?"),
                            sectionText("The file is removed from %@, and people who have the link can't open it any "
                                        "more.",
                                        {Sharing::serviceName()}),
                            sectionText("Delete Link")))
      return;
    // Until the deletion settles the row says so and takes no second one.
    self->deleting_.insert(link.id);
    self->reload();
    Sharing::deleteLink(link, [self, id = link.id](std::optional<ShareError> error) {
      if (self && self->deleting_.erase(id) != 0) self->reload();
      if (error) CaptureUI::present(*error);
    });
  });
  remove->setEnabled(!deleting);
  stack->addWidget(remove);
  return SettingsUI::wrap(row, 8, 50, QStringLiteral("settings.share.link.") + link.id);
}

void SharedLinksSection::confirmDeleteAll() {
  const std::vector<SharedLink> list = links_.links();
  if (list.empty()) return;
  if (!CaptureUI::confirm(sectionText("Delete all %d links?", {int(list.size())}),
                          sectionText("The files are removed from %@, and people who have the links can't open "
                                      "them any more.",
                                      {Sharing::serviceName()}),
                          sectionText("Delete All")))
    return;
  struct Pending {
    std::size_t left = 0;
    std::optional<ShareError> error;
  };
  auto pending = std::make_shared<Pending>();
  pending->left = list.size();
  for (const SharedLink& link : list) {
    Sharing::deleteLink(link, [pending](std::optional<ShareError> error) {
      if (error) pending->error = error;
      if (--pending->left == 0 && pending->error) CaptureUI::present(*pending->error);
    });
  }
}

namespace Sharing {

QWidget* makeSettingsSection(CaptureStore& store) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(20);
  // What is promised is said of the service this copy names, and nothing without one.
  const bool configured = client().server().has_value();
  column->addWidget(
      configured
          ? SettingsUI::group(
                sectionText("Share Links"), nullptr,
                {SettingsUI::row(sectionText("Links expire after 1 day"),
                                 sectionText("Then the file is deleted from %@. Delete a link below to remove it "
                                             "sooner.",
                                             {serviceName()}))},
                sectionText("Copy Link uploads the image or video to %@ and copies a link anyone can open. Nothing "
                            "is uploaded unless you choose it.",
                            {serviceName()}))
          : SettingsUI::group(sectionText("Share Links"), nullptr,
                              {SettingsUI::row(sectionText("Link sharing isn't set up"),
                                               sectionText("This copy of Pictavo names no sharing service. Its address "
                                                           "goes in Sharing.json beside the application."))}));
  column->addWidget(new SharedLinksSection(store, linkStore()));
  column->addStretch(1);
  return page;
}

}  // namespace Sharing
}  // namespace pictavo
