#include "speech/speech_decoder.h"

#include <QtGlobal>

#include <pocketsphinx.h>

#include <algorithm>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace pictavo {

struct SpeechDecoder::State {
  ps_decoder_t* decoder = nullptr;
  bool grammar = false;
  bool inUtterance = false;
  ~State() {
    if (!decoder) return;
    // A grammar search frees the list of states it is stepping only when an utterance ends, not with the
    // decoder: a stream cancelled while it hears would lose it.
    if (grammar && inUtterance) ps_end_utt(decoder);
    ps_free(decoder);
  }
};

SpeechDecoder::SpeechDecoder() : d_(std::make_unique<State>()) {}
SpeechDecoder::~SpeechDecoder() = default;

std::filesystem::path SpeechDecoder::modelFolder() { return "/usr/share/pocketsphinx/model/en-us"; }

bool SpeechDecoder::isInstalled() {
  std::error_code error;
  const auto folder = modelFolder();
  return std::filesystem::is_directory(folder / "en-us", error) &&
         std::filesystem::is_regular_file(folder / "en-us.lm.bin", error) &&
         std::filesystem::is_regular_file(folder / "cmudict-en-us.dict", error);
}

std::unique_ptr<SpeechDecoder> SpeechDecoder::make(Silence silence) {
  if (!isInstalled()) return nullptr;
  const auto folder = modelFolder();
  const std::string hmm = (folder / "en-us").string(), lm = (folder / "en-us.lm.bin").string(),
                    dict = (folder / "cmudict-en-us.dict").string();
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                 dict.c_str(), "-logfn", "/dev/null", "-remove_silence",
                                 silence == Silence::kept ? "no" : "yes", nullptr);
  if (!config) return nullptr;
  std::unique_ptr<SpeechDecoder> made(new SpeechDecoder);
  made->d_->decoder = ps_init(config);
  cmd_ln_free_r(config);  // the decoder holds its own reference
  if (!made->d_->decoder) return nullptr;
#ifdef PICTAVO_TEST_SEAMS
  // A JSGF grammar in place of the language model, since the free model reads synthetic speech badly.
  if (const QByteArray grammar = qgetenv("PICTAVO_TEST_SPEECH_GRAMMAR"); !grammar.isEmpty()) {
#ifdef __SANITIZE_ADDRESS__
    // The library's string parser never frees the grammar it parsed; only this test seam parses one.
    __lsan_disable();
#endif
    const int set = ps_set_jsgf_string(made->d_->decoder, "test", grammar.constData());
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    if (set < 0 || ps_set_search(made->d_->decoder, "test") < 0) return nullptr;
    made->d_->grammar = true;
  }
#endif
  return made;
}

bool SpeechDecoder::startUtterance() {
  d_->inUtterance = ps_start_utt(d_->decoder) >= 0;
  return d_->inUtterance;
}

bool SpeechDecoder::process(std::span<const std::int16_t> samples) {
  return samples.empty() || ps_process_raw(d_->decoder, samples.data(), samples.size(), FALSE, FALSE) >= 0;
}

bool SpeechDecoder::endUtterance() {
  d_->inUtterance = false;
  return ps_end_utt(d_->decoder) >= 0;
}

bool SpeechDecoder::inSpeech() const { return ps_get_in_speech(d_->decoder) != 0; }

QString SpeechDecoder::hypothesis() const {
  int32 score = 0;
  const char* text = ps_get_hyp(d_->decoder, &score);
  return text ? QString::fromUtf8(text).simplified() : QString();
}

std::vector<SpeechWord> SpeechDecoder::words() const {
  std::vector<SpeechWord> out;
  logmath_t* logmath = ps_get_logmath(d_->decoder);
  const double framesPerSecond = 100;  // the model's frame rate
  for (ps_seg_t* seg = ps_seg_iter(d_->decoder); seg; seg = ps_seg_next(seg)) {
    QString text = QString::fromUtf8(ps_seg_word(seg));
    // Silences, sentence marks and noises are no words.
    if (text.isEmpty() || text.startsWith(u'<') || text.startsWith(u'[') || text.startsWith(u'+')) continue;
    if (const qsizetype variant = text.indexOf(u'('); variant > 0) text.truncate(variant);
    int first = 0, last = 0;
    ps_seg_frames(seg, &first, &last);
    int32 acoustic = 0, language = 0, back = 0;
    const double posterior = logmath_exp(logmath, ps_seg_prob(seg, &acoustic, &language, &back));
    out.push_back({text, first / framesPerSecond, (last + 1) / framesPerSecond, std::clamp(posterior, 0.0, 1.0)});
  }
  return out;
}

}  // namespace pictavo
