#include "library/library_accessibility.h"

#include "foundation/widgets/accessibility/accessible_element.h"
#include "library/library_collection_view.h"
#include "library/library_filter_chip.h"
#include "library/library_item.h"
#include "library/library_menu_button.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>

namespace pictavo {
namespace {

// A painted day header of the grid: static text ("Today, 3 captures") at its place on the screen.
class SectionHeaderElement final : public QAccessibleInterface {
 public:
  SectionHeaderElement(LibraryCollectionView* grid, int section) : grid_(grid), section_(section) {}

  bool isValid() const override { return !grid_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ && grid_->window() ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && grid_ ? grid_->headerLabel(section_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!grid_) return {};
    const QRect local = grid_->headerRect(section_);
    return QRect(grid_->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !grid_ || !grid_->isVisible();
    return state;
  }

 private:
  QPointer<LibraryCollectionView> grid_;
  int section_;
};

// The grid: its day headers and tiles in view, in reading order (top to bottom, then left to right).
class GridAccessible final : public QAccessibleWidget {
 public:
  explicit GridAccessible(LibraryCollectionView* grid) : QAccessibleWidget(grid, QAccessible::List) {}
  ~GridAccessible() override {
    for (const auto& [section, element] : headers_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
  }

  int childCount() const override { return int(children().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto all = children();
    return index >= 0 && index < int(all.size()) ? all[std::size_t(index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* wanted) const override {
    const auto all = children();
    const auto found = std::ranges::find(all, wanted);
    return found == all.end() ? -1 : int(found - all.begin());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QAccessibleInterface* element : children())
      if (element->rect().contains(x, y)) return element;
    return nullptr;
  }

 private:
  LibraryCollectionView* grid() const { return static_cast<LibraryCollectionView*>(widget()); }

  QAccessibleInterface* header(int section) const {
    auto& element = headers_[section];
    if (!element) {
      element = new SectionHeaderElement(grid(), section);
      QAccessible::registerAccessibleInterface(element);
    }
    return element;
  }

  std::vector<QAccessibleInterface*> children() const {
    struct Placed {
      QRect rect;
      QAccessibleInterface* element;
    };
    std::vector<Placed> placed;
    for (int section : grid()->headersInView()) placed.push_back({grid()->headerRect(section), header(section)});
    for (LibraryItem* item : grid()->visibleItems())
      if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item))
        placed.push_back({item->geometry(), element});
    std::ranges::sort(placed, [](const Placed& a, const Placed& b) {
      return std::pair(a.rect.top(), a.rect.left()) < std::pair(b.rect.top(), b.rect.left());
    });
    std::vector<QAccessibleInterface*> elements;
    for (const Placed& p : placed) elements.push_back(p.element);
    return elements;
  }

  // By section; a section's element reads whatever the grid shows there now.
  mutable std::map<int, QAccessibleInterface*> headers_;
};

// A tile: a picture named by its capture, selectable, with the tile's actions.
class ItemAccessible final : public QAccessibleWidget {
 public:
  explicit ItemAccessible(LibraryItem* item) : QAccessibleWidget(item, QAccessible::Graphic) {}

  QAccessibleInterface* parent() const override {
    // The tile lives in the grid's viewport; to a screen reader it is one of the grid's children.
    for (QWidget* up = item()->parentWidget(); up; up = up->parentWidget())
      if (auto* grid = qobject_cast<LibraryCollectionView*>(up)) return QAccessible::queryAccessibleInterface(grid);
    return QAccessibleWidget::parent();
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = item()->isSelected();
    return state;
  }
  QStringList actionNames() const override { return item()->accessibilityActionNames(); }
  // On the next turn, as every element's action: one that opens a window never holds the screen reader waiting.
  void doAction(const QString& name) override {
    QTimer::singleShot(0, item(), [item = item(), name] { item->performAccessibilityAction(name); });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  LibraryItem* item() const { return static_cast<LibraryItem*>(widget()); }
};

// A filter chip: a button named by its filter, whose value says whether it is the filter in force.
class ChipAccessible final : public QAccessibleWidget {
 public:
  explicit ChipAccessible(LibraryFilterChip* chip) : QAccessibleWidget(chip, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    auto* chip = static_cast<LibraryFilterChip*>(widget());
    if (t == QAccessible::Name) return chip->accessibleName().isEmpty() ? chip->text() : chip->accessibleName();
    if (t == QAccessible::Value) return accessibleValue(chip);
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<LibraryFilterChip*>(widget())->click();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A menu button: a pop-up button named by what it chooses ("Sort"), its value the choice ("Newest First").
class MenuButtonAccessible final : public QAccessibleWidget {
 public:
  explicit MenuButtonAccessible(LibraryMenuButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return accessibleValue(widget());
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
  void doAction(const QString& name) override {
    // The menu opens on the next turn, so the screen reader is answered before it shows.
    if (name == pressAction() || name == showMenuAction())
      QTimer::singleShot(0, widget(), [button = static_cast<LibraryMenuButton*>(widget())] { button->showMenu(); });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* libraryAccessibleFactory(const QString&, QObject* object) {
  if (auto* item = qobject_cast<LibraryItem*>(object)) return new ItemAccessible(item);
  if (auto* grid = qobject_cast<LibraryCollectionView*>(object)) return new GridAccessible(grid);
  if (auto* chip = qobject_cast<LibraryFilterChip*>(object)) return new ChipAccessible(chip);
  if (auto* button = qobject_cast<LibraryMenuButton*>(object)) return new MenuButtonAccessible(button);
  return nullptr;
}

}  // namespace

void installLibraryAccessibility() {
  static const bool installed = (QAccessible::installFactory(libraryAccessibleFactory), true);
  (void)installed;
}

}  // namespace pictavo
