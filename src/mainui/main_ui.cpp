#include "mainui/main_ui.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pictavo::MainUI {

const ThemeColor& pageBackground() { return Theme::windowBackground(); }

const ThemeColor& sidebarBackground() {
  static const ThemeColor color = ThemeColor::dynamic(QColor(239, 241, 245), QColor(27, 30, 36));
  return color;
}

const ThemeColor& selectedRowFill() { return Theme::accentSoft(); }

const ThemeColor& hoverRowFill() {
  static const ThemeColor color = ThemeColor::dynamic(QColor(232, 235, 240), QColor(37, 41, 49));
  return color;
}

QMargins pageInsets() { return {36, 26, 36, 32}; }

Label* pageTitle(const QString& text) {
  Label* label = makeLabel(text, 26, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
  QFont font = label->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  label->setFont(font);
  QSizePolicy policy = label->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Preferred);
  label->setSizePolicy(policy);
  return label;
}

Label* sectionTitle(const QString& text) {
  Label* label = makeLabel(QLocale().toUpper(text), 12, Theme::textTertiary(), 1, false, Theme::FontWeight::semibold);
  QFont font = label->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
  label->setFont(font);
  label->setAccessibleName(text);
  return label;
}

QScrollArea* scrollView(QWidget* view, QMargins insets) {
  auto* scroll = new QScrollArea;
  useThemedScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidgetResizable(true);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* document = new QWidget;
  document->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(document);
  layout->setContentsMargins(insets);
  layout->setSpacing(0);
  layout->addWidget(view);
  layout->addStretch(1);
  scroll->setWidget(document);
  // setWidget turns the background on; the page's own colour shows through instead.
  document->setAutoFillBackground(false);
  return scroll;
}

}  // namespace pictavo::MainUI
