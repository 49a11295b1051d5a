#include "library/library_inspector.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "library/library_page_actions.h"
#include "library/library_preview.h"
#include "library/library_recording_details.h"
#include "mainui/main_ui.h"

#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pictavo {
namespace {

QString inspectorText(const char* key) { return L10n::localized(QString::fromUtf8(key)); }

OBButton* inspectorButton(const char* title, OBButton::Style style, OBButton::Size size, const char* identifier) {
  auto* button = new OBButton(inspectorText(title), style, size);
  setIdentifier(button, QString::fromUtf8(identifier));
  return button;
}

}  // namespace

LibraryInspector::LibraryInspector(QWidget* parent) : QWidget(parent) {
  textBox_ = new CardView(Theme::windowBackground(), Theme::border(), 10);
  textLabel_ = makeLabel(QString(), 12, Theme::textPrimary(), 10, true);
  auto* boxLayout = new QVBoxLayout(textBox_);
  boxLayout->setContentsMargins(10, 8, 10, 8);
  boxLayout->addWidget(textLabel_);
  copyTextButton_ = inspectorButton("Copy All", OBButton::Style::link, OBButton::Size::small, "library.inspector.copyText");
  multipleTitle_ = makeLabel(QString(), 15, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
  multipleDelete_ = inspectorButton("", OBButton::Style::danger, OBButton::Size::regular,
                                    "library.inspector.deleteSelected");
  nothing_ = makeLabel(inspectorText("Select a capture to see its details."), 13, Theme::textTertiary(), 3);
  nothing_->setTextAlignment(Qt::AlignCenter);
  caption_ = makeLabel(inspectorText("Drag the preview to deliver a PNG"), 12, Theme::textTertiary());
  caption_->setTextAlignment(Qt::AlignCenter);
  setObjectName(QStringLiteral("library.inspector"));
  setAccessibleName(inspectorText("Capture Details"));

  buildSingle();
  buildMultiple();
  auto* stack = new QWidget;
  auto* faces = new QVBoxLayout(stack);
  faces->setContentsMargins(0, 0, 0, 0);
  faces->addWidget(single_);
  faces->addWidget(multiple_);
  faces->addWidget(nothing_);
  QScrollArea* scroll = MainUI::scrollView(stack, QMargins(20, 16, 20, 24));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(scroll);
  showNothing();
}

void LibraryInspector::buildSingle() {
  preview_ = new LibraryPreview;
  preview_->setFixedHeight(160);
  nameField_ = new ThemedLineEdit;
  nameField_->setFont(Theme::font(13));
  setIdentifier(nameField_, QStringLiteral("library.inspector.name"));
  nameField_->setAccessibleName(inspectorText("Name"));
  nameField_->installEventFilter(this);
  connect(nameField_, &QLineEdit::textEdited, this, [this] { beginEditing(); });
  connect(nameField_, &QLineEdit::editingFinished, this, [this] { commitRename(); });

  infoHolder_ = new QWidget;
  info_ = new QGridLayout(infoHolder_);
  info_->setContentsMargins(0, 0, 0, 0);
  info_->setVerticalSpacing(8);
  info_->setHorizontalSpacing(10);
  info_->setColumnMinimumWidth(0, 76);
  info_->setColumnStretch(1, 1);

  textHeader_ = new QWidget;
  auto* header = new QHBoxLayout(textHeader_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(8);
  header->addWidget(MainUI::sectionTitle(inspectorText("Recognized Text")));
  header->addStretch(1);
  header->addWidget(copyTextButton_);
  connect(copyTextButton_, &QAbstractButton::clicked, this, [this] {
    withCurrent([](const QUuid& id, LibraryPageActions& page) {
      // The listing's entry: a capture's whole text can run to megabytes, not read again here.
      const auto listed = page.listedEntries({id});
      const auto copied =
          listed.empty() ? CaptureActions::copyText(id, page.store()) : CaptureActions::copyText(listed.front());
      if (!copied) CaptureUI::present(copied.error());
      else if (*copied) Toast::show(inspectorText("Text copied"), std::nullopt, QStringLiteral("text.quote"));
    });
  });

  editButton_ = inspectorButton("Continue Editing", OBButton::Style::primary, OBButton::Size::regular,
                                "library.inspector.edit");
  connect(editButton_, &QAbstractButton::clicked, this, [this] {
    withCurrent([](const QUuid& id, LibraryPageActions& page) { CaptureActions::openEditor(id, page.store()); });
  });

  auto* actions = new QWidget;
  auto* grid = new QGridLayout(actions);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(8);
  copyButton_ = inspectorButton("Copy", OBButton::Style::secondary, OBButton::Size::small, "library.inspector.copy");
  pinButton_ = inspectorButton("Pin to Screen", OBButton::Style::secondary, OBButton::Size::small, "library.inspector.pin");
  auto* copyFile = inspectorButton("Copy as File", OBButton::Style::secondary, OBButton::Size::small,
                                   "library.inspector.copyFile");
  auto* reveal = inspectorButton("Show in Folder", OBButton::Style::secondary, OBButton::Size::small,
                                 "library.inspector.reveal");
  auto* exportImage = inspectorButton("Export Image…", OBButton::Style::secondary, OBButton::Size::small,
                                      "library.inspector.exportImage");
  auto* exportProject = inspectorButton("Export Project…", OBButton::Style::secondary, OBButton::Size::small,
                                        "library.inspector.exportProject");
  grid->addWidget(copyButton_, 0, 0);
  grid->addWidget(pinButton_, 0, 1);
  grid->addWidget(copyFile, 1, 0);
  grid->addWidget(reveal, 1, 1);
  exportRow_ = new QWidget;
  auto* row = new QHBoxLayout(exportRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(exportImage);
  row->addWidget(exportProject);
  grid->addWidget(exportRow_, 2, 0, 1, 2);
  for (OBButton* button : {copyButton_, pinButton_, copyFile, reveal, exportImage, exportProject})
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  connect(copyButton_, &QAbstractButton::clicked, this,
          [this] { withCurrent([](const QUuid& id, LibraryPageActions& page) { page.copyCapture(id); }); });
  connect(pinButton_, &QAbstractButton::clicked, this, [this] {
    const bool recording = currentIsRecording_;
    withCurrent([recording](const QUuid& id, LibraryPageActions& page) {
      if (recording) return RecordingActions::saveAs(id, page.store(), page.settings());
      page.pin(id);
    });
  });
  connect(copyFile, &QAbstractButton::clicked, this,
          [this] { withCurrent([](const QUuid& id, LibraryPageActions& page) { page.copyAsFiles({id}); }); });
  connect(reveal, &QAbstractButton::clicked, this, [this] {
    withCurrent([](const QUuid& id, LibraryPageActions& page) { CaptureActions::reveal(id, page.store()); });
  });
  connect(exportImage, &QAbstractButton::clicked, this,
          [this] { withCurrent([](const QUuid& id, LibraryPageActions& page) { page.exportImage(id); }); });
  connect(exportProject, &QAbstractButton::clicked, this,
          [this] { withCurrent([](const QUuid& id, LibraryPageActions& page) { page.exportProject(id); }); });

  auto* deleteButton = inspectorButton("Delete", OBButton::Style::danger, OBButton::Size::regular,
                                       "library.inspector.delete");
  connect(deleteButton, &QAbstractButton::clicked, this,
          [this] { withCurrent([](const QUuid& id, LibraryPageActions& page) { page.confirmDelete({id}); }); });

  single_ = new QWidget;
  auto* column = new QVBoxLayout(single_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(preview_);
  column->addWidget(caption_);
  column->addWidget(MainUI::sectionTitle(inspectorText("Name")));
  column->addSpacing(4 - 12);
  column->addWidget(nameField_);
  column->addWidget(infoHolder_);
  column->addWidget(textHeader_);
  column->addSpacing(6 - 12);
  column->addWidget(textBox_);
  column->addSpacing(16 - 12);
  column->addWidget(editButton_);
  column->addSpacing(8 - 12);
  column->addWidget(actions);
  column->addSpacing(8 - 12);
  column->addWidget(deleteButton);
}

void LibraryInspector::buildMultiple() {
  auto* hint = makeLabel(inspectorText("Drag the selection to deliver all files at once."), 12, Theme::textTertiary(), 3);
  auto* copyFiles = inspectorButton("Copy as Files", OBButton::Style::secondary, OBButton::Size::regular,
                                    "library.inspector.copyFiles");
  connect(copyFiles, &QAbstractButton::clicked, this, [this] {
    if (auto page = controller_.lock()) page->copyAsFiles(page->selectedIDs());
  });
  connect(multipleDelete_, &QAbstractButton::clicked, this, [this] {
    if (auto page = controller_.lock()) page->confirmDelete(page->selectedIDs());
  });
  multiple_ = new QWidget;
  auto* column = new QVBoxLayout(multiple_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(multipleTitle_);
  column->addWidget(hint);
  column->addWidget(copyFiles);
  column->addWidget(multipleDelete_);
  column->addStretch(1);
}

LibraryInspector::Face LibraryInspector::face() const {
  if (!single_->isHidden()) return Face::single;
  if (!multiple_->isHidden()) return Face::multiple;
  return Face::nothing;
}

void LibraryInspector::showFace(Face face) {
  single_->setVisible(face == Face::single);
  multiple_->setVisible(face == Face::multiple);
  nothing_->setVisible(face == Face::nothing);
}

void LibraryInspector::cancelPreviewLoad() {
  if (previewLoad_) previewLoad_->cancel();
  previewLoad_.reset();
  if (thumbnailLoad_) thumbnailLoad_->cancel();
  thumbnailLoad_.reset();
}

void LibraryInspector::showNothing() {
  commitRename();
  showFace(Face::nothing);
  cancelPreviewLoad();
  currentID_.reset();
}

void LibraryInspector::showMultiple(int count) {
  commitRename();
  showFace(Face::multiple);
  cancelPreviewLoad();
  currentID_.reset();
  multipleTitle_->setText(L10n::localized(QStringLiteral("%d captures selected"), {count}));
  multipleDelete_->setTitle(L10n::localized(QStringLiteral("Delete %d Captures…"), {count}));
}

void LibraryInspector::show(const CaptureEntry& entry, CaptureStore& store, bool isPinned) {
  const bool same = currentID_ == entry.id;
  // A name typed for another capture lands on that capture before the field shows this one.
  if (!same) commitRename();
  store_ = &store;
  showFace(Face::single);
  const bool changed = !same || currentVersion_ != std::optional<QDateTime>(entry.updatedAt);
  currentID_ = entry.id;
  currentVersion_ = entry.updatedAt;
  if (!(same && editingID_)) currentTitle_ = entry.title;
  if (changed) loadPreview(entry, store);
  preview_->fileURL = QUrl::fromLocalFile(QString::fromStdString(store.fileURL(entry).string()));
  if (entry.isRecording() != currentIsRecording_) retitle(entry.isRecording());

  const QUuid id = entry.id;
  CaptureStore* storePointer = &store;
  std::weak_ptr<LibraryPageActions> page = controller_;
  preview_->preparePasteboardWriter = [entry, storePointer, page]() -> QMimeData* {
    const auto live = page.lock();
    const AppSettings& settings = live ? live->settings() : AppSettings::shared();
    return QuickDrag::pasteboardWriter(std::span(&entry, 1), *storePointer, settings).release();
  };
  QPointer<LibraryInspector> self(this);
  preview_->onOpen = [self, id] {
    if (!self) return;
    if (auto live = self->controller_.lock()) CaptureActions::openEditor(id, live->store());
  };
  if (!(same && editingID_)) nameField_->setText(entry.title);
  fillInfo(entry, isPinned);
  fillText(entry, store.indexesText());
}

void LibraryInspector::retitle(bool recording) {
  currentIsRecording_ = recording;
  caption_->setText(recording ? inspectorText("Drag the preview to deliver the video")
                              : inspectorText("Drag the preview to deliver a PNG"));
  preview_->setToolTip(recording ? inspectorText("Drag to deliver the video. Double-click to edit.")
                                 : inspectorText("Drag to deliver a PNG. Double-click to edit."));
  editButton_->setTitle(recording ? inspectorText("Edit & Export…") : inspectorText("Continue Editing"));
  copyButton_->setTitle(recording ? inspectorText("Copy Video") : inspectorText("Copy"));
  pinButton_->setTitle(recording ? inspectorText("Save…") : inspectorText("Pin to Screen"));
  textHeader_->setVisible(!recording);
  textBox_->setVisible(!recording);
  exportRow_->setVisible(!recording);
}

void LibraryInspector::loadPreview(const CaptureEntry& entry, CaptureStore& store) {
  cancelPreviewLoad();
  showsFullPreview_ = false;
  preview_->setImage(QImage());
  QPointer<LibraryInspector> self(this);
  const QUuid id = entry.id;
  const QDateTime version = entry.updatedAt;
  auto stillShown = [self, id, version] {
    return self && self->currentID_ == id && self->currentVersion_ == std::optional<QDateTime>(version);
  };
  // The thumbnail comes from the cache at once, or is decoded on the thumbnails' queue, never here.
  thumbnailLoad_ = ThumbnailLoader::shared().load(store.thumbnailURL(entry.id), entry.updatedAt, std::nullopt,
                                                  [self, stillShown](std::optional<QImage> image) {
                                                    if (!image || !stillShown() || self->showsFullPreview_) return;
                                                    self->preview_->setImage(*image);
                                                  });
  if (entry.isRecording() || entry.pixelWidth * entry.pixelHeight > largestPreviewPixels) return;
  ++previewLoadsStarted_;
  previewLoad_ = ThumbnailLoader::shared().load(
      store.imageURL(entry.id), entry.updatedAt, previewPixelSize, [self, stillShown](std::optional<QImage> image) {
        if (!image || !stillShown()) return;
        self->showsFullPreview_ = true;
        self->preview_->setImage(*image);
      });
}

void LibraryInspector::fillInfo(const CaptureEntry& entry, bool isPinned) {
  std::vector<LibraryRecordingDetails::Row> rows;
  if (entry.isRecording()) {
    rows = LibraryRecordingDetails::recordingDetails(entry, isPinned);
  } else {
    rows.push_back({inspectorText("Size"), Format::pixelSize(entry.pixelWidth, entry.pixelHeight) + QStringLiteral(" px")});
    QString type = title(entry.kind.value_or(CaptureKind::area));
    if (isPinned) type += QStringLiteral(" · ") + inspectorText("Pinned");
    rows.push_back({inspectorText("Type"), type});
    if (entry.sourceApp && !entry.sourceApp->isEmpty()) rows.push_back({inspectorText("Source"), *entry.sourceApp});
    rows.push_back({inspectorText("Time"), Format::dateTime(entry.createdAt)});
    if (entry.byteCount)
      rows.push_back({inspectorText("File"),
                      L10n::localized(QStringLiteral("PNG %@ · editable project"), {Format::bytes(*entry.byteCount)})});
    if (entry.frameCount && *entry.frameCount > 1)
      rows.push_back({inspectorText("Frames"), QString::number(*entry.frameCount)});
    const std::int64_t annotations = entry.annotationCount.value_or(0);
    rows.push_back({inspectorText("Annotations"),
                    annotations >= 1 ? L10n::localized(QStringLiteral("%d, still editable"), {int(annotations)})
                                     : inspectorText("None")});
    if (entry.qrCount && *entry.qrCount > 0) rows.push_back({inspectorText("QR Codes"), QString::number(*entry.qrCount)});
  }
  while (QLayoutItem* item = info_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  int row = 0;
  for (const auto& fact : rows) {
    Label* key = makeLabel(fact.label, 12, Theme::textTertiary());
    Label* value = makeLabel(fact.value, 12, Theme::textPrimary(), 2, true);
    value->setPreferredMaxLayoutWidth(180);
    info_->addWidget(key, row, 0, Qt::AlignTop);
    info_->addWidget(value, row, 1);
    ++row;
  }
}

QList<QPair<QString, QString>> LibraryInspector::infoRows() const {
  QList<QPair<QString, QString>> rows;
  for (int row = 0; row < info_->rowCount(); ++row) {
    const QLayoutItem* key = info_->itemAtPosition(row, 0);
    const QLayoutItem* value = info_->itemAtPosition(row, 1);
    if (!key || !value) continue;
    rows.append({static_cast<Label*>(key->widget())->text(), static_cast<Label*>(value->widget())->text()});
  }
  return rows;
}

void LibraryInspector::fillText(const CaptureEntry& entry, bool textIsRead) {
  // The label shows ten short lines at most, and a long capture's text runs to megabytes: laying out all of it
  // would hold the interface for seconds. "Copy All" copies the whole text from the store.
  constexpr qsizetype shownLength = 2000;
  const QStringView whole = QStringView(entry.recognizedText).trimmed();
  const QString text = whole.size() > shownLength ? whole.left(shownLength).toString() + u'…' : whole.toString();
  // A capture's QR count is filed with its text once the reading has gone through it.
  const bool beingRead = textIsRead && text.isEmpty() && !entry.qrCount && !entry.isRecording();
  if (beingRead) {
    textLabel_->setText(inspectorText("Reading the text of this capture…"));
    textLabel_->setColor(Theme::textTertiary());
  } else if (text.isEmpty()) {
    textLabel_->setText(inspectorText("No text was found in this capture."));
    textLabel_->setColor(Theme::textTertiary());
  } else {
    textLabel_->setText(text);
    textLabel_->setColor(Theme::textPrimary());
  }
  copyTextButton_->setEnabled(!text.isEmpty());
}

void LibraryInspector::beginEditing() {
  if (!editingID_ && currentID_) {
    editingID_ = currentID_;
    editingTitle_ = currentTitle_;
  }
}

void LibraryInspector::commitRename() {
  if (!editingID_) return;
  const QUuid id = *editingID_;
  const QString before = editingTitle_;
  editingID_.reset();
  const bool shown = currentID_ == id;
  const QString name = nameField_->text().trimmed();
  if (name.isEmpty()) {
    if (shown) nameField_->setText(before);
    return;
  }
  if (name == before) return;
  if (shown) currentTitle_ = name;
  const auto page = controller_.lock();
  if (!page) return;
  if (const auto renamed = page->store().rename(id, name); !renamed) {
    CaptureUI::present(renamed.error());
    // The field goes back to what the history holds.
    if (currentID_ == id) {
      const auto stored = page->store().entry(id);
      currentTitle_ = stored ? stored->title : before;
      nameField_->setText(currentTitle_);
    }
  }
}

bool LibraryInspector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == nameField_ && event->type() == QEvent::FocusIn) beginEditing();
  return QWidget::eventFilter(watched, event);
}

void LibraryInspector::withCurrent(const std::function<void(const QUuid&, LibraryPageActions&)>& action) {
  if (!currentID_) return;
  if (auto page = controller_.lock()) action(*currentID_, *page);
}

void LibraryInspector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::surface().resolve(effectiveAppearance(this)));
}

}  // namespace pictavo
