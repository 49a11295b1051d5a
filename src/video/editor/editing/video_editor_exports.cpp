#include "video/editor/editing/video_editor_exports.h"

#include "capture/delivery/capture_actions.h"
#include "capture/store/recording_actions.h"
#include "capture/store/store_files.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/files/file_naming.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/timing/main_timers.h"
#include "media/export/quick_export.h"
#include "media/export/video_edit_export.h"
#include "media/export/view/video_export_sheet.h"
#include "media/scene/video_time_map.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"
#include "recording/session/recording_settings.h"
#include "video/timeline/video_editor_format.h"

#include <QApplication>
#include <QDateTime>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QThreadPool>

#include <cmath>

namespace pictavo {

namespace {

using namespace std::chrono_literals;

// Copy, Share and Save show their sheet only when the render is still going after this long.
constexpr auto lateSheetDelay = 300ms;
// A sheet waits for the save dialog (or another modal window) to go, checking this often, for a few seconds.
constexpr auto sheetRetryInterval = 50ms;
constexpr int sheetRetryLimit = 100;

QString exportFileName(const QString& title) {
  return FileNaming::render(QStringLiteral("{title}"), QDateTime::currentDateTime(), QString(), title, QSizeF(),
                            std::nullopt);
}

void toastCopied(const std::filesystem::path& file) {
  Toast::show(L10n::localized(QStringLiteral("Copied")), QString::fromStdString(file.filename().string()));
}

// A caption format by the extension the user settled on, whatever the dialog's filter said.
CaptionFormat subtitleFormat(const std::filesystem::path& file) {
  return QString::fromStdString(file.extension().string()).toLower() == QLatin1String(".vtt") ? CaptionFormat::webVTT
                                                                                              : CaptionFormat::srt;
}

std::expected<void, PlatformError> writeText(const std::filesystem::path& file, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (auto written = FileOps::writeAtomically(file, std::string_view(bytes.constData(), bytes.size()), FileOps::userFileMode()); !written) {
    return std::unexpected(PlatformError::writing(written.error(), file));
  }
  return {};
}

// A window-modal save dialog in the recordings folder, made first when missing (a failure is left to the dialog).
QFileDialog* savePanel(QWidget* window, const char* identifier) {
  const auto folder = AppSettings::shared().recordingFolder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  auto* dialog = new QFileDialog(window);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QString::fromLatin1(identifier));
  dialog->setDirectory(QString::fromStdString(folder.string()));
  return dialog;
}

}  // namespace

// A finished movie and everything it was rendered from, so a later Copy or Share can hand it out again.
struct VideoEditorExports::Rendered {
  std::filesystem::path source;
  VideoEdit edit;
  VideoExportSettings settings;
  std::optional<RecordingCaptions> captions;
  std::shared_ptr<const RecordingEvents> events;
  std::filesystem::path file;
  std::optional<StoreFiles::Identity> written;

  bool isMadeOf(const Rendered& other) const {
    return source == other.source && edit == other.edit && settings == other.settings && captions == other.captions &&
           events == other.events;
  }
};

// What one run keeps until its completion has run; it needs no editor.
struct VideoEditorExports::Run {
  std::filesystem::path destination;
  QPointer<VideoExportSheet> sheet;
  VideoExportSettings settings;
  VideoEdit edit;
  std::optional<VideoFileInfo> info;
  std::optional<VideoTimeMap> timeMap;
  std::optional<RecordingCaptions> captions;  // to write beside the movie
  bool presentsSheetAtOnce = false;
  Success onSuccess;
  Failure onFailure;
  Rendered made;
};

VideoEditorExports::VideoEditorExports(VideoExportHost& host, QObject* parent) : QObject(parent), host_(host) {}

VideoEditorExports::~VideoEditorExports() {
  // The run goes on without the editor; only its sheet goes with the window.
  closeExportSheet();
}

VideoEditorExports::SharePresenter& VideoEditorExports::sharePresenter() {
  static SharePresenter presenter;
  return presenter;
}

std::function<void(const std::filesystem::path&)>& VideoEditorExports::revealFile() {
  static std::function<void(const std::filesystem::path&)> reveal = [](const std::filesystem::path& file) {
    CaptureActions::revealFile(file);
  };
  return reveal;
}

std::filesystem::path VideoEditorExports::movieDestination(const std::filesystem::path& chosen,
                                                           const VideoExportSettings& settings) {
  const QString extension = settings.fileExtension();
  if (QString::fromStdString(chosen.extension().string()).toLower() == QLatin1Char('.') + extension) return chosen;
  std::filesystem::path fixed = chosen;
  fixed += "." + extension.toStdString();
  return fixed;
}

std::expected<std::vector<std::filesystem::path>, PlatformError> VideoEditorExports::writeCaptionFiles(
    const RecordingCaptions& captions, const VideoTimeMap& timeMap, const std::filesystem::path& movie) {
  std::vector<std::filesystem::path> written;
  for (const CaptionFormat format : {CaptionFormat::srt, CaptionFormat::webVTT}) {
    const auto file = RecordingCaptions::subtitleURL(movie, format);
    // Never over the movie just written, whatever its name.
    if (file == movie) continue;
    if (auto result = writeText(file, captions.subtitleText(format, &timeMap)); !result) {
      return std::unexpected(result.error());
    }
    written.push_back(file);
  }
  return written;
}

bool VideoEditorExports::servesRecordingItself(const VideoEdit& edit, const VideoExportSettings& settings,
                                               const VideoFileInfo& info, double recordedFrameRate) {
  return VideoEditExport::isUnchanged(edit) && settings.format == RecordingFormat::video &&
         settings.resolution == VideoResolution::original &&
         settings.framesPerSecond == std::lround(recordedFrameRate) && settings.quality == VideoQuality::standard &&
         (!info.isHDR || settings.keepsHDR);
}

QString VideoEditorExports::exportedDetail(const std::filesystem::path& file, const VideoEdit& edit,
                                           const VideoExportSettings& settings, const VideoFileInfo& info) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  const bool isGIF = settings.format == RecordingFormat::gif;
  double duration = VideoEditExport::outputDuration(edit, info.duration);
  if (isGIF) duration = std::min(duration, RecordingOptions::gifMaximumDuration);
  const QString kind = isGIF                                 ? QStringLiteral("GIF")
                       : settings.codec == VideoCodec::hevc ? QStringLiteral("HEVC")
                                                             : QStringLiteral("H.264");
  return QStringList{Format::bytes(error ? 0 : static_cast<std::int64_t>(size)), VideoEditorFormat::time(duration, 1),
                     Format::pixelSize(settings.outputSize(edit.look, edit.croppedSize(info.pixelSize))), kind}
      .join(QStringLiteral(" · "));
}

void VideoEditorExports::beginExport() {
  QWidget* window = host_.window();
  if (!window || isExporting()) return;
  const auto settings = host_.exportSettings();
  auto* dialog = savePanel(window, "video.export.savePanel");
  dialog->setNameFilter(settings.format == RecordingFormat::gif ? QStringLiteral("GIF (*.gif)")
                                                                : QStringLiteral("MPEG-4 Movie (*.mp4)"));
  dialog->setDefaultSuffix(settings.fileExtension());
  dialog->selectFile(exportFileName(host_.title()) + QLatin1Char('.') + settings.fileExtension());
  QPointer<VideoEditorExports> self(this);
  connect(dialog, &QFileDialog::fileSelected, this, [self, settings](const QString& chosen) {
    if (!self || chosen.isEmpty()) return;
    // On the next turn, once the dialog is on its way out.
    QMetaObject::invokeMethod(
        self,
        [self, settings, chosen] {
          if (!self) return;
          self->runExport(movieDestination(chosen.toStdString(), settings),
                          L10n::localized(QStringLiteral("Exporting…")), true, true, [](const auto&) {});
        },
        Qt::QueuedConnection);
  });
  dialog->open();
}

void VideoEditorExports::runExport(const std::filesystem::path& destination, const QString& heading,
                                   bool presentsSheetAtOnce, bool writesCaptionFiles, Success onSuccess,
                                   Failure onFailure) {
  if (isExporting()) {
    // Refused out loud: a share asked for while a copy renders must not fail without a word.
    if (onFailure) onFailure(VideoExportError::busy());
    return;
  }
  closeExportSheet();
  auto* sheet = new VideoExportSheet(heading, QString::fromStdString(destination.filename().string()), host_.window());
  sheet->setWindowFlags(Qt::Dialog);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setObjectName(QStringLiteral("video.exportSheet"));
  QPointer<VideoEditorExports> self(this);
  sheet->onCancel = [self] {
    if (self) self->cancelExport();
  };
  sheet_ = sheet;

  auto run = std::make_shared<Run>();
  run->destination = destination;
  run->sheet = sheet;
  run->settings = host_.exportSettings();
  run->edit = host_.edit();
  run->info = host_.info();
  if (run->info) run->timeMap.emplace(run->edit, run->info->duration);
  run->made = {host_.videoURL(), run->edit, run->settings, host_.captions(), host_.sharedEvents(), {}, {}};
  run->presentsSheetAtOnce = presentsSheetAtOnce;
  run->onSuccess = std::move(onSuccess);
  run->onFailure = std::move(onFailure);
  if (writesCaptionFiles && run->settings.format == RecordingFormat::video && run->edit.captions &&
      run->edit.captions->writesFiles) {
    if (auto captions = host_.captions(); captions && !captions->lines.empty()) run->captions = std::move(captions);
  }

  QPointer<VideoExportSheet> progressSheet(sheet);
  task_ = VideoExport::export_(
      host_.videoURL(), run->edit, host_.sharedEvents(), run->settings, destination,
      [progressSheet](double fraction) {
        if (progressSheet) progressSheet->updateTimeLeft(fraction);
      },
      [self, run](VideoExport::Result result) { finish(self, run, std::move(result)); });

  if (presentsSheetAtOnce) {
    presentExportSheet(sheet, sheetRetryLimit);
  } else {
    MainTimers::shared().schedule(std::chrono::duration_cast<std::chrono::milliseconds>(lateSheetDelay),
                                  [self, progressSheet] {
                                    if (self && progressSheet) self->presentExportSheet(progressSheet, sheetRetryLimit);
                                  });
  }
  host_.exportStateChanged();
}

void VideoEditorExports::presentExportSheet(QPointer<VideoExportSheet> sheet, int attemptsLeft) {
  QWidget* window = host_.window();
  if (!sheet || sheet != sheet_ || !window || sheet->isVisible()) return;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != sheet && attemptsLeft > 0) {
    QPointer<VideoEditorExports> self(this);
    MainTimers::shared().schedule(std::chrono::duration_cast<std::chrono::milliseconds>(sheetRetryInterval),
                                  [self, sheet, attemptsLeft] {
                                    if (self && sheet) self->presentExportSheet(sheet, attemptsLeft - 1);
                                  });
    return;
  }
  sheet->adjustSize();
  const QRect frame = window->frameGeometry();
  sheet->move(frame.center().x() - sheet->width() / 2, frame.top() + 40);
  sheet->show();
  sheet->raise();
  sheet->activateWindow();
}

void VideoEditorExports::closeExportSheet() {
  if (!sheet_) return;
  QPointer<VideoExportSheet> sheet = sheet_;
  sheet_ = nullptr;
  sheet->hide();
  sheet->deleteLater();
}

void VideoEditorExports::cancelExport() {
  if (task_) {
    // The sheet stays until the engine answers with the cancel.
    task_->cancel();
  } else {
    closeExportSheet();
  }
}

void VideoEditorExports::finish(QPointer<VideoEditorExports> self, const std::shared_ptr<Run>& run,
                                VideoExport::Result result) {
  if (result && run->captions && run->timeMap) {
    if (auto written = writeCaptionFiles(*run->captions, *run->timeMap, *result); !written) {
      CaptureUI::present(written.error());
    }
  }
  if (result && self) {
    auto made = std::make_shared<Rendered>(run->made);
    made->file = *result;
    made->written = StoreFiles::identity(*result);
    self->lastRender_ = std::move(made);
  }
  if (!self) {
    if (!result && run->onFailure) run->onFailure(result.error());
    if (result && run->onSuccess) run->onSuccess(*result);
    return;
  }
  self->task_.reset();
  self->host_.exportStateChanged();
  if (!result) {
    self->closeExportSheet();
    // A cancel is never presented; the error presentation drops it.
    CaptureUI::present(toPlatformError(result.error()));
    if (run->onFailure) run->onFailure(result.error());
  } else {
    if (run->presentsSheetAtOnce && self->host_.window() && run->sheet && run->sheet == self->sheet_) {
      self->showExported(run->sheet, *run, *result);
    } else {
      self->closeExportSheet();
    }
    if (run->onSuccess) run->onSuccess(*result);
  }
  if (self && self->onRunEnded) self->onRunEnded();
}

void VideoEditorExports::showExported(VideoExportSheet* sheet, const Run& run, const std::filesystem::path& file) {
  if (!run.info) {
    closeExportSheet();
    return;
  }
  sheet->finish(L10n::localized(QStringLiteral("Exported")), exportedDetail(file, run.edit, run.settings, *run.info));
  QPointer<VideoEditorExports> self(this);
  sheet->onReveal = [file] { revealFile()(file); };
  sheet->onCopy = [file] {
    const auto ticket = ClipboardRequest::begin();
    if (auto copied = ticket.perform([&] { return RecordingActions::copyFileURLToPasteboard(file); }); !copied) {
      CaptureUI::present(copied.error());
    } else {
      toastCopied(file);
    }
  };
  sheet->onDone = [self] {
    if (self) self->closeExportSheet();
  };
}

std::filesystem::path VideoEditorExports::quickDestination() const {
  return QuickExport::quickExportURL(exportFileName(host_.title()), host_.exportSettings().fileExtension());
}

std::optional<std::filesystem::path> VideoEditorExports::reusableRender() const {
  if (!lastRender_ || !lastRender_->written) return std::nullopt;
  const Rendered now{host_.videoURL(), host_.edit(), host_.exportSettings(), host_.captions(), host_.sharedEvents(), {}, {}};
  if (!lastRender_->isMadeOf(now) || StoreFiles::identity(lastRender_->file) != lastRender_->written) return std::nullopt;
  return lastRender_->file;
}

void VideoEditorExports::copyVideo() {
  const auto info = host_.info();
  if (isExporting() || !info) return;
  const auto ticket = ClipboardRequest::begin();
  if (servesRecordingItself(host_.edit(), host_.exportSettings(), *info, host_.recordedFrameRate())) {
    const auto movie = host_.videoURL();
    if (auto copied = ticket.perform([&] { return RecordingActions::copyFileURLToPasteboard(movie); }); !copied) {
      CaptureUI::present(copied.error());
    } else {
      toastCopied(movie);
    }
    return;
  }
  const auto putOnClipboard = [ticket](const std::filesystem::path& file) {
    if (auto copied = ticket.perform([&] { return RecordingActions::copyFileURLToPasteboard(file); }); !copied) {
      CaptureUI::present(copied.error());
    } else {
      toastCopied(file);
    }
  };
  // The movie just exported or copied with the same edit and settings: no second render.
  if (const auto rendered = reusableRender()) {
    if (rendered->parent_path().parent_path() == QuickExport::quickExportsFolder()) return putOnClipboard(*rendered);
    // An export is the user's own file, to move, change or delete: the clipboard gets a copy of its own, made off
    // the interface thread (a movie can be large).
    const std::filesystem::path destination = quickDestination();
    QThreadPool::globalInstance()->start([source = *rendered, destination, putOnClipboard] {
      auto made = FileOps::copyOverRegularFile(source, destination);
      MainQueue::async([made = std::move(made), destination, putOnClipboard] {
        if (!made) return CaptureUI::present(made.error());
        putOnClipboard(destination);
      });
    });
    return;
  }
  runExport(quickDestination(), L10n::localized(QStringLiteral("Preparing to Copy…")), false, false,
            [ticket](const std::filesystem::path& file) {
              if (auto copied = ticket.perform([&] { return RecordingActions::copyFileURLToPasteboard(file); });
                  !copied) {
                std::error_code ignored;
                std::filesystem::remove(file, ignored);
                CaptureUI::present(copied.error());
                return;
              }
              toastCopied(file);
            });
}

void VideoEditorExports::share(QWidget* view) {
  if (isExporting() || !host_.info()) return;
  const auto& presenter = sharePresenter();
  if (!presenter) {
    Toast::show(L10n::localized(QStringLiteral("Not available yet")), L10n::localized(QStringLiteral("Sharing")));
    return;
  }
  QPointer<VideoEditorExports> self(this);
  presenter(
      host_.title(), host_.entryID(),
      [self](std::function<void(FileResult)> completion) {
        if (!self) {
          completion(std::unexpected(toPlatformError(VideoExportError::cancelled())));
          return;
        }
        self->makeShareFile(std::move(completion));
      },
      view);
}

void VideoEditorExports::makeShareFile(std::function<void(FileResult)> completion) {
  if (!isExporting()) {
    if (const auto rendered = reusableRender()) return completion(*rendered);
  }
  auto shared = std::make_shared<std::function<void(FileResult)>>(std::move(completion));
  runExport(
      quickDestination(), L10n::localized(QStringLiteral("Preparing to Share…")), false, false,
      [shared](const std::filesystem::path& file) { (*shared)(file); },
      [shared](const VideoExportError& error) { (*shared)(std::unexpected(toPlatformError(error))); });
}

void VideoEditorExports::saveAsNewRecording() {
  const auto info = host_.info();
  if (!info || isExporting()) return;
  const VideoEdit edit = host_.edit();
  const VideoExportSettings settings = host_.exportSettings();
  const QString title = host_.title();
  runExport(quickDestination(), L10n::localized(QStringLiteral("Saving as a New Recording…")), false, false,
            [edit, settings, info = *info, title](const std::filesystem::path& file) {
              addSavedRecording(file, edit, settings, info, title);
            });
}

void VideoEditorExports::addSavedRecording(const std::filesystem::path& file, const VideoEdit& edit,
                                           const VideoExportSettings& settings, const VideoFileInfo& info,
                                           const QString& title) {
  const bool isGIF = settings.format == RecordingFormat::gif;
  RecordingResult result;
  result.fileURL = file;
  result.duration = VideoEditExport::outputDuration(edit, info.duration);
  if (isGIF) result.duration = std::min(result.duration, RecordingOptions::gifMaximumDuration);
  result.pixelSize = settings.outputSize(edit.look, edit.croppedSize(info.pixelSize));
  result.hasMicrophone = !isGIF && info.hasMicrophone() && !edit.mutesMicrophone;
  result.hasSystemAudio = !isGIF && info.hasSystemAudio() && !edit.mutesSystemAudio;
  result.stopReason = RecordingStopReason::of(RecordingStopReason::Kind::user);
  if (auto added = RecordingLibraryCalls::addRecording(RecordingServices::library(), result, title, std::nullopt);
      !added) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    CaptureUI::present(added.error());
    return;
  }
  Toast::show(L10n::localized(QStringLiteral("Saved as a new recording")), std::nullopt, QStringLiteral("film"));
}

void VideoEditorExports::exportCaptions() {
  QWidget* window = host_.window();
  const auto lines = host_.captions();
  if (!window || !lines || lines->lines.empty()) return;
  const QString baseName = exportFileName(host_.title());
  // The list shows each format's own title; the pattern after it, hidden, filters the folder's files.
  const QString srtFilter = QStringLiteral("SubRip (.srt) (*.srt)");
  const QString vttFilter = QStringLiteral("WebVTT (.vtt) (*.vtt)");
  auto* dialog = savePanel(window, "video.export.captionsPanel");
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setNameFilters({srtFilter, vttFilter});
  dialog->setLabelText(QFileDialog::FileType, L10n::localized(QStringLiteral("Format:")));
  if (auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    formats->setAccessibleName(L10n::localized(QStringLiteral("Format")));
  // A name typed without an extension takes the chosen format's.
  dialog->setDefaultSuffix(QStringLiteral("srt"));
  dialog->selectFile(baseName + QStringLiteral(".srt"));
  connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, baseName, vttFilter](const QString& filter) {
    const QString extension = filter == vttFilter ? QStringLiteral("vtt") : QStringLiteral("srt");
    dialog->setDefaultSuffix(extension);
    dialog->selectFile(baseName + u'.' + extension);
  });
  QPointer<VideoEditorExports> self(this);
  connect(dialog, &QFileDialog::fileSelected, this, [self, panel = QPointer(dialog)](const QString& chosen) {
    if (!self || chosen.isEmpty()) return;
    // The dialog skips its suffix when the working folder holds a folder of the typed name; the name alone counts.
    QString named = chosen;
    if (panel && !QFileInfo(named).fileName().contains(u'.')) named += u'.' + panel->defaultSuffix();
    const std::filesystem::path file = named.toStdString();
    const auto captions = self->host_.captions();
    const auto info = self->host_.info();
    const VideoTimeMap timeMap = info ? VideoTimeMap(self->host_.edit(), info->duration) : VideoTimeMap();
    // Lines gone while the panel was open leave the file empty, in either format.
    const QString text = captions && !captions->lines.empty()
                             ? captions->subtitleText(subtitleFormat(file), &timeMap)
                             : QString();
    if (auto written = writeText(file, text); !written) {
      CaptureUI::present(written.error());
      return;
    }
    Toast::show(L10n::localized(QStringLiteral("Captions exported")), QString::fromStdString(file.filename().string()));
  });
  dialog->open();
}

}  // namespace pictavo
