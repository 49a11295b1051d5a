#pragma once

#include "capture/store/capture_document.h"
#include "foundation/clipboard/clipboard_request.h"
#include "sharing/share_error.h"
#include "sharing/share_upload.h"
#include "sharing/shared_link.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QUuid>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

class QWidget;

namespace pictavo {

class AppSettings;
class CaptureStore;
class SharedLinkStore;

// What is to be shared: a history capture, an image project, a ready image, or a file made on demand.
struct ShareItem {
  struct Capture {
    QUuid id;
  };
  struct Document {
    CaptureDocument document;
  };
  struct Image {
    QImage image;
    QString title;
    std::optional<QUuid> captureID;
  };
  struct Exported {
    QString title;
    std::optional<QUuid> captureID;
    std::function<void(std::function<void(std::expected<std::filesystem::path, PlatformError>)>)> make;
  };
  std::variant<Capture, Document, Image, Exported> value;

  std::optional<QUuid> captureID() const;
};

// The prepared upload of one item.
struct SharePayload {
  ShareUpload::File file;
  bool temporary = false;  // written for this share: whoever finishes with it deletes it
  SharedLink::Kind kind = SharedLink::Kind::image;
  QString title;
  std::optional<QUuid> captureID;
};

// How the share flow reports its upload jobs; the progress panel implements it. Calls for a job that has
// already ended do nothing.
class ShareProgressReporting {
 public:
  virtual ~ShareProgressReporting() = default;
  virtual std::int64_t begin(std::function<void()> cancel) = 0;
  // `fraction`: none while the amount the service has is unknown (ShareUpload::onProgress).
  virtual void progress(std::int64_t job, std::optional<double> fraction) = 0;
  virtual void stalled(std::int64_t job, ShareUpload::Stall stall) = 0;
  virtual void linkCopied(std::int64_t job) = 0;
  virtual void setCancel(std::int64_t job, std::function<void()> cancel) = 0;
  virtual void end(std::int64_t job) = 0;
};

// Link sharing as the rest of the application reaches it. Main thread.
namespace Sharing {

using FileResult = std::expected<std::filesystem::path, PlatformError>;
using PayloadResult = std::expected<SharePayload, ShareFailure>;
using LinksResult = std::expected<std::vector<SharedLink>, ShareFailure>;

inline const QString progressChangedNotification = QStringLiteral("Orbeni.ShareProgressChanged");
inline const QString consentKey = QStringLiteral("Orbeni.SharingConsented");
inline constexpr double preparationTimeout = 900;

// Replaceable collaborators that meet the user, so the flow runs without an interface.
std::function<bool(AppSettings&)>& askConsent();
std::function<void()>& beep();
// Opens a file in a program the user picks; filled by the application. Without it a file opens in its default
// program.
std::function<void(const std::filesystem::path&)>& openWith();
// The progress sink; the shared progress panel unless replaced.
ShareProgressReporting& progressReporter();
void setProgressReporter(ShareProgressReporting* reporter);
// The service and the links list the flow uses; the shared ones unless replaced (tests).
ShareClient& client();
void setClient(ShareClient* client);
// The name of the client's service as the user is told it (its host); empty when none is set up.
QString serviceName();
// The service as sentences name it: its host, or "Pictavo Cloud" where none is set up.
QString namedService();
SharedLinkStore& linkStore();
void setLinkStore(SharedLinkStore* store);

// ---- the flow ----
// Uploads (or reuses) links for the items and copies them; the completion gets the links in item order or
// the first failure. An empty list, or a refused consent, completes before this returns.
void share(std::vector<ShareItem> items, CaptureStore& store, AppSettings& settings,
           std::function<void(LinksResult)> completion = {});
void share(ShareItem item, CaptureStore& store, AppSettings& settings,
           std::function<void(std::expected<SharedLink, ShareFailure>)> completion = {});
// How far the running uploads of a capture are, the least of them: its fraction none while one of them
// cannot tell yet. Nothing when none runs.
struct CaptureUpload {
  std::optional<double> fraction;
};
std::optional<CaptureUpload> uploadProgress(const QUuid& captureID);
// The version of a history file: size, "-", modification time in ms, and for an edited recording "-" and 16 hex
// digits of the edit's digest. Nothing when the entry or its file cannot be read.
std::optional<QString> source(const QUuid& captureID, CaptureStore& store);
std::optional<SharedLink> reusableLink(const std::optional<QUuid>& captureID, const QString& source,
                                       const QDateTime& now);

// ---- outcomes ----
struct Outcome {
  std::map<int, SharedLink> results;
  std::vector<std::pair<int, ShareFailure>> failures;
  std::optional<QDateTime> copiedAt;
  std::set<int> copied;
};
void presentOutcome(const Outcome& outcome, const ClipboardRequest& ticket, const std::vector<ShareItem>& items,
                    CaptureStore& store, AppSettings& settings, const std::function<void(LinksResult)>& completion);
void announceLinks(const std::vector<SharedLink>& links, const ClipboardRequest& ticket);
void copyLinks(const std::vector<SharedLink>& links);
void copyLink(const SharedLink& link);
std::expected<void, PlatformError> writeToClipboard(const std::vector<QUrl>& urls);
// Opens each https link (http only on this machine) in the browser; other addresses are left alone.
void openLinks(const std::vector<SharedLink>& links);
QString expiryText(const QDateTime& expiresAt, const QDateTime& now);
// Deletes on the service, then from the list; a link whose token is gone stays listed until it expires and
// completes with the "forbidden" refusal, since its file is still served. A keyring that gives no token within
// `tokenWait` ends it with `keyringSilent`, and a token that comes later sends nothing.
inline constexpr std::chrono::seconds tokenWait{10};
void deleteLink(const SharedLink& link, std::function<void(std::optional<ShareError>)> completion = {});

// ---- payloads ----
void makePayload(const ShareItem& item, CaptureStore& store, AppSettings& settings,
                 std::function<void(PayloadResult)> completion);
void captureFiles(const std::vector<QUuid>& ids, CaptureStore& store, AppSettings& settings, bool forSharing,
                  std::function<void(std::map<QUuid, FileResult>)> completion);
// A new file in the private "Orbeni-Share" folder.
FileResult temporaryShareURL(const QString& extension);
// "image/jpeg" for bytes that begin FF D8 FF, else "image/png"; by extension for movies.
QString stillType(const QByteArray& head);
QString movieType(const std::filesystem::path& file);
// Whether a still of this size gets a poster (over 1,500,000 bytes, or a side over 2400 pixels).
bool stillNeedsPoster(std::int64_t bytes, std::optional<std::int64_t> width, std::optional<std::int64_t> height);

// ---- picker files and menus ----
void pickerFiles(const std::vector<ShareItem>& items, CaptureStore& store, AppSettings& settings, bool forSharing,
                 std::function<void(std::vector<FileResult>)> completion);

struct MenuItem {
  QString title;
  QString symbol;
  QString identifier;
  std::function<void()> action;
};
using Anchor = std::function<std::optional<std::pair<QWidget*, QRect>>()>;
// "Copy Link"/"Copy Links" and "Share…", each asking `items` again when chosen and passing `beforeSharing`
// first when given. `onClose` hears the chosen entry's identifier, or nothing.
std::vector<MenuItem> menuItems(std::function<std::vector<ShareItem>()> items, Anchor anchor, CaptureStore& store,
                                AppSettings& settings,
                                std::function<void(std::function<void()>)> beforeSharing = {},
                                std::function<void(std::optional<QString>)> onClose = {});
// The share menu (there is no system picker): "Copy Pictavo Link" first, then Open With…, Show in Folder and
// Copy File over the prepared files.
void showPicker(const std::vector<ShareItem>& items, QWidget* view, QRect rect, CaptureStore& store,
                AppSettings& settings, std::function<void(std::optional<QString>)> onClose = {});
void showPicker(const std::vector<ShareItem>& items, QWidget* view,
                std::function<void(std::optional<QString>)> onClose = {});

}  // namespace Sharing
}  // namespace pictavo
