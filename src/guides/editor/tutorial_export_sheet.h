#pragma once

#include "guides/tutorial_document.h"
#include "guides/tutorial_style.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
  // The size is what the export will write once that has been counted off the interface thread, a guess
  // from the stored pictures until then.
  QString estimateText() const;
  bool isMeasuring() const { return measuring_; }
  QString exportTitle() const;
  void setFormat(Format format);
  TutorialPagePreview* preview() const { return preview_; }

 private:
  struct Measured {
    Format format;
    TutorialExportOptions options;
    std::optional<std::int64_t> bytes;  // none: it couldn't be counted
  };

  void changed();
  const Measured* measuredNow() const;
  // Counts the current choice's export unless known; one count runs at a time, the newest choice next.
  void measure();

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
  std::vector<Measured> measured_;
  bool measuring_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
