#pragma once

#include "guides/tutorial_style.h"

#include <QWidget>

namespace pictavo {

// A miniature page of an export with the chosen options: headings, pictures with their marker and number,
// note lines and the footer, upright or on its side.
class TutorialPagePreview : public QWidget {
 public:
  explicit TutorialPagePreview(QWidget* parent = nullptr);

  // Each setter redraws.
  void setOptions(const TutorialExportOptions& options);
  void setMarkerColor(const QColor& color);
  void setPortrait(bool portrait);
  bool portrait() const { return portrait_; }
  const TutorialExportOptions& options() const { return options_; }
  int blocksPerPage() const { return options_.onePerPage ? 1 : portrait_ ? 2 : 1; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TutorialExportOptions options_;
  QColor markerColor_;
  bool portrait_ = true;
};

}  // namespace pictavo
