// Real DOS. TELLEXIT.COM: the TELLEXIT program on DOS.
#include "platform/dos/dos_services.h"
#include "tellexit/tellexit.h"

extern "C" [[gnu::used]] void DosMain() {
  dos::RunTool("TELLEXIT", tellexit::MainRoutine);
}
