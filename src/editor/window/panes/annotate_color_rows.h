#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace pictavo {

// What the annotate pane's colour block shows for a current colour and the stored lists. Comparisons are
// exact: a favourite stored in lower case never matches the upper-case current colour.
struct AnnotateColorRows {
  static constexpr int favoriteLimit = 8;
  static constexpr int shownRecentLimit = 8;

  // The four looks of the favourite toggle.
  enum class Star { remove, palette, add, full };
  struct StarLook {
    QString symbol;
    bool enabled;
    QString accessibleName;
    QString toolTip;
  };

  QStringList favorites;  // shown, stored order; unparsable entries kept (they still count their index)
  QStringList recents;
  Star star = Star::add;

  static AnnotateColorRows make(const QString& currentHex, const QStringList& storedFavorites,
                                const QStringList& storedRecents, const QSet<QString>& palette);
  static StarLook look(Star star);
  // Whether a recent swatch's "Add to Favorites" item can be used.
  bool canAddFavorite() const { return favorites.size() < favoriteLimit; }
};

}  // namespace pictavo
