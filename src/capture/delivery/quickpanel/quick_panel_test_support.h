#pragma once

// A private history with captures in it, for the quick panel tests.

#include "capture/delivery/delivery_test_support.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/store_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace pictavo::testsupport {

struct QuickHistory : DeliveryFixture {
  // A stored screenshot titled `title`.
  CaptureDocument screenshot(const QString& title, QSize pixels = QSize(40, 30)) {
    CaptureDocument made = documentWith(pixels, QSizeF(pixels));
    made.title = title;
    EXPECT_TRUE(writeNow(store, made));
    return made;
  }
  std::vector<QUuid> screenshots(int count) {
    std::vector<QUuid> ids;
    for (int i = 0; i < count; ++i) ids.push_back(screenshot(QStringLiteral("Shot %1").arg(i + 1)).id);
    return ids;
  }
  // A stored recording; its movie is a stand-in file, enough for the history to keep it.
  CaptureEntry recording(const QString& title, bool microphone = false) {
    const auto file = AppPaths::home() / (title.toStdString() + ".mp4");
    QFile movie(QString::fromStdString(file.string()));
    EXPECT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.write("not really a movie");
    movie.close();
    RecordingLibrary::Recording made;
    made.fileURL = file;
    made.duration = 12.5;
    made.pixelSize = QSizeF(1280, 720);
    made.hasMicrophone = microphone;
    auto entry = store.addRecording(made, title, std::nullopt);
    EXPECT_TRUE(entry);
    return entry ? *entry : CaptureEntry{};
  }
};

}  // namespace pictavo::testsupport
