#pragma once

namespace pictavo {

// Spoken labels on both canvases: the controller factory of the screenshot session and the image editor, and
// the microphone as the sound server answers for it.
void installVoice();

}  // namespace pictavo
