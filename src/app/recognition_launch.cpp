#include "app/recognition_launch.h"

#include "capture/store/capture_store.h"
#include "platform/defaults/user_defaults.h"
#include "recognition/capture_recognition.h"
#include "recognition/vision_text_recognizer.h"

namespace pictavo {

void installRecognition() {
  TextRecognizer::setShared(std::make_shared<VisionTextRecognizer>());
  CaptureStore::shared().setRecognitionStarter(
      [](const QUuid& id, CaptureStore& store) { CaptureRecognition::indexText(id, store); });
}

void fillRecognitionSteps(AppDelegate::LaunchSteps& steps) {
  steps.warmUpRecognition = [] { CaptureRecognition::warmUp(); };
  steps.recogniseHistoryLater = [] { CaptureRecognition::indexHistory(CaptureStore::shared()); };
  steps.prepareTextModelsLater = [] {
    CaptureRecognition::prepareTextModels(CaptureStore::shared().indexesText(), CaptureRecognition::buildNumber(),
                                          UserDefaults::standard());
  };
}

}  // namespace pictavo
