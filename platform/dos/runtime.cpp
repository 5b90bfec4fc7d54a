// Real DOS. What the compiler expects of a C++ run time in a program without a library: the
// block copies and fills it emits for arrays, and the parts of the virtual-call machinery that
// the services' tables name. Nothing is ever allocated, so nothing is ever deleted.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) {
  void* start = destination;
  asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
  return start;
}

void* memmove(void* destination, const void* source, std::size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to <= from) return memcpy(destination, source, count);
  while (count != 0) {
    --count;
    to[count] = from[count];
  }
  return destination;
}

void* memset(void* destination, int value, std::size_t count) {
  void* start = destination;
  asm volatile("rep stosb" : "+D"(destination), "+c"(count) : "a"(value) : "memory");
  return start;
}

int memcmp(const void* first, const void* second, std::size_t count) {
  const auto* left = static_cast<const unsigned char*>(first);
  const auto* right = static_cast<const unsigned char*>(second);
  for (std::size_t i = 0; i < count; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* area, int value, std::size_t count) {
  const auto* at = static_cast<const unsigned char*>(area);
  for (std::size_t i = 0; i < count; ++i) {
    if (at[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(at + i);
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// A pure virtual function is never called: every service is defined.
void __cxa_pure_virtual() {
  asm volatile("movw $0x4CFF, %ax\n\tint $0x21");
}

}  // extern "C"

namespace std {
// A position outside a text view is a fault of the program's own; it ends with 255.
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
  asm volatile("movw $0x4CFF, %ax\n\tint $0x21");
  __builtin_unreachable();
}
}  // namespace std

void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
