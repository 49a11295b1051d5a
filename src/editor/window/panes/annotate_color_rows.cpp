#include "editor/window/panes/annotate_color_rows.h"

#include "editor/window/editor_text.h"
#include "foundation/l10n/l10n.h"

namespace pictavo {

AnnotateColorRows AnnotateColorRows::make(const QString& currentHex, const QStringList& storedFavorites,
                                          const QStringList& storedRecents, const QSet<QString>& palette) {
  AnnotateColorRows rows;
  for (const QString& hex : storedFavorites) {
    if (!palette.contains(hex)) rows.favorites.append(hex);
  }
  for (const QString& hex : storedRecents) {
    if (rows.recents.size() == shownRecentLimit) break;
    if (!palette.contains(hex) && !rows.favorites.contains(hex)) rows.recents.append(hex);
  }
  if (rows.favorites.contains(currentHex)) rows.star = Star::remove;
  else if (palette.contains(currentHex)) rows.star = Star::palette;
  else if (rows.favorites.size() < favoriteLimit) rows.star = Star::add;
  else rows.star = Star::full;
  return rows;
}

AnnotateColorRows::StarLook AnnotateColorRows::look(Star star) {
  const QString add = editorText("Add to Favorites");
  switch (star) {
    case Star::remove: {
      const QString remove = editorText("Remove from Favorites");
      return {QStringLiteral("star.fill"), true, remove, remove};
    }
    case Star::palette:
      return {QStringLiteral("star"), false, add, editorText("Palette colors are always here. Pin a color of your own.")};
    case Star::add:
      return {QStringLiteral("star"), true, add, add};
    case Star::full:
      return {QStringLiteral("star"), false, add,
              L10n::localized(QStringLiteral("Up to %d favorite colors. Remove one to add another."),
                              {favoriteLimit})};
  }
  return {QStringLiteral("star"), true, add, add};
}

}  // namespace pictavo
