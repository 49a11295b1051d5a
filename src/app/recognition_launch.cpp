#include "app/recognition_launch.h"

#include "app/startup_code.h"

#include "capture/delivery/delivery_hooks.h"
#include "capture/session/model/instant_text.h"
#include "capture/session/session_services.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "recognition/capture_recognition.h"
#include "recognition/ocr_language_choice.h"
#include "recognition/vision_text_recognizer.h"

namespace pictavo {
namespace {

// Instant text reads codes as well as text, and joins the text as the recognised-text window would.
class CaptureRecognitionReader final : public InstantTextReader {
 public:
  CaptureRecognitionReader(RecognitionLanguages languages, bool keepsLineBreaks)
      : languages_(std::move(languages)), keepsLineBreaks_(keepsLineBreaks) {}

  std::expected<Result, QString> read(const QImage& image, const QStringList&) override {
    auto recognized = CaptureRecognition::recognize(image, languages_);
    if (!recognized) return std::unexpected(recognized.error().message().value_or(QString()));
    Result result;
    // One piece: instant text joins nothing more.
    if (const QString text = recognized->text(keepsLineBreaks_); !text.isEmpty()) result.lines << text;
    result.codePayloads = recognized->codePayloads();
    return result;
  }

 private:
  RecognitionLanguages languages_;
  bool keepsLineBreaks_;
};

}  // namespace

void installRecognition() {
  TextRecognizer::setShared(std::make_shared<VisionTextRecognizer>());
  TextRecognizer::setPreferredLanguages([] {
    const RecognitionLanguages languages = RecognitionLanguages::automatic();
    return TextRecognizer::Languages{languages.codes, languages.detects};
  });
  CaptureStore::shared().setRecognitionStarter(
      [](const QUuid& id, CaptureStore& store) { CaptureRecognition::indexText(id, store); });
}

void fillRecognitionSteps(AppDelegate::LaunchSteps& steps) {
  steps.warmUpRecognition = [] { CaptureRecognition::warmUp(); };
  steps.recogniseHistoryLater = [] { CaptureRecognition::indexHistory(CaptureStore::shared()); };
  steps.prepareTextModelsLater = [] {
    // Its helper ends and its answer is filed on the main thread after the preparation's own trim.
    const auto run = [](std::function<void()> completion) {
      CaptureRecognition::warm(true, [completion = std::move(completion)] {
        completion();
        StartupCode::releaseLater(std::chrono::seconds(2));
      });
    };
    CaptureRecognition::prepareTextModels(CaptureStore::shared().indexesText(), CaptureRecognition::buildNumber(),
                                          UserDefaults::standard(), std::chrono::seconds(10), run);
  };
}

}  // namespace pictavo

namespace pictavo {

void installTextCapture() {
  SessionServices& session = SessionServices::shared();
  session.showRecognizedText = [](const QImage& image) {
    if (const auto& show = DeliveryHooks::shared().showRecognizedText) return show(image, std::nullopt);
    SessionServices::shared().notAvailable(L10n::localized(QStringLiteral("Recognized text")));
  };
  session.primeTextRecognition = [] { CaptureRecognition::warm(false); };
  session.copyText = [](const QImage& image, const ClipboardRequest& ticket) {
    // The choice is read now, on the main thread, as the capture finishes.
    const AppSettings& settings = AppSettings::shared();
    const RecognitionLanguages languages = OCRLanguageChoice::stored(settings);
    const bool keepsLineBreaks = OCRSettings::ocrKeepsLineBreaks(settings);
    InstantText::copyText(image, {languages.codes, keepsLineBreaks}, ticket, image,
                          SessionServices::instantTextFeedback(), {},
                          std::make_shared<CaptureRecognitionReader>(languages, keepsLineBreaks));
  };
}

}  // namespace pictavo
