// Real DOS. INCHAR.COM: waits for one key and ends with its character code, as the INCHAR of
// Z: on Linux does; TELLEXIT INCHAR shows the code. A key without a character (a function or
// arrow key) gives 0. The BIOS keyboard service reads the key without echo.
#include "platform/dos/dos_calls.h"

extern "C" [[gnu::used]] void DosMain() {
  dos::Exit(dos::ReadKey());
}
