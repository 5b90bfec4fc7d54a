// Real DOS, the 8086 build on its way. WORDHUNT's portable code as one MSP430 module: the
// tool's routine on the services that the 8086 run time will provide, which the module only
// names. The build translates the module and assembles it under nasm's `cpu 8086`.
#include "toolkit/services.h"
#include "wordhunt/wordhunt.h"

extern "C" toolkit::Services* MachineServices();

extern "C" void DosMain() {
  wordhunt::MainRoutine(*MachineServices());
}
