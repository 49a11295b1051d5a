#include "app/sharing_installation.h"

#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/store/capture_store.h"
#include "editor/window/editor_hooks.h"
#include "foundation/settings/app_settings.h"
#include "library/library_page_services.h"
#include "pins/pin_hooks.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/wayland/portal_bus.h"
#include "platform/wayland/portal_open_file.h"
#include "settings/settings_services.h"
#include "sharing/shared_links_section.h"
#include "sharing/share_upload_badge.h"
#include "sharing/sharing.h"
#include "video/editor/editing/video_editor_exports.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace pictavo {
namespace {

ShareItem captureItem(const QUuid& id) { return ShareItem{ShareItem::Capture{id}}; }

std::vector<ShareItem> captureItems(const std::vector<QUuid>& ids) {
  std::vector<ShareItem> items;
  for (const QUuid& id : ids) items.push_back(captureItem(id));
  return items;
}

void installQuickPanelSharing() {
  auto& hooks = QuickCapturePanel::shared().hooks;
  hooks.copyLink = [](const QUuid& id) { Sharing::share(captureItem(id), CaptureStore::shared(), AppSettings::shared()); };
  hooks.share = [](const QUuid& id, QWidget* anchor, std::function<void()> ended) {
    Sharing::showPicker({captureItem(id)}, anchor, anchor ? anchor->rect() : QRect(), CaptureStore::shared(),
                        AppSettings::shared(), [ended](std::optional<QString>) { ended(); });
  };
  hooks.uploadBadge = [](QWidget* parent) {
    auto* badge = new ShareUploadBadge(std::nullopt, parent);
    QPointer<ShareUploadBadge> held(badge);
    return QuickCapturePanel::Hooks::UploadBadge{badge, [held](const std::optional<QUuid>& id) {
                                                   if (held) held->setCaptureID(id);
                                                 }};
  };
}

void installHistorySharing() {
  LibraryPageServices::shared().shareMenuItems = [](const std::vector<QUuid>& ids) {
    std::vector<LibraryMenuItem> menu;
    // The History's menus have no view to anchor at: the share menu opens under the pointer's window.
    const Sharing::Anchor anchor = []() -> std::optional<std::pair<QWidget*, QRect>> {
      QWidget* window = QApplication::activeWindow();
      if (!window) return std::nullopt;
      const QPoint pointer = window->mapFromGlobal(QCursor::pos());
      return std::pair{window, QRect(pointer, QSize(1, 1))};
    };
    for (auto& item : Sharing::menuItems([ids] { return captureItems(ids); }, anchor, CaptureStore::shared(),
                                         AppSettings::shared()))
      menu.push_back({item.title, item.symbol, LibraryMenuItem::Command::share, true, std::move(item.action)});
    return menu;
  };
}

void installPinSharing() {
  PinHooks::shared().share = [](bool sheet, const QUuid& entryID, const QImage& image, const QString& title,
                                QWidget* anchor) {
    const ShareItem item = entryID.isNull() ? ShareItem{ShareItem::Image{image, title, std::nullopt}} : captureItem(entryID);
    if (!sheet) return Sharing::share(item, CaptureStore::shared(), AppSettings::shared());
    Sharing::showPicker({item}, anchor);
  };
}

void installEditorSharing() {
  EditorHooks::shared().shareMenuItems = [](std::function<std::optional<EditorHooks::ShareTarget>()> target,
                                            std::function<QWidget*()> anchor,
                                            std::function<void(std::function<void()>)> gate) {
    const auto items = [target] {
      const auto named = target();
      if (!named) return std::vector<ShareItem>{};
      if (const auto* id = std::get_if<QUuid>(&*named)) return std::vector<ShareItem>{captureItem(*id)};
      return std::vector<ShareItem>{ShareItem{ShareItem::Document{std::get<CaptureDocument>(*named)}}};
    };
    const Sharing::Anchor place = [anchor]() -> std::optional<std::pair<QWidget*, QRect>> {
      QWidget* view = anchor();
      if (!view) return std::nullopt;
      return std::pair{view, view->rect()};
    };
    std::vector<EditorHooks::ShareEntry> entries;
    for (auto& item : Sharing::menuItems(items, place, CaptureStore::shared(), AppSettings::shared(), gate))
      entries.push_back({item.title, item.identifier, std::move(item.action)});
    return entries;
  };
}

// The video editor's Share renders the edited recording only when the menu's choice needs the file.
void installVideoEditorSharing() {
  VideoEditorExports::sharePresenter() = [](const QString& title, std::optional<QUuid> entryID,
                                            VideoEditorExports::MakeFile make, QWidget* view) {
    Sharing::showPicker({ShareItem{ShareItem::Exported{title, entryID, std::move(make)}}}, view);
  };
}

// The portal's chooser where the desktop has one; else, as a desktop without one would, the default program.
void installOpenWith() {
  Sharing::openWith() = [](const std::filesystem::path& file) {
    wayland::PortalOpenFile::ask(wayland::PortalBus::session(), file, [file](wayland::PortalAnswer::Outcome outcome) {
      using Outcome = wayland::PortalAnswer::Outcome;
      if (outcome == Outcome::success || outcome == Outcome::cancelled) return;
      MainQueue::async([file] { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string()))); });
    });
  };
}

void installSettingsSharing() {
  SettingsServices::shared().makeSharingGroups = [] {
    return QList<QWidget*>{Sharing::makeSettingsSection(CaptureStore::shared())};
  };
}

}  // namespace

void installSharing() {
  installQuickPanelSharing();
  installHistorySharing();
  installPinSharing();
  installEditorSharing();
  installVideoEditorSharing();
  installSettingsSharing();
  installOpenWith();
}

}  // namespace pictavo
