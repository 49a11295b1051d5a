#include "guides/editor/tutorial_export_sheet.h"

#include "guides/editor/tutorial_page_preview.h"
#include "guides/editor/tutorial_step_list.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/label/label.h"
#include "guides/tutorial_export.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QHBoxLayout>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo {
namespace {

struct Remembered {
  TutorialExportOptions::Format format = TutorialExportOptions::Format::pdf;
  TutorialExportOptions options;
};

Remembered& remembered() {
  static Remembered last;
  return last;
}

}  // namespace

TutorialExportSheet::TutorialExportSheet(const TutorialDocument& guide, QWidget* parent)
    : QWidget(parent), guide_(guide) {
  setObjectName(QStringLiteral("tutorial.export.sheet"));
  setFixedWidth(340);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  // A window of its own: its panel follows the appearance, edged to stand apart from the window below.
  auto* panel = new TutorialPaneView(Theme::windowBackground(), TutorialPaneView::left | TutorialPaneView::right |
                                                                    TutorialPaneView::top | TutorialPaneView::bottom);
  frame->addWidget(panel);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  column->addWidget(makeLabel(L10n::localized(QStringLiteral("Export Guide")), 14, Theme::textPrimary(), 1, false,
                              Theme::FontWeight::bold));
  formatControl_ = new SegmentedControl({QStringLiteral("HTML"), QStringLiteral("Markdown"), QStringLiteral("PDF")});
  formatControl_->setObjectName(QStringLiteral("tutorial.export.format"));
  formatControl_->setAccessibleName(L10n::localized(QStringLiteral("Format")));
  formatControl_->onChosen = [this] { changed(); };
  column->addWidget(formatControl_);
  auto* previewRow = new QHBoxLayout;
  previewRow->setSpacing(12);
  preview_ = new TutorialPagePreview;
  previewRow->addWidget(preview_, 0, Qt::AlignTop);
  auto* boxes = new QVBoxLayout;
  boxes->setSpacing(8);
  previewRow->addLayout(boxes, 1);
  column->addLayout(previewRow);
  const auto box = [this, boxes](QCheckBox*& into, const char* title, const char* key, bool on) {
    into = new ThemedCheckBox(L10n::localized(QString::fromUtf8(title)));
    into->setObjectName(QStringLiteral("tutorial.export.") + QLatin1String(key));
    into->setFont(Theme::font(12));
    into->setChecked(on);
    connect(into, &QCheckBox::toggled, this, [this] { changed(); });
    boxes->addWidget(into);
  };
  const Remembered last = remembered();
  box(numbers_, "Show step numbers", "numbers", last.options.showNumbers);
  box(markers_, "Show click markers", "markers", last.options.showMarkers);
  box(notes_, "Include notes", "notes", last.options.includeNotes);
  box(onePerPage_, "One step per page", "onePerPage", last.options.onePerPage);
  box(footer_, "Show Pictavo in the footer", "footer", last.options.footer);
  estimate_ = makeLabel(QString(), 12, Theme::textSecondary());
  estimate_->setObjectName(QStringLiteral("tutorial.export.estimate"));
  column->addWidget(estimate_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = new OBButton(L10n::localized(QStringLiteral("Cancel")), OBButton::Style::secondary);
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(cancel, &QAbstractButton::clicked, this, [this] {
    if (onCancel) onCancel();
  });
  exportButton_ = new OBButton(QString(), OBButton::Style::primary);
  exportButton_->setObjectName(QStringLiteral("tutorial.export.confirm"));
  exportButton_->setShortcut(QKeySequence(Qt::Key_Return));
  connect(exportButton_, &QAbstractButton::clicked, this, [this] {
    if (onExport) onExport(format(), currentOptions());
  });
  buttons->addWidget(cancel);
  buttons->addWidget(exportButton_);
  column->addLayout(buttons);
  formatControl_->setSelectedSegment(int(last.format));
  changed();
}

TutorialExportSheet::Format TutorialExportSheet::format() const {
  return Format(std::clamp(formatControl_->selectedSegment(), 0, int(Format::pdf)));
}

void TutorialExportSheet::setFormat(Format format) {
  formatControl_->setSelectedSegment(int(format));
  changed();
}

TutorialExportOptions TutorialExportSheet::currentOptions() const {
  TutorialExportOptions options;
  options.showNumbers = numbers_->isChecked();
  options.showMarkers = markers_->isChecked();
  options.includeNotes = notes_->isChecked();
  options.onePerPage = onePerPage_->isChecked();
  options.footer = footer_->isChecked();
  return options;
}

const TutorialExportSheet::Measured* TutorialExportSheet::measuredNow() const {
  const TutorialExportOptions options = currentOptions();
  const auto found = std::ranges::find_if(
      measured_, [&](const Measured& m) { return m.format == format() && m.options == options; });
  return found == measured_.end() ? nullptr : &*found;
}

void TutorialExportSheet::measure() {
  if (measuring_ || measuredNow()) return;
  measuring_ = true;
  std::weak_ptr<bool> alive = alive_;
  QThreadPool::globalInstance()->start([this, alive, guide = guide_, format = format(), options = currentOptions()] {
    const auto counted = TutorialExport::encodedBytes(guide, format, options);
    const std::optional<std::int64_t> bytes = counted ? std::optional(*counted) : std::nullopt;
    MainQueue::async([this, alive, format, options, bytes] {
      if (!alive.lock()) return;
      measuring_ = false;
      measured_.push_back({format, options, bytes});
      estimate_->setText(estimateText());
      measure();
    });
  });
}

QString TutorialExportSheet::estimateText() const {
  const TutorialExportOptions options = currentOptions();
  const Measured* measured = measuredNow();
  const QString size = pictavo::Format::bytes(measured && measured->bytes
                                                  ? *measured->bytes
                                                  : TutorialExport::estimatedBytes(guide_, format(), options));
  const qint64 steps = qint64(guide_.steps.size());
  switch (format()) {
    case Format::html: return L10n::localized(QStringLiteral("One file with %d images · about %@"), {steps, size});
    case Format::markdown: return L10n::localized(QStringLiteral("README and %d images · about %@"), {steps, size});
    case Format::pdf:
      return L10n::localized(QStringLiteral("%d pages · A4 · about %@"),
                             {qint64(TutorialExport::pdfPageCount(guide_, options)), size});
  }
  return {};
}

QString TutorialExportSheet::exportTitle() const {
  switch (format()) {
    case Format::html: return L10n::localized(QStringLiteral("Export HTML…"));
    case Format::markdown: return L10n::localized(QStringLiteral("Export Markdown…"));
    case Format::pdf: return L10n::localized(QStringLiteral("Export PDF…"));
  }
  return {};
}

void TutorialExportSheet::changed() {
  if (!footer_) return;  // still being built
  remembered() = {format(), currentOptions()};
  onePerPage_->setEnabled(format() == Format::pdf);
  estimate_->setText(estimateText());
  measure();
  exportButton_->setTitle(exportTitle());
  exportButton_->setEnabled(!guide_.steps.empty());
  preview_->setOptions(currentOptions());
  preview_->setMarkerColor(guide_.markerQColor());
  preview_->setPortrait(!(format() == Format::pdf && onePerPage_->isChecked()));
}

}  // namespace pictavo
