#pragma once

#include "guides/tutorial_document.h"
#include "guides/tutorial_style.h"

#include <QWidget>

#include <functional>

class QCheckBox;

namespace pictavo {

class Label;
class OBButton;
class SegmentedControl;
class TutorialPagePreview;

// The choice of an export: format and options, with what will be written and about how large. The last
// choice presets the next one for the rest of the run.
class TutorialExportSheet : public QWidget {
 public:
  using Format = TutorialExportOptions::Format;

  explicit TutorialExportSheet(const TutorialDocument& guide, QWidget* parent = nullptr);

  std::function<void(Format, const TutorialExportOptions&)> onExport;
  std::function<void()> onCancel;

  Format format() const;
  TutorialExportOptions currentOptions() const;
  QString estimateText() const;
  QString exportTitle() const;
  void setFormat(Format format);
  TutorialPagePreview* preview() const { return preview_; }

 private:
  void changed();

  TutorialDocument guide_;
  SegmentedControl* formatControl_ = nullptr;
  QCheckBox* numbers_ = nullptr;
  QCheckBox* markers_ = nullptr;
  QCheckBox* notes_ = nullptr;
  QCheckBox* onePerPage_ = nullptr;
  QCheckBox* footer_ = nullptr;
  TutorialPagePreview* preview_ = nullptr;
  Label* estimate_ = nullptr;
  OBButton* exportButton_ = nullptr;
};

}  // namespace pictavo
