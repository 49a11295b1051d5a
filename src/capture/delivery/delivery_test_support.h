#pragma once

// A private history, the shared settings and recorders of what delivery shows, for the delivery tests.

#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/document_test_support.h"
#include "capture/store/store_test_support.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/compressor_services.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pictavo::testsupport {

struct CopiedToasts final : CopiedToastPresenter {
  std::vector<QString> details;
  int show(const QString&, const std::optional<QString>& detail, const QString&, double) override {
    details.push_back(detail.value_or(QString()));
    return int(details.size());
  }
  bool update(int, const std::optional<QString>&, double) override { return true; }
};

// Everything a delivery can show or hand on, recorded.
struct DeliveryRecorder {
  std::vector<std::string> shown;  // "Saved <file>", "Copied", "error <sentence>", "panel", "editor", "unsaved", "pin"
  std::optional<QImage> panelPreview;
  CopiedToasts copied;

  DeliveryRecorder() {
    DeliveryHooks& hooks = DeliveryHooks::shared();
    hooks.showToast = [this](const QString& title, const std::optional<QString>& detail, const QString&, double) {
      shown.push_back(title.toStdString() + " " + detail.value_or(QString()).toStdString());
    };
    hooks.openEditor = [this](const CaptureDocument&) { shown.push_back("editor"); };
    hooks.pin = [this](const QImage&, QSizeF, const QUuid&, const QRectF&) { shown.push_back("pin"); };
    ImageCompressor::setToastPresenter(&copied);
    CaptureUI::Presenter presenter;
    presenter.showNotice = [this](const CaptureNotice& notice) {
      shown.push_back("error " + notice.message.toStdString());
    };
    CaptureUI::setPresenter(presenter);
  }
  ~DeliveryRecorder() { ImageCompressor::setToastPresenter(nullptr); }

  void recordPanel() {
    DeliveryHooks::shared().showQuickPanel = [this](const CaptureDocument&, bool copied, const std::optional<QImage>& preview) {
      shown.push_back(copied ? "panel copied" : "panel");
      panelPreview = preview;
    };
  }
  void recordUnsaved() {
    DeliveryHooks::shared().openUnsaved = [this](const CaptureDocument&) { shown.push_back("unsaved"); };
  }
  // The visible outcome: the recorded events, then "Copied" once per copied toast.
  std::vector<std::string> all() const {
    auto events = shown;
    for (std::size_t i = 0; i < copied.details.size(); ++i) events.push_back("Copied");
    return events;
  }
};

inline QByteArray clipboardPNG() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data ? data->data(QStringLiteral("image/png")) : QByteArray();
}

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code missing;
  for (const auto& item : std::filesystem::directory_iterator(folder, missing)) files.push_back(item.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The shared settings pointed at a private save folder, everything after capture off. Compression is off
// too: it rewrites saved files on a pool after the delivery has answered.
inline std::filesystem::path quietSettings(AppSettings& settings) {
  const auto folder = AppPaths::home() / "Saved";
  settings.setSaveFolder(folder);
  settings.setCopyAfterCapture(false);
  settings.setSaveAfterCapture(false);
  settings.setOpenEditorAfterCapture(false);
  settings.setShowQuickOverlay(false);
  CompressionSettings::setCompressImages(settings, false);
  return folder;
}

using testing::KeptEnvironment;
using testing::KeptSettings;
using testing::RemovedPaths;

// The delivery hooks and the notice presenter, put back when it ends: recorders fill them with themselves.
struct KeptHooks {
  DeliveryHooks hooks = DeliveryHooks::shared();
  ~KeptHooks() {
    DeliveryHooks::shared() = hooks;
    CaptureUI::setPresenter({});
  }
};

// A private history and save folder over the shared settings, and a small capture. Tests in one process share
// the home folder, the settings and the hooks: each leaves them as it found them.
struct DeliveryFixture : ::testing::Test {
  AppSettings& settings = AppSettings::shared();
  KeptSettings keptSettings{settings.defaults()};
  KeptHooks keptHooks;
  // A picture beside the history, for a history item that links out of it.
  std::filesystem::path outside = AppPaths::home() / "outside.png";
  RemovedPaths removed{{AppPaths::home() / "History", AppPaths::home() / "Saved", QuickDrag::directory(), outside}};
  std::filesystem::path saveFolder = quietSettings(settings);
  CaptureStore store{AppPaths::home() / "History", false};
  CaptureDocument document = documentWith(QSize(40, 30), QSizeF(40, 30));

  // Queued saves and copies finish here, heard by this test and not by the next one.
  void TearDown() override { processEventsUntil([] { return CaptureWork::pendingCount() == 0; }); }
};

}  // namespace pictavo::testsupport
