#pragma once

// Shared by the page tests: a settings window over the shared settings and a history of the test's own,
// showing one page at a time, and ways to find what the page shows.

#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/paths/app_paths.h"
#include "settings/fake_hot_keys.h"
#include "settings/settings_window_controller.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {

class SettingsPageTest : public ::testing::Test {
 protected:
  // The history's size is read on Qt's shared pool from the store: that read ends before the store goes.
  ~SettingsPageTest() override {
    controller.reset();
    QThreadPool::globalInstance()->waitForDone();
  }

  // The page of `section`, built afresh.
  QWidget* show(SettingsSection section) {
    if (!controller) controller = std::make_unique<SettingsWindowController>(AppSettings::shared(), hotKeys, store);
    controller->show(section);
    controller->showCurrentPage(false);
    return controller->page();
  }
  template <typename T>
  T* find(const char* identifier) {
    return firstSubview<T>(controller->page(), QString::fromLatin1(identifier));
  }
  // The label of the page that reads `text`, if any.
  Label* label(const QString& text) {
    for (Label* label : controller->page()->findChildren<Label*>())
      if (label->text() == text) return label;
    return nullptr;
  }
  bool shows(const QString& text) {
    Label* found = label(text);
    return found && found->isVisibleTo(controller->page());
  }

  FakeHotKeys hotKeys;
  CaptureStore store{AppPaths::configFolder() / "history"};
  std::unique_ptr<SettingsWindowController> controller;
};

}  // namespace pictavo
