// The inspector's overlay comparison: the card, the menu of overlay sources and loading the chosen picture.
#include "pins/inspector/pixel_inspector_window.h"

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/history_files.h"
#include "capture/store/pasted_image.h"
#include "capture/store/thumbnail_loader.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "pins/inspector/mode_switcher.h"
#include "pins/inspector/pixel_inspector_canvas.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSlider>

#include <cmath>

namespace pictavo {
namespace {

QString compareText(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

// A history item's icon in the menu: 36 points at twice the pixels.
constexpr int overlayIconPixels = 72;

using LoadedOverlay = std::optional<QImage>;

LoadedOverlay decodeOverlayFile(const std::filesystem::path& file) {
  // The same caps as any pasted or opened picture.
  auto sized = PastedImage::image(file);
  if (!sized || sized->bitmap.isNull()) return std::nullopt;
  return sized->bitmap;
}

bool clipboardHoldsPicture() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return false;
  if (data->hasImage()) return true;
  for (const QString& format : data->formats()) {
    if (format.startsWith(QStringLiteral("image/"))) return true;
  }
  return PastedImage::fileURLs(data).has_value();
}

}  // namespace

void PixelInspectorWindow::reloadCompareBox() {
  for (QWidget* view : QList<QWidget*>(compareBox_->arrangedViews())) {
    compareBox_->removeArrangedView(view);
    if (view == offsetLabel_) {
      view->hide();
      continue;
    }
    view->deleteLater();
  }
  compareBox_->addArrangedView(makeLabel(compareText("Overlay Compare"), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::bold));
  if (!canvas_->hasOverlay()) {
    Label* note = makeLabel(
        compareText("Lay another screenshot over this one, half transparent, to find differences between a design and the build."),
        12, Theme::textSecondary(), 4);
    note->setPreferredMaxLayoutWidth(252);
    compareBox_->addArrangedView(note);
    auto* choose = new OBButton(compareText("Choose from History…"), OBButton::Style::secondary, OBButton::Size::small);
    setIdentifier(choose, QStringLiteral("inspector.compare.choose"));
    connect(choose, &QAbstractButton::clicked, this, [this, choose] { showOverlayMenu(choose); });
    compareBox_->addArrangedView(choose);
    return;
  }
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(5, 100);
  slider->setValue(int(std::lround(canvas_->overlayOpacity() * 100)));
  slider->setFixedWidth(172);
  setIdentifier(slider, QStringLiteral("inspector.compare.opacity"));
  slider->setAccessibleName(compareText("Overlay opacity"));
  connect(slider, &QSlider::valueChanged, this, [this](int value) { overlayOpacityChanged(value / 100.0); });
  compareBox_->addArrangedView(hStack({makeLabel(compareText("Opacity"), 12), slider}, 8));
  auto* difference = new ThemedCheckBox(compareText("Show differences"));
  difference->setChecked(canvas_->overlayDifference());
  setIdentifier(difference, QStringLiteral("inspector.compare.difference"));
  connect(difference, &QCheckBox::toggled, this, [this](bool on) { overlayDifferenceChanged(on); });
  compareBox_->addArrangedView(difference);
  auto* match = new ThemedCheckBox(compareText("Scale to the same width"));
  match->setChecked(canvas_->overlayMatchesWidth());
  setIdentifier(match, QStringLiteral("inspector.compare.matchWidth"));
  connect(match, &QCheckBox::toggled, this, [this](bool on) { overlayMatchChanged(on); });
  compareBox_->addArrangedView(match);
  if (!offsetLabel_) offsetLabel_ = makeLabel(QString(), 12, Theme::textSecondary());
  offsetLabel_->setFont(Theme::monoFont(12));
  offsetLabel_->show();
  compareBox_->addArrangedView(offsetLabel_);
  Label* note = makeLabel(compareText("Drag the image or use the arrow keys to align."), 12, Theme::textSecondary(), 2);
  note->setPreferredMaxLayoutWidth(252);
  compareBox_->addArrangedView(note);
  auto* remove = new OBButton(compareText("Remove Overlay"), OBButton::Style::secondary, OBButton::Size::small);
  setIdentifier(remove, QStringLiteral("inspector.compare.remove"));
  connect(remove, &QAbstractButton::clicked, this, [this] { removeOverlay(); });
  auto* change = new OBButton(compareText("Change…"), OBButton::Style::link, OBButton::Size::small);
  connect(change, &QAbstractButton::clicked, this, [this, change] { showOverlayMenu(change); });
  compareBox_->addArrangedView(hStack({remove, change}, 8));
  updateOffsetLabel();
}

void PixelInspectorWindow::updateOffsetLabel() {
  if (!offsetLabel_) offsetLabel_ = makeLabel(QString(), 12, Theme::textSecondary());
  const QPointF offset = canvas_->overlayOffset();
  offsetLabel_->setText(compareText("Offset X %1 · Y %2").arg(int(offset.x())).arg(int(offset.y())));
}

std::shared_ptr<CaptureIndex> PixelInspectorWindow::historyIndex() {
  if (!historyIndex_) historyIndex_ = CaptureIndex::index(store_);
  return historyIndex_;
}

QMenu* PixelInspectorWindow::makeOverlayMenu() {
  auto* menu = new QMenu(compareText("Overlay Compare"), window_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  setIdentifier(menu, QStringLiteral("inspector.compare.menu"));
  const std::shared_ptr<CaptureIndex> index = historyIndex();
  const CaptureIndex::SnapshotPtr listed = index->snapshot();
  const CaptureIndex::Entries& entries = listed->entries;
  if (index->isLoading()) menu->addAction(compareText("Loading…"))->setEnabled(false);
  int added = 0;
  for (const CaptureEntry& entry : entries) {
    if (entry.isRecording()) continue;
    if (added == 12) break;
    ++added;
    QAction* item = menu->addAction(Format::actionLabel(entry.title) + QStringLiteral("  ") + Format::pixelSize(entry.pixelWidth, entry.pixelHeight));
    item->setData(entry.id);
    // The menu opens with its titles; each icon comes when its thumbnail is decoded, off the interface thread.
    ThumbnailLoader::shared().load(store_.thumbnailURL(entry.id), entry.updatedAt, overlayIconPixels,
                                   [item = QPointer<QAction>(item)](std::optional<QImage> thumbnail) {
                                     if (item && thumbnail && !thumbnail->isNull())
                                       item->setIcon(QPixmap::fromImage(*thumbnail));
                                   });
    const QVariant id = entry.id;
    connect(item, &QAction::triggered, this, [this, id] { overlayFromHistory(id); });
  }
  if (added > 0) menu->addSeparator();
  connect(menu->addAction(compareText("Choose File…")), &QAction::triggered, this, [this] { overlayFromFile(); });
  QAction* paste = menu->addAction(compareText("Paste from Clipboard"));
  paste->setEnabled(clipboardHoldsPicture());
  connect(paste, &QAction::triggered, this, [this] { overlayFromClipboard(); });
  return menu;
}

void PixelInspectorWindow::showOverlayMenu(QWidget* from) {
  if (overlayMenu_) overlayMenu_->close();
  overlayMenu_ = makeOverlayMenu();
  overlayMenu_->popup(from ? from->mapToGlobal(QPoint(0, from->height() + 4)) : window_->mapToGlobal(QPoint()));
}

void PixelInspectorWindow::applyOverlay(const QImage& overlay) {
  canvas_->setOverlay(overlay);
  canvas_->setOverlayOffset(QPointF());
  reloadCompareBox();
  if (!overlay.isNull()) {
    canvas_->setMode(InspectorMode::compare);
    modeSwitcher_->setMode(InspectorMode::compare);
    updateHint();
  }
  canvas_->setFocus();
}

void PixelInspectorWindow::overlayFromHistory(const QVariant& value) {
  if (!value.canConvert<QUuid>()) return;
  const QUuid id = value.toUuid();
  if (id.isNull()) return;
  const std::optional<CaptureEntry> entry = store_.entry(id);
  if (entry && entry->isRecording()) return;
  const double pixels = entry ? double(entry->pixelWidth) * double(entry->pixelHeight) : 0;
  const QPointer self(this);
  CaptureWork::perform<LoadedOverlay>(
      compareText("Preparing screenshot…"), pixels, false,
      [file = store_.imageURL(id)]() -> LoadedOverlay {
        QImage image = HistoryFiles::readImage(file);
        if (image.isNull()) return std::nullopt;
        return image;
      },
      [self](LoadedOverlay image) {
        if (self && image) self->applyOverlay(*image);
      });
}

void PixelInspectorWindow::overlayFromFile() {
  if (!window_) return;
  auto* dialog = new QFileDialog(window_, compareText("Choose File…"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setMimeTypeFilters({QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp"),
                              QStringLiteral("image/heic"), QStringLiteral("image/gif"), QStringLiteral("image/bmp"),
                              QStringLiteral("image/tiff"), QStringLiteral("application/pdf")});
  dialog->setWindowModality(Qt::WindowModal);
  const QPointer self(this);
  connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
    if (!self || path.isEmpty()) return;
    const QSize size = QImageReader(path).size();
    CaptureWork::perform<LoadedOverlay>(
        compareText("Preparing screenshot…"), size.isValid() ? double(size.width()) * size.height() : 0, false,
        [file = std::filesystem::path(path.toStdString())] { return decodeOverlayFile(file); },
        [self](LoadedOverlay image) {
          if (self && image) self->applyOverlay(*image);
        });
  });
  dialog->open();
}

void PixelInspectorWindow::overlayFromClipboard() {
  if (auto pasted = PastedImage::read(QGuiApplication::clipboard()); pasted && !pasted->bitmap.isNull())
    applyOverlay(pasted->bitmap);
}

void PixelInspectorWindow::overlayOpacityChanged(double value) { canvas_->setOverlayOpacity(value); }

void PixelInspectorWindow::overlayDifferenceChanged(bool on) { canvas_->setOverlayDifference(on); }

void PixelInspectorWindow::overlayMatchChanged(bool on) { canvas_->setOverlayMatchesWidth(on); }

void PixelInspectorWindow::removeOverlay() { applyOverlay(QImage()); }

}  // namespace pictavo
