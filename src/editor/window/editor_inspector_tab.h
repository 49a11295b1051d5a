#pragma once

#include <array>

namespace pictavo {

// The inspector's tabs; the raw values are the tab buttons' tags.
enum class EditorInspectorTab { annotate = 0, beautify = 1, info = 2 };

inline constexpr std::array<EditorInspectorTab, 3> allEditorInspectorTabs{
    EditorInspectorTab::annotate, EditorInspectorTab::beautify, EditorInspectorTab::info};

// A tag of 2 is info, 1 beautify, anything else annotate.
constexpr EditorInspectorTab editorInspectorTab(int tag) {
  return tag == 2 ? EditorInspectorTab::info : tag == 1 ? EditorInspectorTab::beautify : EditorInspectorTab::annotate;
}

}  // namespace pictavo
