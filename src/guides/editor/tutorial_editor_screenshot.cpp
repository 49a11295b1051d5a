#include "guides/editor/tutorial_editor_window.h"

#include "capture/store/capture_document.h"
#include "capture/store/capture_work.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/toast.h"
#include "guides/tutorial_library.h"

namespace pictavo {

QUuid TutorialEditorWindow::screenshotDocumentID(const QUuid& guide, const QUuid& step) {
  QByteArray bytes = guide.toRfc4122();
  const QByteArray other = step.toRfc4122();
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ other[i]);
  return QUuid::fromRfc4122(bytes);
}

void TutorialEditorWindow::editScreenshot() {
  if (guide_.steps.empty()) return;
  const TutorialStep step = guide_.steps[std::size_t(selected_)];
  const QUuid documentID = screenshotDocumentID(guide_.id, step.id);
  if (hooks().showImageEditor && hooks().showImageEditor(documentID)) return;
  if (!hooks().openImageEditor) {
    Toast::show(L10n::notAvailable(L10n::localized(QStringLiteral("Image editor"))));
    return;
  }
  const QString title =
      step.title.isEmpty() ? L10n::localized(QStringLiteral("Step %d"), {qint64(selected_ + 1)}) : step.title;
  using Prepared = std::expected<CaptureDocument, CaptureError>;
  CaptureWork::perform<Prepared>(
      L10n::localized(QStringLiteral("Preparing screenshot…")), step.pixelCount(), false,
      [step, title, documentID]() -> Prepared {
        auto image = step.redactedImage();
        if (!image) return std::unexpected(image.error());
        auto document = CaptureDocument::make(*image, step.logicalSize, {}, title, CaptureKind::area, step.appName);
        if (!document) return document;
        document->id = documentID;
        document->createdAt = step.createdAt;
        document->kind.reset();
        return document;
      },
      [guide = guide_.id, stepID = step.id, folder = saveDirectory_](Prepared prepared) {
        if (!prepared) return CaptureUI::present(prepared.error());
        if (!hooks().openImageEditor) return;
        hooks().openImageEditor(*prepared, L10n::localized(QStringLiteral("Save to Guide")),
                                [guide, stepID, folder](const CaptureDocument& edited, const QByteArray& png,
                                                        std::function<void(std::optional<PlatformError>)> done) {
                                  writeEditedScreenshot(guide, stepID, folder, edited, png, std::move(done));
                                });
      });
}

void TutorialEditorWindow::writeEditedScreenshot(const QUuid& guideID, const QUuid& stepID,
                                                 const std::filesystem::path& folder, const CaptureDocument& edited,
                                                 const QByteArray& png,
                                                 std::function<void(std::optional<PlatformError>)> done) {
  if (hooks().isBeingRecorded && hooks().isBeingRecorded(guideID))
    return done(toPlatformError(TutorialScreenshotError::recording));
  if (TutorialEditorWindow* window = editor(guideID)) {
    const auto found = std::ranges::find(window->guide_.steps, stepID, &TutorialStep::id);
    if (found == window->guide_.steps.end()) return done(toPlatformError(TutorialScreenshotError::stepMissing));
    auto updated = found->applyingEditedScreenshot(edited, png);
    if (!updated) return done(toPlatformError(updated.error()));
    const std::size_t index = std::size_t(found - window->guide_.steps.begin());
    window->recordChange("Edit Screenshot", [window, index, &updated] { window->guide_.steps[index] = std::move(*updated); });
    return done(std::nullopt);
  }
  // No editor: the guide's file, after the saves queued before it, read and written off the interface thread.
  using Written = std::expected<QString, PlatformError>;  // the guide's title, or why nothing was written
  CaptureWork::performOn<Written>(
      TutorialLibrary::saveQueue(), L10n::localized(QStringLiteral("Saving screenshot…")),
      [guideID, stepID, folder, edited, png]() -> Written {
        auto guide = TutorialLibrary::load(guideID, folder);
        if (!guide) return std::unexpected(toPlatformError(TutorialScreenshotError::stepMissing));
        const auto found = std::ranges::find(guide->steps, stepID, &TutorialStep::id);
        if (found == guide->steps.end()) return std::unexpected(toPlatformError(TutorialScreenshotError::stepMissing));
        auto updated = found->applyingEditedScreenshot(edited, png);
        if (!updated) return std::unexpected(toPlatformError(updated.error()));
        *found = std::move(*updated);
        if (auto saved = TutorialLibrary::save(*guide, folder); !saved) return std::unexpected(toPlatformError(saved.error()));
        return shownTitle(*guide);
      },
      [done = std::move(done)](Written written) {
        if (!written) return done(written.error());
        Toast::show(L10n::localized(QStringLiteral("Saved to “%@”"), {*written}), std::nullopt,
                    QStringLiteral("checkmark.circle"));
        done(std::nullopt);
      });
}

}  // namespace pictavo
