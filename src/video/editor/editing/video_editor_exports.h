#pragma once

#include "foundation/errors/platform_error.h"
#include "media/export/video_export.h"
#include "media/export/view/video_export_sheet.h"
#include "video/editor/editing/video_export_host.h"

#include <QObject>
#include <QPointer>

#include <expected>
#include <functional>
#include <memory>

namespace pictavo {

struct VideoTimeMap;

// Every way the edited recording leaves the editor: Export… with its sheet, Copy, Share, Save as New Recording
// and subtitle files. One export runs at a time; its sheet hangs on the editor window as a window-modal dialog.
// A run outlives the editor: its file is finished, its subtitle files written and its handlers called.
class VideoEditorExports : public QObject {
  Q_OBJECT

 public:
  using Success = std::function<void(const std::filesystem::path&)>;
  using Failure = std::function<void(const VideoExportError&)>;
  using FileResult = std::expected<std::filesystem::path, PlatformError>;
  using MakeFile = std::function<void(std::function<void(FileResult)>)>;
  // Shows the share menu for one edited recording (title, history entry) whose file `make` renders on demand.
  using SharePresenter =
      std::function<void(const QString& title, std::optional<QUuid> entryID, MakeFile make, QWidget* view)>;

  explicit VideoEditorExports(VideoExportHost& host, QObject* parent = nullptr);
  ~VideoEditorExports() override;

  bool isExporting() const { return task_ != nullptr; }
  VideoExportSheet* exportSheet() const { return sheet_; }

  // The save dialog, then a run that finishes in the sheet's summary.
  void beginExport();
  // One run to `destination`. A second run while one is in flight fails at once with the busy error.
  void runExport(const std::filesystem::path& destination, const QString& heading, bool presentsSheetAtOnce,
                 bool writesCaptionFiles, Success onSuccess, Failure onFailure = {});
  void copyVideo();
  void share(QWidget* view);
  void makeShareFile(std::function<void(FileResult)> completion);
  void saveAsNewRecording();
  // Saves the captions as a SubRip or WebVTT file timed to the edited video.
  void exportCaptions();
  void cancelExport();
  void closeExportSheet();

  // The chosen path with the format's extension: a movie saved as "Demo.srt" becomes "Demo.srt.mp4", so that
  // its subtitle files never land on it.
  static std::filesystem::path movieDestination(const std::filesystem::path& chosen,
                                                const VideoExportSettings& settings);
  // SRT then WebVTT beside the movie; stops at the first failure, keeping what was written.
  static std::expected<std::vector<std::filesystem::path>, PlatformError> writeCaptionFiles(
      const RecordingCaptions& captions, const VideoTimeMap& timeMap, const std::filesystem::path& movie);
  // Whether the recorded file itself serves as the copy: nothing in the edit or the settings would change it.
  static bool servesRecordingItself(const VideoEdit& edit, const VideoExportSettings& settings,
                                    const VideoFileInfo& info, double recordedFrameRate);
  // Size · length · pixels · codec of a finished export.
  static QString exportedDetail(const std::filesystem::path& file, const VideoEdit& edit,
                                const VideoExportSettings& settings, const VideoFileInfo& info);
  // Files a rendered copy in the history as a recording of its own.
  static void addSavedRecording(const std::filesystem::path& file, const VideoEdit& edit,
                                const VideoExportSettings& settings, const VideoFileInfo& info, const QString& title);

  // Filled by the application with link sharing's menu; empty, Share says it is not available.
  static SharePresenter& sharePresenter();
  // "Show in Folder"; tests replace it.
  static std::function<void(const std::filesystem::path&)>& revealFile();

  // After each run's completion, also once the editor has closed.
  std::function<void()> onRunEnded;

 private:
  struct Run;
  struct Rendered;
  static void finish(QPointer<VideoEditorExports> self, const std::shared_ptr<Run>& run, VideoExport::Result result);
  void presentExportSheet(QPointer<VideoExportSheet> sheet, int attemptsLeft);
  void showExported(VideoExportSheet* sheet, const Run& run, const std::filesystem::path& file);
  std::filesystem::path quickDestination() const;
  // The last finished movie when it was made of what the editor holds now and is still as it was written.
  std::optional<std::filesystem::path> reusableRender() const;

  VideoExportHost& host_;
  std::shared_ptr<VideoExportTask> task_;
  QPointer<VideoExportSheet> sheet_;
  std::shared_ptr<const Rendered> lastRender_;
};

}  // namespace pictavo
