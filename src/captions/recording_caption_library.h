#pragma once

#include "captions/recording_captions.h"

#include <QUuid>

#include <expected>
#include <optional>

namespace pictavo {

class CaptureStore;

// How the video editor loads and saves a recording's captions.
class RecordingCaptionLibrary {
 public:
  virtual ~RecordingCaptionLibrary() = default;
  virtual std::optional<RecordingCaptions> captions(const QUuid& id) const = 0;
  // None removes the item's captions.
  virtual std::expected<void, CaptionError> setCaptions(const std::optional<RecordingCaptions>& captions,
                                                        const QUuid& id) = 0;
};

// The history store's captions: "captions.json" in each item's folder. After every successful save or removal
// "Orbeni.RecordingCaptionsChanged" is posted with the store as object and the item's id.
class CaptureStoreCaptionLibrary final : public RecordingCaptionLibrary {
 public:
  explicit CaptureStoreCaptionLibrary(CaptureStore& store) : store_(store) {}

  std::optional<RecordingCaptions> captions(const QUuid& id) const override;
  std::expected<void, CaptionError> setCaptions(const std::optional<RecordingCaptions>& captions,
                                                const QUuid& id) override;

 private:
  CaptureStore& store_;
};

}  // namespace pictavo
