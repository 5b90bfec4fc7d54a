// Real DOS. WORDHUNT.COM: the WORDHUNT program on DOS.
#include "platform/dos/dos_services.h"
#include "wordhunt/wordhunt.h"

extern "C" [[gnu::used]] void DosMain() {
  dos::RunTool("WORDHUNT", wordhunt::MainRoutine);
}
