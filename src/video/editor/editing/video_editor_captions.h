#pragma once

#include "captions/video_caption_maker.h"
#include "video/captions/video_captions_pane.h"
#include "video/editor/editing/video_export_host.h"

#include <QPointer>

#include <functional>

namespace pictavo {

class DispatchQueue;

// Captions in the editor: which language to transcribe and whether it can be, making captions with progress,
// fixing and removing lines, and storing each change with its undo step. The pane sits at the end of the Sound tab.
class VideoEditorCaptions {
 public:
  // What the captions need of the window beyond the export host.
  struct Hooks {
    // New captions were stored: the editor holds them and redraws the overlay, the timeline and the export pane.
    std::function<void(const std::optional<RecordingCaptions>&)> adopt;
    // Records an undo step whose undo and redo store the given captions; answers what takes the step away again
    // (while it is the last one), for a change whose write failed.
    std::function<std::function<void()>(std::function<void()> undo, std::function<void()> redo)> pushUndo;
    std::function<bool()> soundTabShown;
    std::function<void(double)> seek;
    // A line is being dragged: the preview shows these captions until the next refresh.
    std::function<void(const RecordingCaptions&)> preview;
    // Asks before edited captions are made again; the handler gets true for "Make Again". Unset: the alert of
    // confirmRemakeCaptions.
    std::function<void(QWidget* window, std::function<void(bool)> handler)> confirmRemake;
  };

  VideoEditorCaptions(VideoExportHost& host, VideoCaptionsPane* pane, Hooks hooks);
  ~VideoEditorCaptions();

  // The first language and availability check; later calls do nothing.
  void checkOnce();
  void makeCaptions();
  void cancelCaptions();
  void setLanguage(const QString& language);
  void setText(int line, const QString& text);
  void removeLine(int line);
  void removeAll();
  // Adopts the captions and writes them to the history in the background, with an undo step; nothing when they
  // are unchanged. Writes land in the order stored; one that fails is reported and the stored captions come back.
  void store(const std::optional<RecordingCaptions>& captions);
  // Moves a line while dragging (only the preview follows) and stores it at the end.
  void moveLine(int line, double start, double end, bool isFinal);
  // Seeks a little into the line.
  void showLine(int line);
  void refreshPane();

  const VideoCaptionsPane::State& state() const { return state_; }
  const std::optional<QString>& language() const { return language_; }
  bool isMaking() const { return cancel_ != nullptr; }

  // The maker the editor transcribes with; tests replace it.
  static VideoCaptionMaker& maker();
  // The alert that asks before edited captions are made again, window-modal on `window`, answered later.
  static void confirmRemakeCaptions(QWidget* window, std::function<void(bool)> handler);

 private:
  void checkAvailability(const QString& language);
  void captionsMade(RecordingCaptions captions);
  void setState(VideoCaptionsPane::State state);
  void storeWithoutUndo(const std::optional<RecordingCaptions>& captions);
  static DispatchQueue& writeQueue();

  VideoExportHost& host_;
  QPointer<VideoCaptionsPane> pane_;
  Hooks hooks_;
  VideoCaptionsPane::State state_ = VideoCaptionsPane::Checking{};
  std::optional<QString> language_;
  bool checked_ = false;
  int check_ = 0;
  int stored_ = 0;
  // What takes away the undo step of the change stored last, should its write fail.
  std::function<void()> withdrawLastStep_;
  VideoCaptionMaker::Cancel cancel_;
  // Answers arriving after the editor went find this gone.
  std::shared_ptr<VideoEditorCaptions*> alive_;
};

}  // namespace pictavo
