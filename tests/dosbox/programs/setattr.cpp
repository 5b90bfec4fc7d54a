// Real DOS. SETATTR.COM, a test program: SETATTR ATTRIBUTES FILE gives FILE the attributes
// ATTRIBUTES (a decimal number: 2 hidden, 4 system) through 43h, sub-function 01h, and reads
// them back through sub-function 00h. It ends with 0 when the file holds them, 1 when the kernel
// took the request but keeps other attributes (DOSBox 0.74 keeps none on a folder), and 2 when
// it refused the request.
#include <array>
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_services.h"
#include "tests/dosbox/programs/child_command.h"
#include "toolkit/console.h"

extern "C" [[gnu::used]] void DosMain() {
  dos::DosServices services;
  std::array<toolkit::Byte, 64> number{};
  std::array<toolkit::Byte, 64> file{};
  const toolkit::Byte* end = test_programs::TailEnd(services.Psp());
  test_programs::TakeWord(test_programs::TakeWord(services.Psp().bytes.data() + 0x81, end, number),
                          end, file);
  const toolkit::Byte* digits = number.data();
  const std::uint16_t wanted = toolkit::ParseDecimal(digits);
  std::uint16_t result = 0;
  if (!dos::FileRequest(0x4301, wanted, file.data(), result)) dos::Exit(2);
  std::uint16_t held = 0;
  if (!dos::GetAttributes(file.data(), held)) dos::Exit(2);
  dos::Exit((held & 0x07) == wanted ? 0 : 1);
}
