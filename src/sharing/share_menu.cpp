#include "sharing/sharing.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "capture/delivery/capture_actions.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/files/file_naming.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace pictavo {
namespace {

QString menuText(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

// One payload's file under a name from the capture template, in the drag folder; the payload's file itself when
// that copy fails.
Sharing::FileResult pickerCopy(const Sharing::PayloadResult& payload, const QDateTime& date, const QString& app,
                               const QString& title, const AppSettings& settings) {
  if (!payload) {
    if (const auto* platform = std::get_if<PlatformError>(&payload.error())) return std::unexpected(*platform);
    return std::unexpected(toPlatformError(std::get<ShareError>(payload.error())));
  }
  const QSizeF size(double(payload->file.width.value_or(0)), double(payload->file.height.value_or(0)));
  const QString name = FileNaming::render(settings.filenameTemplate(), date, app, title, size, std::nullopt);
  const QUuid folder = payload->captureID.value_or(QUuid::createUuid());
  const std::filesystem::path file = payload->file.url;
  const auto copy = QuickDrag::copyFile(file, folder, name, QString::fromStdString(file.extension().string()).mid(1));
  if (!copy) return file;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return *copy;
}

}  // namespace

namespace Sharing {

std::function<void()>& beep() {
  static std::function<void()> hook = [] { platform::alertSound(); };
  return hook;
}

std::function<void(const std::filesystem::path&)>& openWith() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

void pickerFiles(const std::vector<ShareItem>& items, CaptureStore& store, AppSettings& settings, bool forSharing,
                 std::function<void(std::vector<FileResult>)> completion) {
  struct Collect {
    std::map<std::size_t, FileResult> results;
    std::size_t pending = 1;
    std::function<void(std::vector<FileResult>)> completion;
    void store(std::size_t index, FileResult result) {
      results.insert_or_assign(index, std::move(result));
      leave();
    }
    void leave() {
      if (--pending != 0) return;
      std::vector<FileResult> list;
      for (auto& [index, result] : results) list.push_back(std::move(result));
      MainQueue::async([list = std::move(list), completion = std::move(completion)] { completion(list); });
    }
  };
  auto collect = std::make_shared<Collect>();
  collect->completion = std::move(completion);
  collect->pending += items.size();
  for (std::size_t index = 0; index < items.size(); ++index) {
    const ShareItem& item = items[index];
    if (const auto* capture = std::get_if<ShareItem::Capture>(&item.value)) {
      const QUuid id = capture->id;
      captureFiles({id}, store, settings, forSharing, [collect, index, id](std::map<QUuid, FileResult> files) {
        const auto found = files.find(id);
        collect->store(index, found != files.end() ? found->second : std::unexpected(RecordingActions::missingFile()));
      });
    } else if (const auto* document = std::get_if<ShareItem::Document>(&item.value)) {
      const QDateTime date = document->document.createdAt;
      const QString app = document->document.sourceApp.value_or(QString());
      const QString title = document->document.title;
      makePayload(item, store, settings, [collect, index, date, app, title, &settings](PayloadResult payload) {
        collect->store(index, pickerCopy(payload, date, app, title, settings));
      });
    } else if (const auto* image = std::get_if<ShareItem::Image>(&item.value)) {
      const QDateTime date = QDateTime::currentDateTime();
      makePayload(item, store, settings, [collect, index, date, title = image->title, &settings](PayloadResult payload) {
        collect->store(index, pickerCopy(payload, date, QString(), title, settings));
      });
    } else {
      std::get<ShareItem::Exported>(item.value).make([collect, index](FileResult file) {
        MainQueue::async([collect, index, file] { collect->store(index, file); });
      });
    }
  }
  collect->leave();
}

std::vector<MenuItem> menuItems(std::function<std::vector<ShareItem>()> items, Anchor anchor, CaptureStore& store,
                                AppSettings& settings, std::function<void(std::function<void()>)> beforeSharing,
                                std::function<void(std::optional<QString>)> onClose) {
  const std::size_t count = items().size();
  const auto act = [=, &store, &settings](bool picker) {
    return [=, &store, &settings] {
      const auto run = [=, &store, &settings] {
        const std::vector<ShareItem> list = items();
        if (list.empty()) {
          if (onClose) onClose(std::nullopt);
          return;
        }
        if (!picker) {
          share(list, store, settings);
          if (onClose) onClose(std::nullopt);
          return;
        }
        const auto place = anchor ? anchor() : std::nullopt;
        if (!place) {
          if (onClose) onClose(std::nullopt);
          return;
        }
        showPicker(list, place->first, place->second, store, settings, onClose);
      };
      if (beforeSharing) return beforeSharing(run);
      run();
    };
  };
  return {{count < 2 ? menuText("Copy Link") : menuText("Copy Links"), QStringLiteral("link"),
           QStringLiteral("share.link"), act(false)},
          {menuText("Share…"), QStringLiteral("square.and.arrow.up"), QStringLiteral("share.picker"), act(true)}};
}

void showPicker(const std::vector<ShareItem>& items, QWidget* view, std::function<void(std::optional<QString>)> onClose) {
  showPicker(items, view, view ? view->rect() : QRect(), CaptureStore::shared(), AppSettings::shared(),
             std::move(onClose));
}

void showPicker(const std::vector<ShareItem>& items, QWidget* view, QRect rect, CaptureStore& store,
                AppSettings& settings, std::function<void(std::optional<QString>)> onClose) {
  QPointer<QWidget> anchor(view);
  pickerFiles(items, store, settings, false, [=, &store, &settings](std::vector<FileResult> results) {
    std::vector<std::filesystem::path> files;
    for (const FileResult& result : results)
      if (result) files.push_back(*result);
    if (files.empty() || !anchor || !anchor->window()->isVisible()) {
      const bool allCancelled = !results.empty() && std::ranges::all_of(results, [](const FileResult& result) {
        return !result && isCancellation(result.error());
      });
      if (!allCancelled) beep()();
      if (onClose) onClose(std::nullopt);
      return;
    }
    QMenu menu(anchor);
    menu.setObjectName(QStringLiteral("share.picker"));
    std::optional<QString> chosen;
    const auto add = [&](const QString& title, const QString& identifier, std::function<void()> action) {
      QAction* entry = menu.addAction(Format::actionLabel(title));
      entry->setObjectName(identifier);
      QObject::connect(entry, &QAction::triggered, &menu, [&chosen, identifier, action] {
        chosen = identifier;
        action();
      });
    };
    add(items.size() == 1 ? menuText("Copy Pictavo Link") : menuText("Copy Pictavo Links"),
        QStringLiteral("share.picker.copyLink"), [items, &store, &settings] { share(items, store, settings); });
    menu.addSeparator();
    add(menuText("Open With…"), QStringLiteral("share.picker.open"), [files] {
      for (const auto& file : files) {
        if (openWith()) openWith()(file);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
      }
    });
    add(menuText("Show in Folder"), QStringLiteral("share.picker.reveal"), [files] { CaptureActions::revealFile(files.front()); });
    add(menuText("Copy File"), QStringLiteral("share.picker.copyFile"), [files] {
      if (files.size() == 1) {
        if (auto copied = RecordingActions::copyFileURLToPasteboard(files.front()); !copied)
          CaptureUI::present(copied.error());
        return;
      }
      auto* data = new QMimeData;
      QList<QUrl> urls;
      for (const auto& file : files) urls.append(QUrl::fromLocalFile(QString::fromStdString(file.string())));
      data->setUrls(urls);
      if (!ClipboardHandOver::put(data)) CaptureUI::present(CaptureError::imageUnavailable());
    });
    menu.exec(anchor->mapToGlobal(QPoint(rect.left(), rect.bottom())));
    if (onClose) onClose(chosen);
  });
}

}  // namespace Sharing
}  // namespace pictavo
