#pragma once

#include "captions/speech/caption_transcriber.h"

namespace pictavo::CaptionTranscriber {

// Whether the on-device recogniser serves a language (its installed model's).
bool recognizerServes(const QString& locale);

// The whole file decoded as one utterance by the on-device recogniser; silence gives no words, not an error.
std::expected<Words, CaptionError> recognizerWords(const std::filesystem::path& audio, const QString& locale,
                                                   const std::atomic<bool>& cancelled);

}  // namespace pictavo::CaptionTranscriber
