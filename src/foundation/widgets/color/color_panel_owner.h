#pragma once

#include <QColor>
#include <QObject>

#include <functional>

class QColorDialog;

namespace pictavo {

// The one colour panel of the process: a non-modal colour dialog without alpha. Inspector panes hand it between
// them; whichever opened it last is `colorPanelOwner` and gets the chosen colour: only the final choice, or every
// colour the user moves through when the owner previews live.
namespace ColorPanel {

using Action = std::function<void(const QColor&)>;
enum class Reports { finalColor, everyChange };

// Points the panel at `owner` with `color` shown, then brings it to the front. `action` runs with the
// chosen colour while `owner` is the owner and alive.
void open(QObject* owner, const QColor& color, Action action, Reports reports = Reports::finalColor);
// The pane the panel targets now (the weak `colorPanelOwner`); null when none.
QObject* colorPanelOwner();
// Detaches the panel from `owner` when it is still the owner; another owner keeps it.
void release(QObject* owner);
// The panel, once made; null before the first open.
QColorDialog* existingPanel();

}  // namespace ColorPanel
}  // namespace pictavo
