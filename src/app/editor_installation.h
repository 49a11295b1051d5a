#pragma once

namespace pictavo {

struct ShellServices;

// The image editor in the running application: opening a history item, the quit review and the quit preparation.
void installEditor(ShellServices& services);
// Delivery, the quick panel and the screenshot session hand their document over as it is; after their own
// installation.
void installEditorOpeners();

}  // namespace pictavo
