#pragma once

// The phone window's capture settings: the device frame and its colour, the microphone and the format of
// recordings. Written without a change notice; the owner hears of changes through `changed`.

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;

namespace pictavo {

class AppSettings;

class PhoneSettingsPanel final : public QWidget {
 public:
  PhoneSettingsPanel(AppSettings& settings, QWidget* parent);

  std::function<void()> changed;
  // Reads the settings again (they may have changed elsewhere) and lists the microphones anew.
  void refresh();

 private:
  void listMicrophones();

  AppSettings& settings_;
  QCheckBox* frame_;
  QComboBox* color_;
  QComboBox* microphone_;
  QComboBox* format_;
};

}  // namespace pictavo
