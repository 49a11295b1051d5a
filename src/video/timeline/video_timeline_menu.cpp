// The timeline's secondary-click menu, built for what lies under the pointer, and its keys, which go to the editor.
#include "video/timeline/video_timeline_view.h"

#include "foundation/l10n/l10n.h"
#include "mainui/action_menu.h"
#include "video/timeline/video_editor_format.h"

#include <QContextMenuEvent>
#include <QPointer>

#include <cmath>

namespace pictavo {
namespace {

using Kind = TimelineDrag::Kind;

}  // namespace

MainUI::ActionMenu* VideoTimelineView::menuAt(QPointF p) {
  if (!(duration_ > 0) || p.y() < filmstripBand.y) return nullptr;
  const double t = timeForX(p.x());
  auto* menu = new MainUI::ActionMenu(QString(), this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Items keep the view weakly: a choice after it is gone does nothing.
  const QPointer<VideoTimelineView> view(this);
  const auto item = [&](const QString& key, const char* symbol, auto call) {
    return menu->add(L10n::localized(key), symbol ? std::optional(QString::fromLatin1(symbol)) : std::nullopt,
                     std::nullopt, [view, call] {
                       if (view) call(*view);
                     });
  };
  const auto deleteItem = [&](const QString& key, const char* symbol) {
    item(key, symbol, [](VideoTimelineView& v) {
      if (v.onDelete) v.onDelete();
    });
  };

  std::optional<Drag> hit = zoomDrag(p);
  if (!hit) hit = speedDrag(p);
  if (!hit) hit = maskDrag(p);
  if (!hit) hit = pointerHideDrag(p);
  if (!hit) hit = cutDrag(p);
  if (hit) {
    const QUuid id = hit->id;
    switch (hit->kind) {
      case Kind::zoomMove: case Kind::zoomStart: case Kind::zoomEnd:
        if (onSelectZoom) onSelectZoom(id);
        deleteItem(QStringLiteral("Delete Zoom"), "trash");
        break;
      case Kind::speedMove: case Kind::speedStart: case Kind::speedEnd: {
        if (onSelectSpeed) onSelectSpeed(id);
        const auto speed = std::ranges::find(speeds_, id, &VideoSpeed::id);
        for (double rate : VideoSpeed::rateChoices) {
          QAction* action = menu->add(VideoEditorFormat::rate(rate), std::nullopt, std::nullopt, [view, id, rate] {
            if (view && view->onSpeedRate) view->onSpeedRate(id, rate);
          });
          action->setCheckable(true);
          action->setChecked(speed != speeds_.end() && std::abs(speed->rate - rate) < 0.001);
        }
        menu->addSeparator();
        deleteItem(QStringLiteral("Remove Speed-Up"), "trash");
        break;
      }
      case Kind::maskMove: case Kind::maskStart: case Kind::maskEnd:
        if (onSelectMask) onSelectMask(id);
        deleteItem(QStringLiteral("Delete Mask"), "trash");
        break;
      case Kind::hideMove: case Kind::hideStart: case Kind::hideEnd:
        if (onSelectPointerHide) onSelectPointerHide(id);
        deleteItem(QStringLiteral("Show Pointer Here"), "eye");
        break;
      default:
        if (onSelectCut) onSelectCut(id);
        deleteItem(QStringLiteral("Restore Cut Part"), "arrow.uturn.backward");
        break;
    }
    return menu;
  }
  if (const auto line = captionDrag(p)) {
    const auto index = int(line->index);
    if (onChooseCaption) onChooseCaption(index);
    item(QStringLiteral("Change Text…"), "character.cursor.ibeam", [index](VideoTimelineView& v) {
      if (v.onEditCaption) v.onEditCaption(index);
    });
    item(QStringLiteral("Remove Caption"), "trash", [index](VideoTimelineView& v) {
      if (v.onRemoveCaption) v.onRemoveCaption(index);
    });
    return menu;
  }
  if (const auto card = keyCard(p)) {
    const double start = card->start;
    const bool hidden = isKeyCardHidden(hiddenKeys_, start);
    item(hidden ? QStringLiteral("Show Keys Here") : QStringLiteral("Hide Keys Here"), hidden ? "eye" : "eye.slash",
         [start](VideoTimelineView& v) {
           if (v.onToggleKey) v.onToggleKey(start);
         });
    return menu;
  }
  const auto add = [&](const QString& key, const char* symbol, std::function<void(double)> VideoTimelineView::*callback) {
    item(key, symbol, [t, callback](VideoTimelineView& v) {
      if (v.*callback) (v.*callback)(t);
    });
  };
  add(QStringLiteral("Add Zoom Here"), "plus.magnifyingglass", &VideoTimelineView::onAddZoom);
  add(QStringLiteral("Speed Up Here"), "hare", &VideoTimelineView::onAddSpeed);
  add(QStringLiteral("Add Mask Here"), "eye.slash.circle", &VideoTimelineView::onAddMask);
  if (canHidePointer_) add(QStringLiteral("Hide Pointer Here"), "eye.slash", &VideoTimelineView::onAddPointerHide);
  add(QStringLiteral("Cut Here"), "scissors", &VideoTimelineView::onAddCut);
  return menu;
}

void VideoTimelineView::contextMenuEvent(QContextMenuEvent* event) {
  // Shown without a nested event loop; the menu deletes itself when it closes.
  if (MainUI::ActionMenu* menu = menuAt(event->pos())) menu->popup(event->globalPos());
  event->accept();
}

void VideoTimelineView::keyPressEvent(QKeyEvent* event) {
  if (onKey && onKey(event)) return;
  QWidget::keyPressEvent(event);
}

}  // namespace pictavo
