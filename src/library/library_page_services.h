#pragma once

#include "library/library_menu_item.h"
#include "library/library_view_controller.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <set>
#include <vector>

namespace pictavo {

// What the History page needs from the application shell, which sits above it: filled once at launch. An
// empty hook says "Not available yet" when the user reaches it.
struct LibraryPageServices {
  static LibraryPageServices& shared();

  // "Capture Now" of the empty history: an area capture.
  std::function<void()> captureNow;
  // Import…: the open panel for pictures and projects.
  std::function<void()> importProject;
  // The area capture's shortcut as the user reads it; empty when unbound.
  std::function<QString()> areaShortcut;
  // The sharing entries of the right-click menu for the ids (link sharing).
  std::function<std::vector<LibraryMenuItem>(const std::vector<QUuid>&)> shareMenuItems;
  // A recording's tile came into view: the video editor gets ready for it (once per process).
  std::function<void()> warmUpRecordingEditor;
  // Filters for captures this desktop cannot make (Windows and Scrolling without a window list): left out.
  std::function<std::set<LibraryViewController::Filter>()> unavailableFilters;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("captureNow", captureNow);
    visit("importProject", importProject);
    visit("areaShortcut", areaShortcut);
    visit("shareMenuItems", shareMenuItems);
    visit("warmUpRecordingEditor", warmUpRecordingEditor);
    visit("unavailableFilters", unavailableFilters);
  }
};

}  // namespace pictavo
