#include "mainwindow/main_page_title.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString mainPageTitle(MainPage page) {
  switch (page) {
    case MainPage::home: return L10n::localized(QStringLiteral("Home"));
    case MainPage::library: return L10n::localized(QStringLiteral("History"));
    case MainPage::tutorials: return L10n::localized(QStringLiteral("Tutorials"));
    case MainPage::pins: return L10n::localized(QStringLiteral("Pins on Screen"));
  }
  return {};
}

}  // namespace pictavo
