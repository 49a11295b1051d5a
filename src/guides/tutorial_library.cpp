#include "guides/tutorial_library.h"

#include "capture/store/capture_store.h"
#include "capture/store/store_files.h"
#include "guides/tutorial_style.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"

#include <algorithm>
#include <unistd.h>

namespace pictavo::TutorialLibrary {
namespace {

constexpr std::string_view guideExtension = ".orbeniguide";
constexpr std::string_view summarySuffix = ".summary.json";

std::filesystem::path sibling(const QUuid& id, const std::filesystem::path& folder, std::string_view suffix) {
  return folder / (json::uuidString(id).toStdString() + std::string(suffix));
}

std::span<const std::byte> bytesOf(const std::string& text) { return std::as_bytes(std::span(text)); }

// Writes the summary and thumbnail beside the guide file; the guide file itself is not touched.
std::expected<void, StoreError> writeCompanions(const TutorialDocument& guide, const TutorialSummary& summary,
                                                const std::filesystem::path& folder) {
  const auto text = summary.encoded();
  if (!text) return std::unexpected(text.error());
  if (auto written = FileOps::writeAtomically(sibling(guide.id, folder, summarySuffix), bytesOf(*text)); !written)
    return std::unexpected(written.error());
  const std::filesystem::path thumbnail = thumbnailURL(guide.id, folder);
  if (!guide.steps.empty()) {
    const auto rendered = guide.steps.front().renderedImage(1, {true, true, guide.markerQColor()});
    if (rendered) {
      if (const auto png = CaptureStore::thumbnailImage(*rendered, thumbnailPixels)) {
        const auto bytes = std::as_bytes(std::span(png->constData(), std::size_t(png->size())));
        if (auto written = FileOps::writeAtomically(thumbnail, bytes); !written)
          return std::unexpected(written.error());
        return {};
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove(thumbnail, ignored);
  return {};
}

std::optional<TutorialSummary> summaryForGuide(const std::filesystem::path& file, const std::filesystem::path& folder) {
  const std::string base = file.stem().string();
  const auto named = json::parseUuid(base);
  if (const auto bytes = readSmallFile(folder / (base + std::string(summarySuffix)), maxSummaryBytes)) {
    auto summary = TutorialSummary::decode(std::string_view(bytes->constData(), std::size_t(bytes->size())));
    if (summary && named && *named == summary->id) return *summary;
  }
  auto guide = readGuide(file);
  // A guide under another file name is no guide of this folder: listing it would give an id that opens
  // nothing, and repairing it would write a second copy.
  if (!guide || !named || *named != guide->id) return std::nullopt;
  // The repair writes no guide and posts nothing, so no listing starts another.
  (void)writeCompanions(*guide, TutorialSummary::of(*guide, QDateTime::currentDateTimeUtc()), folder);
  return TutorialSummary::of(*guide, guide->createdAt);
}

void announceChange() {
  NotificationCenter::defaultCenter().post(changedNotification);
}

}  // namespace

std::filesystem::path directory() { return AppPaths::applicationSupport() / "Guides"; }

std::filesystem::path fileURL(const QUuid& id, const std::filesystem::path& folder) {
  return sibling(id, folder, guideExtension);
}

std::filesystem::path thumbnailURL(const QUuid& id, const std::filesystem::path& folder) {
  return sibling(id, folder, ".thumbnail.png");
}

std::vector<TutorialSummary> summaries(const std::filesystem::path& folder) {
  std::vector<TutorialSummary> list;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return list;
  for (const auto& entry : entries) {
    const std::filesystem::path& path = entry.path();
    const std::string name = path.filename().string();
    if (name.starts_with('.') || path.extension() != guideExtension) continue;
    if (auto summary = summaryForGuide(path, folder)) list.push_back(std::move(*summary));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const TutorialSummary& a, const TutorialSummary& b) { return a.updatedAt > b.updatedAt; });
  return list;
}

std::expected<TutorialDocument, StoreError> readGuide(const std::filesystem::path& file) {
  auto opened = StoreFiles::openDocument(file, maxGuideBytes - 1);
  if (!opened) return std::unexpected(opened.error());
  auto guide = TutorialDocument::decode(opened->file.get(), opened->size);
  if (std::ferror(opened->file.get())) return std::unexpected(PosixError{EIO, "read", file});
  if (!guide) return guide;
  if (!guide->isValid()) return std::unexpected(CaptureError::invalidProject());
  return guide;
}

std::expected<TutorialDocument, StoreError> load(const QUuid& id, const std::filesystem::path& folder) {
  return readGuide(fileURL(id, folder));
}

std::expected<void, StoreError> save(const TutorialDocument& guide, const std::filesystem::path& folder) {
  // A missing "Orbeni" folder is made private too, not only the guides folder.
  std::error_code ignored;
  if (!std::filesystem::exists(folder.parent_path(), ignored)) {
    if (auto made = AppPaths::ensurePrivateFolder(folder.parent_path()); !made) return std::unexpected(made.error());
  }
  if (auto made = AppPaths::ensurePrivateFolder(folder); !made) return std::unexpected(made.error());
  const auto text = guide.encoded();
  if (!text) return std::unexpected(text.error());
  if (auto written = FileOps::writeAtomically(fileURL(guide.id, folder), bytesOf(*text)); !written)
    return std::unexpected(written.error());
  if (auto companions = writeCompanions(guide, TutorialSummary::of(guide, QDateTime::currentDateTimeUtc()), folder);
      !companions)
    return companions;
  if (MainQueue::isMainThread()) announceChange();
  else MainQueue::async(announceChange);
  return {};
}

std::expected<void, StoreError> delete_(const QUuid& id, const std::filesystem::path& folder) {
  const std::filesystem::path guide = fileURL(id, folder);
  if (::unlink(guide.c_str()) != 0) return std::unexpected(PosixError{errno, "unlink", guide});
  std::error_code ignored;
  std::filesystem::remove(sibling(id, folder, summarySuffix), ignored);
  std::filesystem::remove(thumbnailURL(id, folder), ignored);
  announceChange();
  return {};
}

DispatchQueue& saveQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.orbeni.tutorial.save"));
  return queue;
}

std::optional<QByteArray> readSmallFile(const std::filesystem::path& file, std::uint64_t maxBytes) {
  auto text = FileOps::readFile(file, std::size_t(maxBytes));
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

}  // namespace pictavo::TutorialLibrary
