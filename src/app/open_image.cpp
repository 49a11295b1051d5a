#include "app/open_image.h"

#include "app/opened_urls.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "app/shell_text.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/pasted_image.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "platform/x11/clipboard_reader.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>

#include <memory>

namespace pictavo {

PlatformError toPlatformError(const OpenImageError& error) {
  return PlatformError::other(QString::fromLatin1(openImageErrorDomain), std::int64_t(error.kind), error.message());
}

QString OpenImageError::message() const {
  switch (kind) {
    case Kind::unreadable:
      return L10n::localized(
          QStringLiteral("“%@” couldn't be opened. It isn't a picture Pictavo can read, or it's larger than 100 megapixels."),
          {fileName});
    case Kind::missing:
      return L10n::localized(QStringLiteral("“%@” wasn't found. Check the file's path in the link."), {fileName});
    case Kind::clipboardUnreadable:
      return shellText("The picture on the clipboard couldn't be opened. Pictavo can't read it, or it's larger than 100 megapixels.");
  }
  return {};
}

namespace OpenImage {
namespace {

using Loaded = std::expected<CaptureDocument, OpenImageError>;

bool conformsTo(const QMimeType& type, const QString& parent) { return type.isValid() && type.inherits(parent); }

bool isImageType(const QMimeType& type) {
  if (!type.isValid()) return false;
  if (type.name().startsWith(QLatin1StringView("image/"))) return true;
  for (const QString& parent : type.allAncestors())
    if (parent.startsWith(QLatin1StringView("image/"))) return true;
  return false;
}

QString titleOf(const QUrl& url) {
  const QString title = QFileInfo(url.toLocalFile()).completeBaseName();
  return title.isEmpty() ? shellText("Image") : title;
}

Loaded documentFrom(const std::optional<SizedImage>& picture, const QString& title, OpenImageError failure) {
  if (!picture || picture->bitmap.width() < 2 || picture->bitmap.height() < 2) return std::unexpected(failure);
  auto document = CaptureDocument::make(picture->bitmap, picture->size, {}, title, CaptureKind::imported, std::nullopt);
  if (!document) return std::unexpected(failure);
  return std::move(*document);
}

void openEditorOn(const CaptureDocument& document) {
  if (const auto& open = ShellServices::shared().openEditor) open(document.id);
  else notAvailable(shellText("Image editor"));
}

// Saves a loaded document and, when asked, opens it; `done` hears whether it was opened.
void finishLoaded(Loaded loaded, CaptureStore& store, bool openEditor,
                  std::function<void(std::optional<CaptureDocument>)> done) {
  if (!loaded) {
    CaptureUI::present(loaded.error());
    return done(std::nullopt);
  }
  auto document = std::make_shared<CaptureDocument>(std::move(*loaded));
  store.save(*document, [document, openEditor, done = std::move(done)](std::expected<void, StoreError> saved) {
    if (!saved) {
      CaptureUI::present(saved.error());
      return done(std::nullopt);
    }
    if (openEditor) openEditorOn(*document);
    done(*document);
  });
}

struct Batch {
  QList<QUrl> urls;
  CaptureStore* store;
  bool openEditor;
  Completion completion;
  std::vector<CaptureDocument> opened;
  int next = 0;
};

void openNext(std::shared_ptr<Batch> batch) {
  if (batch->next >= batch->urls.size()) {
    if (batch->completion) batch->completion(std::move(batch->opened));
    return;
  }
  const QUrl url = batch->urls[batch->next++];
  CaptureWork::perform<Loaded>(
      shellText("Opening picture…"), 0, true, [url, title = titleOf(url)] { return loadPicture(url, title); },
      [batch](Loaded loaded) {
        finishLoaded(std::move(loaded), *batch->store, batch->openEditor,
                     [batch](std::optional<CaptureDocument> document) {
                       if (document) batch->opened.push_back(std::move(*document));
                       openNext(batch);
                     });
      });
}

void showNoClipboardImage(const Completion& completion) {
  showToast({shellText("No image on the clipboard"),
             shellText("Copy a picture, or a picture file in your file manager, then try again."),
             QStringLiteral("doc.on.clipboard")});
  if (completion) completion({});
}

void importProject(const QUrl& url) {
  if (const auto& import = ShellServices::shared().importProject) import(url.toLocalFile());
  else notAvailable(shellText("Opening projects"));
}

// What the clipboard held, worked out off the interface thread: the files it names (which win over its data),
// else, when it offered a picture, its document or why there is none.
struct ClipboardOpened {
  QList<QUrl> files;
  std::optional<Loaded> loaded;
};

// Walks what was read of the clipboard and makes the document on the capture-work queue; opens what it found on
// the main thread.
void openWalk(std::function<PastedImage::ClipboardPicture()> walk, CaptureStore& store, bool openEditor,
              Completion completion) {
  CaptureWork::perform<ClipboardOpened>(
      shellText("Opening picture…"), 0, true,
      [walk = std::move(walk)]() -> ClipboardOpened {
        PastedImage::ClipboardPicture found = walk();
        if (!found.files.isEmpty()) return {std::move(found.files), std::nullopt};
        if (!found.offersPicture) return {};
        // Only the first picture type that decodes is used.
        return {{}, documentFrom(found.picture, shellText("Clipboard Image"),
                                 OpenImageError{OpenImageError::Kind::clipboardUnreadable, {}})};
      },
      [&store, openEditor, completion = std::move(completion)](ClipboardOpened opened) {
        if (!opened.files.isEmpty()) {
          QList<QUrl> pictures;
          for (const QUrl& url : opened.files)
            if (isPicture(url)) pictures.push_back(url);
          if (pictures.isEmpty()) return showNoClipboardImage(completion);
          return openPictureFiles(pictures, store, openEditor, completion);
        }
        if (!opened.loaded) return showNoClipboardImage(completion);
        finishLoaded(std::move(*opened.loaded), store, openEditor,
                     [completion](std::optional<CaptureDocument> document) {
                       if (!completion) return;
                       std::vector<CaptureDocument> documents;
                       if (document) documents.push_back(std::move(*document));
                       completion(std::move(documents));
                     });
      });
}

}  // namespace

std::optional<QMimeType> contentType(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile());
  if (!type.isValid() || type.isDefault()) return std::nullopt;
  return type;
}

bool isPicture(const QUrl& url) {
  const std::optional<QMimeType> type = contentType(url);
  return type && (isImageType(*type) || conformsTo(*type, QStringLiteral("application/pdf")));
}

bool isProject(const QUrl& url) {
  const std::optional<QMimeType> type = contentType(url);
  if (type && conformsTo(*type, QLatin1StringView(projectType))) return true;
  return QFileInfo(url.path()).suffix().toLower() == QLatin1StringView("orbeni");
}

bool canOpen(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  const QFileInfo resolved(QFileInfo(url.toLocalFile()).canonicalFilePath());
  if (!resolved.exists() || !resolved.isFile()) return false;
  const QUrl target = QUrl::fromLocalFile(resolved.filePath());
  return isPicture(target) || isProject(target);
}

QList<QUrl> openPictures(const QList<QUrl>& urls, CaptureStore& store) {
  QList<QUrl> pictures;
  QList<QUrl> others;
  for (const QUrl& url : urls) (isPicture(url) ? pictures : others).push_back(url);
  if (!pictures.isEmpty()) openPictureFiles(pictures, store);
  return others;
}

void openPictureFiles(QList<QUrl> urls, CaptureStore& store, bool openEditor, Completion completion) {
  if (urls.size() > maxPictures) {
    showToast({L10n::localized(QStringLiteral("Opened %d of %d pictures"), {maxPictures, urls.size()}),
               shellText("Open the others a few at a time."), QStringLiteral("photo.on.rectangle")});
    urls = urls.mid(0, maxPictures);
  }
  if (urls.isEmpty()) {
    if (completion) completion({});
    return;
  }
  openNext(std::make_shared<Batch>(Batch{std::move(urls), &store, openEditor, std::move(completion), {}, 0}));
}

std::expected<CaptureDocument, OpenImageError> loadPicture(const QUrl& file, const QString& title) {
  const OpenImageError unreadable{OpenImageError::Kind::unreadable, QFileInfo(file.toLocalFile()).fileName()};
  return documentFrom(PastedImage::image(std::filesystem::path(file.toLocalFile().toStdString())), title, unreadable);
}

void openFile(const QUrl& url, CaptureStore& store, bool openEditor, Completion completion) {
  if (!canOpen(url)) {
    const QFileInfo file(url.toLocalFile());
    const bool exists = file.exists() || file.isSymLink();
    CaptureUI::present(OpenImageError{exists ? OpenImageError::Kind::unreadable : OpenImageError::Kind::missing,
                                      file.fileName()});
    if (completion) completion({});
    return;
  }
  const QUrl resolved = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).canonicalFilePath());
  if (isPicture(resolved)) return openPictureFiles({url}, store, openEditor, std::move(completion));
  importProject(url);
  if (completion) completion({});
}

void showOpenPanel(CaptureStore& store) {
  QFileDialog panel(nullptr, shellText("Choose pictures to annotate, or Pictavo projects to import."));
  panel.setFileMode(QFileDialog::ExistingFiles);
  panel.setMimeTypeFilters({QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                            QStringLiteral("image/webp"), QStringLiteral("image/tiff"), QStringLiteral("image/bmp"),
                            QStringLiteral("image/heic"), QStringLiteral("application/pdf"),
                            QLatin1String(projectType)});
  QStringList filters = panel.nameFilters();
  filters.prepend(shellText("Pictures and projects") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff "
                                                                      "*.bmp *.heic *.pdf *.orbeni)"));
  panel.setNameFilters(filters);
  panel.setLabelText(QFileDialog::Accept, shellText("Open"));
  panel.activateWindow();
  if (panel.exec() != QDialog::Accepted) return;
  openChosen(panel.selectedUrls(), store);
}

void openChosen(const QList<QUrl>& urls, CaptureStore& store) {
  for (const QUrl& url : openPictures(urls, store))
    if (isProject(url)) importProject(url);
}

QList<QUrl> fileURLs(const QMimeData* data) { return PastedImage::fileURLs(data).value_or(QList<QUrl>()); }

void installClipboardReader() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  PastedImage::setClipboardReader([]() -> std::optional<PastedImage::ClipboardOffer> {
    const std::shared_ptr<x11::ClipboardReader> reader = x11::ClipboardReader::open();
    const std::optional<QStringList> formats = reader ? reader->formats() : std::nullopt;
    if (!formats) return std::nullopt;
    return PastedImage::ClipboardOffer{
        *formats, [reader](const QString& format) { return reader->data(format, PastedImage::maxFileBytes); }, {}};
  });
}

void openClipboard(CaptureStore& store, bool openEditor, Completion completion) {
  PastedImage::readClipboardThen(
      [&store, openEditor, completion = std::move(completion)](std::function<PastedImage::ClipboardPicture()> walk) {
        openWalk(std::move(walk), store, openEditor, completion);
      });
}

void openClipboard(const QMimeData* data, CaptureStore& store, bool openEditor, Completion completion) {
  openWalk(PastedImage::walkOf(data), store, openEditor, std::move(completion));
}

void openDropped(const QList<QUrl>& urls, CaptureStore& store) {
  const QList<QUrl> rest = openPictures(urls, store);
  if (!rest.isEmpty()) OpenedURLs::route(rest, ShellSettings::shared());
}

CaptureStore& defaultStore() { return CaptureStore::shared(); }

}  // namespace OpenImage
}  // namespace pictavo
