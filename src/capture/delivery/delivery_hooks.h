#pragma once

#include "capture/delivery/file_name_answer.h"
#include "capture/delivery/image_save_panel.h"
#include "capture/store/capture_kind.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

struct CaptureDocument;

// What delivery hands to subsystems above it or built later. The application fills these at start-up; an
// empty hook means that part is not in this build, and delivery falls back as documented on each.
struct DeliveryHooks {
  static DeliveryHooks& shared();

  using AnswerFileName = std::function<void(FileNameAnswer)>;
  // The file-name question; the default is FileNamePrompt::ask.
  std::function<void(const QString& suggested, const std::filesystem::path& folder, bool discardable, AnswerFileName)>
      askFileName;
  // The save panel of "Save As…" and "Export Image…"; the default is ImageSavePanel::ask.
  std::function<std::optional<ChosenImageFile>(const QString& suggestedName, const std::vector<ImageFormat>& formats,
                                               const std::optional<std::filesystem::path>& folder)>
      chooseImageFile;
  // Opens a stored capture in the image editor.
  std::function<void(const CaptureDocument&)> openEditor;
  // Opens a capture the history could not keep as unsaved work; empty: it is written to the save folder.
  std::function<void(const CaptureDocument&)> openUnsaved;
  // Brings forward an editor already open for the entry; false when none is open.
  std::function<bool(const QUuid&)> showEditor;
  // The quick panel; empty: the toasts stand in for it.
  std::function<void(const CaptureDocument&, bool copied, const std::optional<QImage>& preview)> showQuickPanel;
  // Places a pin of `image` (with its size in points) in `frame` (screen coordinates); the pins
  // fill it, and empty it says "Not available yet" for Pins.
  std::function<void(const QImage& image, QSizeF points, const QUuid& documentID, const QRectF& frame)> pin;
  // Records "capture_completed" with the capture's kind.
  std::function<void(std::optional<CaptureKind>)> trackCompleted;
  // A recording entry opened from the history (the video editor, or the file with the desktop).
  std::function<void(const QUuid&)> openRecording;
  // Opens the recognised-text window on a picture, with an optional title.
  std::function<void(const QImage& image, const std::optional<QString>& title)> showRecognizedText;
  // Shows a toast; the default is the widget kit's.
  std::function<void(const QString& title, const std::optional<QString>& detail, const QString& symbol, double seconds)>
      showToast;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("askFileName", askFileName);
    visit("chooseImageFile", chooseImageFile);
    visit("openEditor", openEditor);
    visit("openUnsaved", openUnsaved);
    visit("showEditor", showEditor);
    visit("showQuickPanel", showQuickPanel);
    visit("pin", pin);
    visit("trackCompleted", trackCompleted);
    visit("openRecording", openRecording);
    visit("showRecognizedText", showRecognizedText);
    visit("showToast", showToast);
  }
};

}  // namespace pictavo
