#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pictavo {

// One FFmpeg audio filter run on interleaved 48 kHz float samples as they come: pushed in, pulled out as soon as
// the filter has them. Used from one thread.
class AudioFilterGraph {
 public:
  AudioFilterGraph();
  ~AudioFilterGraph();
  AudioFilterGraph(const AudioFilterGraph&) = delete;
  AudioFilterGraph& operator=(const AudioFilterGraph&) = delete;

  // `filter` with its options ("afftdn", "atempo" with "tempo=1.5") over `channels` channels (1 or 2); false when
  // the filter is missing or does not take them.
  bool open(const std::string& filter, const std::string& options, int channels);
  static bool exists(const std::string& filter);

  bool push(const float* samples, int frames);
  // The end of the input: what the filter still holds comes out on the next pulls.
  bool finish();
  // Appends everything the filter has ready; false on a filter error.
  bool pull(std::vector<float>& out);

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace pictavo
