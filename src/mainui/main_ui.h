#pragma once

#include "foundation/theme/theme.h"

#include <QMargins>
#include <QString>

class QScrollArea;
class QWidget;

namespace pictavo {

class Label;

// The main window's widget kit: the shared colours and the functions every page is built with. The views
// live beside this file, one per file pair, in the same namespace.
namespace MainUI {

const ThemeColor& pageBackground();
const ThemeColor& sidebarBackground();
const ThemeColor& selectedRowFill();
const ThemeColor& hoverRowFill();

// Page margins: top 26, left 36, bottom 32, right 36.
QMargins pageInsets();

// 26 pt bold, kerning -0.5.
Label* pageTitle(const QString& text);
// Upper-cased for the locale on screen; screen readers get the text unchanged.
Label* sectionTitle(const QString& text);
// A borderless, transparent scroll area whose content follows its width and grows with `view`.
QScrollArea* scrollView(QWidget* view, QMargins insets);

}  // namespace MainUI
}  // namespace pictavo
