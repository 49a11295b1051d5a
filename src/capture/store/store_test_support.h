#pragma once

// A private history folder and a notification recorder for the store tests.

#include "capture/store/capture_store.h"
#include "platform/testing/event_loop.h"
#include "capture/store/document_test_support.h"
#include "platform/notifications/notification_center.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <filesystem>
#include <vector>

namespace pictavo::testsupport {

inline std::filesystem::path historyFolder() {
  return std::filesystem::path(QDir::tempPath().toStdString()) / "Orbeni" / "Captures";
}

// Tests that run in one process share the history folder: a fixture that counts what it holds starts with it
// empty, and empties it again.
inline void removeHistoryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(historyFolder(), ignored);
}

struct ChangeRecorder {
  std::vector<QList<QUuid>> posts;
  NotificationCenter::Observation observation = NotificationCenter::defaultCenter().addObserver(
      CaptureStore::changedNotification,
      [this](const Notification& n) { posts.push_back(n.userInfo.value(CaptureStore::changedIDsKey).value<QList<QUuid>>()); });
};

// Renders and writes a document under a fresh ticket, as the delivery code does.
inline std::expected<CaptureStore::Saved, StoreError> writeNow(CaptureStore& store, const CaptureDocument& document) {
  return store.performSave(document, store.nextTicket());
}

}  // namespace pictavo::testsupport
