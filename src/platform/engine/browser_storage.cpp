#include "platform/engine/browser_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#endif

namespace stopline::engine::browser {

#ifdef __EMSCRIPTEN__
// The page's side (web/stopline.js) lives on the browser's main thread, with the file system.
void storeWritten() {
  MAIN_THREAD_ASYNC_EM_ASM({
    if (Module.stoplineStoreWritten) Module.stoplineStoreWritten();
  });
}

bool storageRefused() {
  return MAIN_THREAD_EM_ASM_INT({ return Module.stoplineStorageRefused ? 1 : 0; }) != 0;
}
#else
void storeWritten() {}
bool storageRefused() { return false; }
#endif

}  // namespace stopline::engine::browser
