#pragma once

#include <QString>

#include <functional>

namespace pictavo {

// One item of a menu the History page shows, drawn by the page as a platform menu item.
struct LibraryMenuItem {
  // What the item does, so that a menu's shape can be read without running it.
  enum class Command {
    separator,
    openEditor,
    copyCapture,
    copyAsGIF,
    saveRecording,
    reveal,
    copyAsFiles,
    pin,
    exportImage,
    exportProject,
    print,
    exportCaptures,
    share,
    confirmDelete,
  };

  QString title;
  QString symbol;
  Command command = Command::separator;
  bool isEnabled = true;
  std::function<void()> action;

  static LibraryMenuItem separator() { return {}; }
};

}  // namespace pictavo
