#pragma once

#include <functional>

class QKeyEvent;

namespace pictavo {

// The keys the History grid and list answer alike: Return opens, Space shows Quick Look, Delete deletes and
// Escape leaves selecting mode, each through the page's hook.
struct LibraryItemKeys {
  std::function<void()> onDelete;
  std::function<void()> onOpen;
  std::function<void()> onQuickLook;
  std::function<bool()> onEscape;

  // True when the key is one of these and was answered; anything else is the view's to handle.
  bool answerItemKey(const QKeyEvent& event) const;
};

}  // namespace pictavo
