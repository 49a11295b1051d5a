#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/capture_print.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/menus/menu_style.h"

#include <QMenu>

namespace pictavo {
namespace {

QKeySequence quickKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
  return QKeySequence(QKeyCombination(modifiers, key));
}

}  // namespace

std::unique_ptr<QMenu> QuickCapturePanel::makeMenu(const QUuid& id) {
  auto menu = std::make_unique<QMenu>(L10n::localized(QStringLiteral("More Actions")));
  menu->setObjectName(QStringLiteral("quick.menu"));
  const auto add = [&](const char* title, std::function<void()> action, QKeySequence key = {}, bool enabled = true) {
    QAction* item = menu->addAction(Format::actionLabel(L10n::localized(QString::fromUtf8(title))));
    item->setData(id);
    item->setShortcut(key);
    item->setShortcutVisibleInContextMenu(true);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this, std::move(action));
    return item;
  };
  const auto addShareItems = [&] {
    add("Copy Link", [this, id] { copyLink(id); }, quickKey(Qt::Key_L));
    add("Share…", [this, id] { showSharePicker(id); });
  };
  const auto entry = store_.entry(id);
  if (isRecording(id)) {
    add("Copy Video", [this, id] { copy(id); }, quickKey(Qt::Key_C));
    add("Copy as GIF", [this, id] { copyGIF(id); }, {}, RecordingActions::canMakeGIF() || (entry && entry->isGIF()));
    add("Copy Without Sound", [this, id] { copyMuted(id); }, {},
        bool(RecordingHooks::renderShareable()) && entry && entry->audioTrackCount() >= 1 && !entry->isGIF());
    menu->addSeparator();
    add("Save…", [this, id] { saveAs(id); }, quickKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    add("Show in Folder", [this, id] { CaptureActions::reveal(id, store_); });
    addShareItems();
    add("Edit & Export…", [this, id] { edit(id); }, quickKey(Qt::Key_E));
    add("Preview", [this, id] { quickLook(id); }, quickKey(Qt::Key_Space, Qt::NoModifier));
    menu->addSeparator();
  } else {
    add("Copy Image", [this, id] { copy(id); }, quickKey(Qt::Key_C));
    add("Copy as File", [this, id] { copyAsFile(id); });
    add("Copy Recognized Text", [this, id] { copyText(id); },
        quickKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier), entry && entry->hasText());
    add("Save As…", [this, id] { saveAs(id); }, quickKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    add("Show in Folder", [this, id] { CaptureActions::reveal(id, store_); });
    addShareItems();
    add("Print…", [this, id] { CapturePrint::print(id, store_, nullptr); });
    menu->addSeparator();
    add("Open Editor", [this, id] { edit(id); }, quickKey(Qt::Key_E));
    add("Pin to Screen", [this, id] { pin(id); }, quickKey(Qt::Key_P));
    add("Beautify…", [this, id] { edit(id, EditorPane::beautify); }, quickKey(Qt::Key_B));
    add("Recognize Text & QR Codes", [this, id] { recognize(id); }, quickKey(Qt::Key_T));
    add("Preview", [this, id] { quickLook(id); }, quickKey(Qt::Key_Space, Qt::NoModifier));
    menu->addSeparator();
  }
  QAction* remove = add(isRecording(id) ? "Delete Recording" : "Delete Screenshot", [this, id] { askDelete(id); },
                        quickKey(Qt::Key_Backspace));
  MenuStyle::markDanger(remove);
  add("Close", [this, id] { close(id); }, quickKey(Qt::Key_W));
  add("Restore Recently Closed", [this] { restoreRecentlyClosed(); }, quickKey(Qt::Key_Z), list_.canRestore());
  MenuStyle::apply(menu.get(), root_);
  return menu;
}

void QuickCapturePanel::showMenu(const QUuid& id, QWidget* view, QPoint at) {
  menuOpen_ = true;
  pauseCountdown();
  updateHoverKeys();
  std::unique_ptr<QMenu> menu = makeMenu(id);
  std::weak_ptr<bool> alive = alive_;
  menu->exec(view->mapToGlobal(at));
  if (!alive.lock()) return;
  menuOpen_ = false;
  const bool inside = pointerInsideWindow();
  if (!deleting_ || inside) return setHovered(inside);
  hovered_ = false;
  updateHoverKeys();
}

void QuickCapturePanel::showSharePicker(const QUuid& id) {
  if (!hooks.share) return notAvailable(QStringLiteral("Sharing"));
  if (sharingID_ || !window_) return;
  sharingID_ = id;
  pauseCountdown();
  updateHoverKeys();
  QWidget* anchor = anchorView(id);
  std::weak_ptr<bool> alive = alive_;
  const auto ended = [this, alive] {
    if (!alive.lock()) return;
    sharingID_.reset();
    setHovered(pointerInsideWindow());
  };
  hooks.share(id, anchor, ended);
}

void QuickCapturePanel::copyMuted(const QUuid& id) {
  const auto& render = RecordingHooks::renderShareable();
  if (!render) return;
  const auto media = store_.mediaURL(id);
  const auto entry = store_.entry(id);
  if (!media || !entry) return;
  nlohmann::json edit = store_.videoEdit(id);
  if (!edit.is_object()) edit = nlohmann::json::object();
  edit["mutesMicrophone"] = true;
  edit["mutesSystemAudio"] = true;
  const QString name = RecordingActions::fileName(*entry, settings_);
  // Taken now, so that a copy the user makes while it renders wins.
  const ClipboardRequest request = ClipboardRequest::begin();
  render(*media, edit, [request, source = *media, id, name](std::expected<std::filesystem::path, PlatformError> rendered) {
    MainQueue::async([request, source, id, name, rendered] {
      if (!rendered) return CaptureUI::present(rendered.error());
      if (!request.isCurrent()) return RecordingActions::removeFile(*rendered, source);
      const QString ext = QString::fromStdString(rendered->extension().string()).remove(0, 1);
      // A render that cannot be copied into the drag folder goes on the clipboard itself.
      QuickDrag::copyDeliveredOrKeep(*rendered, !RecordingActions::isSameFile(*rendered, source), id, name, ext,
                                     [request](std::filesystem::path chosen) {
        MainQueue::async([request, chosen] {
          const auto written = request.perform([&] { return RecordingActions::copyFileURLToPasteboard(chosen); });
          if (!written) return CaptureUI::present(written.error());
          Toast::show(L10n::localized(QStringLiteral("Video Copied")), L10n::localized(QStringLiteral("Without sound")),
                      QStringLiteral("speaker.slash"));
        });
      });
    });
  }, {});
}

}  // namespace pictavo
