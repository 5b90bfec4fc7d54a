// Portable: the host and real DOS alike. The classes of operation that OPERATE.COM runs. Every
// expression is written in fixed-width types, each product and sum widened where the host's
// wider int would otherwise differ, so that both machines compute the same bits.
#include "tests/dosbox/programs/operations.h"

#include <cstring>

namespace operations {

namespace {

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using S8 = std::int8_t;
using S16 = std::int16_t;
using S32 = std::int32_t;

// The boundaries: 0, 1, the largest positive, the smallest negative and all ones, with a few
// between, for each width.
volatile const U16 kWords[] = {0, 1, 2, 7, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF, 0x1234};
// 0xFFFF and 0x10000 sit on either side of the word boundary, so 0xFFFF + 1 must carry from the
// low word into the high one, and 0x10000 - 1 must borrow back.
volatile const U32 kLongs[] = {0,          1,          0xFFFF,     0x10000,   0x7FFFFFFF,
                               0x80000000, 0xFFFFFFFF, 0x12345678, 0xFFFF0000};
volatile const U64 kQuads[] = {0, 1, 0xFFFFFFFF, 0x100000000, 0x7FFFFFFFFFFFFFFF,
                               0x8000000000000000, 0xFFFFFFFFFFFFFFFF, 0x0123456789ABCDEF};
// Bytes scatters its results over this table's length in steps of 3, so a length that is a
// multiple of 3 would leave slots unwritten there.
volatile const U8 kBytes[] = {0, 1, 0x7F, 0x80, 0xFF, 0x41, 0xC3};
// Each entry equals its own index. Shift relies on that when it takes just the first 16 for 16-bit
// operands, and Switch uses the entries as selectors.
volatile const U16 kCounts[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Taking the array by reference keeps its length in the type, so a pointer passed by mistake does
// not compile.
template <typename T, unsigned N>
constexpr unsigned Count(const volatile T (&)[N]) {
  return N;
}

// One line: the case's name, its index and the value's bytes in hex, lowest first.
void Line(Report& report, const char* name, unsigned index, const void* value, unsigned size) {
  // Nothing checks the room: besides the name a line takes at most 23 characters (two blanks, four
  // index digits, sixteen value digits, the line feed), so a name may have up to 41.
  char line[64];
  unsigned at = 0;
  while (*name != 0) line[at++] = *name++;
  line[at++] = ' ';
  const char digits[] = "0123456789abcdef";
  // The index is written highest digit first, unlike the value: index 58 shows as 003a, while the
  // word 0x1234 shows as 3412 on a little-endian machine. An index above 0xFFFF would lose its
  // upper bits.
  line[at++] = digits[(index >> 12) & 15];
  line[at++] = digits[(index >> 8) & 15];
  line[at++] = digits[(index >> 4) & 15];
  line[at++] = digits[index & 15];
  line[at++] = ' ';
  // Holds the widest value, 64 bits; a larger `size` would overrun it.
  U8 bytes[8];
  std::memcpy(bytes, value, size);
  for (unsigned byte = 0; byte < size; ++byte) {
    line[at++] = digits[bytes[byte] >> 4];
    line[at++] = digits[bytes[byte] & 15];
  }
  line[at++] = '\n';
  report.write(report.sink, line, static_cast<U16>(at));
}

// The argument's type decides how many digits are printed. Callers therefore cast each result to a
// fixed width: an uncast U16 expression could be an int, whose size differs between the two
// machines.
template <typename T>
void Value(Report& report, const char* name, unsigned index, T value) {
  Line(report, name, index, &value, sizeof value);
}

// Sums and differences, with the carry and borrow chains of 16, 32 and 64 bits.
void Carry(Report& report) {
  unsigned index = 0;
  // The index is i * 10 + j, so a differing line leads back to its operands: 003a is 58, the pair
  // 0x8000 and 0xFFFF, whose sum 0x17FFF is cut to 0x7FFF and whose difference is 0x8001.
  for (unsigned i = 0; i < Count(kWords); ++i) {
    for (unsigned j = 0; j < Count(kWords); ++j) {
      const U16 a = kWords[i];
      const U16 b = kWords[j];
      Value(report, "add16", index, static_cast<U16>(U32{a} + b));
      Value(report, "sub16", index, static_cast<U16>(U32{a} - b));
      ++index;
    }
  }
  // The numbering can restart because the width in the case's name keeps the lines distinct.
  index = 0;
  for (unsigned i = 0; i < Count(kLongs); ++i) {
    for (unsigned j = 0; j < Count(kLongs); ++j) {
      const U32 a = kLongs[i];
      const U32 b = kLongs[j];
      Value(report, "add32", index, static_cast<U32>(a + b));
      Value(report, "sub32", index, static_cast<U32>(a - b));
      ++index;
    }
  }
  index = 0;
  for (unsigned i = 0; i < Count(kQuads); ++i) {
    for (unsigned j = 0; j < Count(kQuads); ++j) {
      const U64 a = kQuads[i];
      const U64 b = kQuads[j];
      Value(report, "add64", index, static_cast<U64>(a + b));
      Value(report, "sub64", index, static_cast<U64>(a - b));
      // Depends on `a` alone, so the value repeats for each `j`. For 1 the borrow runs through all
      // 64 bits and gives all ones.
      Value(report, "neg64", index, static_cast<U64>(U64{0} - a));
      ++index;
    }
  }
}

// Six comparisons as the bits of one byte, from branches.
template <typename T>
U8 Compared(T a, T b) {
  // Consistent branches can give three values: 0x23 for less, 0x2c for greater and 0x1a for equal.
  // Any other byte means that single comparisons disagree.
  U8 bits = 0;
  if (a < b) bits |= 1;
  if (a <= b) bits |= 2;
  if (a > b) bits |= 4;
  if (a >= b) bits |= 8;
  if (a == b) bits |= 16;
  if (a != b) bits |= 32;
  return bits;
}

void Compare(Report& report) {
  unsigned index = 0;
  for (unsigned i = 0; i < Count(kWords); ++i) {
    for (unsigned j = 0; j < Count(kWords); ++j) {
      const U16 a = kWords[i];
      const U16 b = kWords[j];
      Value(report, "cmpu16", index, Compared(a, b));
      // The same bits read as signed numbers: 0x8000 against 1 is greater unsigned (0x2c), but
      // -32768 against 1 is less (0x23).
      Value(report, "cmps16", index, Compared(static_cast<S16>(a), static_cast<S16>(b)));
      // The same, as values rather than branches.
      Value(report, "lessu16", index, static_cast<U8>(a < b));
      Value(report, "lesss16", index, static_cast<U8>(static_cast<S16>(a) < static_cast<S16>(b)));
      ++index;
    }
  }
  index = 0;
  for (unsigned i = 0; i < Count(kLongs); ++i) {
    for (unsigned j = 0; j < Count(kLongs); ++j) {
      const U32 a = kLongs[i];
      const U32 b = kLongs[j];
      Value(report, "cmpu32", index, Compared(a, b));
      Value(report, "cmps32", index, Compared(static_cast<S32>(a), static_cast<S32>(b)));
      ++index;
    }
  }
  index = 0;
  for (unsigned i = 0; i < Count(kQuads); ++i) {
    for (unsigned j = 0; j < Count(kQuads); ++j) {
      Value(report, "cmpu64", index, Compared(U64{kQuads[i]}, U64{kQuads[j]}));
      ++index;
    }
  }
}

// Shifts by 0 to 31 (to 15 for 16 bits), by counts known only when the program runs, and by
// constants.
void Shift(Report& report) {
  unsigned index = 0;
  for (unsigned i = 0; i < Count(kLongs); ++i) {
    // Every count stays below 32, since shifting a 32-bit value by its full width is undefined in
    // C++.
    for (unsigned n = 0; n < Count(kCounts); ++n) {
      const U32 a = kLongs[i];
      const U16 count = kCounts[n];
      Value(report, "shl32", index, static_cast<U32>(a << count));
      Value(report, "shr32", index, static_cast<U32>(a >> count));
      // The signed operand makes the shift copy the sign bit downwards: 0xFFFF0000 by 16 gives
      // 0xFFFFFFFF, where shr32 gives 0x0000FFFF.
      Value(report, "sar32", index, static_cast<S32>(static_cast<S32>(a) >> count));
      ++index;
    }
  }
  index = 0;
  for (unsigned i = 0; i < Count(kWords); ++i) {
    for (unsigned n = 0; n < 16; ++n) {
      const U16 a = kWords[i];
      const U16 count = kCounts[n];
      Value(report, "shl16", index, static_cast<U16>(U32{a} << count));
      Value(report, "shr16", index, static_cast<U16>(a >> count));
      Value(report, "sar16", index, static_cast<S16>(static_cast<S16>(a) >> count));
      ++index;
    }
    const U16 a = kWords[i];
    // There are ten words but nine longs, so the last round wraps to the first long instead of
    // reading past the table.
    const U32 wide = kLongs[i % Count(kLongs)];
    // Traced for 0x8001: 0x40008 ^ 0x0400 ^ 0x0001 is 0x40409, cut to 0x0409.
    Value(report, "const16", i, static_cast<U16>((U32{a} << 3) ^ (a >> 5) ^ (a >> 15)));
    Value(report, "constsar16", i, static_cast<S16>(static_cast<S16>(a) >> 7));
    Value(report, "const32", i, static_cast<U32>((wide << 7) ^ (wide >> 9) ^ (wide >> 31)));
    Value(report, "constsar32", i, static_cast<S32>(static_cast<S32>(wide) >> 13));
    // Exchanges the two halves: 0x12345678 becomes 0x56781234.
    Value(report, "const32by16", i, static_cast<U32>((wide << 16) | (wide >> 16)));
  }
}

// Products, quotients and remainders of 16 and 32 bits, signed and unsigned; no divisor is 0
// and no signed quotient overflows.
void MulDiv(Report& report) {
  unsigned index = 0;
  for (unsigned i = 0; i < Count(kWords); ++i) {
    for (unsigned j = 0; j < Count(kWords); ++j) {
      const U16 a = kWords[i];
      const U16 b = kWords[j];
      const auto sa = static_cast<S16>(a);
      const auto sb = static_cast<S16>(b);
      // Without the widening the host would multiply as signed int, and 0xFFFF * 0xFFFF would
      // overflow it. As U32 the product is 0xFFFE0001, of which this line keeps 0x0001 and the
      // next all of it.
      Value(report, "mul16", index, static_cast<U16>(U32{a} * b));
      Value(report, "mul16to32", index, static_cast<U32>(U32{a} * b));
      Value(report, "smul16to32", index, static_cast<S32>(S32{sa} * sb));
      // A skipped division writes no line, yet the index still advances below, so it goes on
      // naming the same pair of operands.
      if (b != 0) {
        Value(report, "divu16", index, static_cast<U16>(a / b));
        Value(report, "remu16", index, static_cast<U16>(a % b));
        // -32768 / -1 would be 32768, which no S16 holds. Other quotients are cut toward zero and
        // the remainder takes the dividend's sign: -32767 by 2 gives -16383 and -1.
        if (!(sa == -32768 && sb == -1)) {
          Value(report, "divs16", index, static_cast<S16>(sa / sb));
          Value(report, "rems16", index, static_cast<S16>(sa % sb));
        }
      }
      ++index;
    }
  }
  index = 0;
  for (unsigned i = 0; i < Count(kLongs); ++i) {
    for (unsigned j = 0; j < Count(kLongs); ++j) {
      const U32 a = kLongs[i];
      const U32 b = kLongs[j];
      const auto sa = static_cast<S32>(a);
      const auto sb = static_cast<S32>(b);
      Value(report, "mul32", index, static_cast<U32>(a * b));
      if (b != 0) {
        Value(report, "divu32", index, static_cast<U32>(a / b));
        Value(report, "remu32", index, static_cast<U32>(a % b));
        // This quotient does not fit in 32 bits either, and the division would be undefined on the
        // host as well.
        if (!(sa == INT32_MIN && sb == -1)) {
          Value(report, "divs32", index, static_cast<S32>(sa / sb));
          Value(report, "rems32", index, static_cast<S32>(sa % sb));
        }
      }
      ++index;
    }
  }
}

// Byte arithmetic that wraps, sign and zero extension, and bytes stored and read back.
void Bytes(Report& report) {
  U8 stored[Count(kBytes)] = {};
  unsigned index = 0;
  for (unsigned i = 0; i < Count(kBytes); ++i) {
    const U8 a = kBytes[i];
    // The inner cast to S8 makes the sign: 0x80 becomes -128 and so 0xFF80, while the zero
    // extension below keeps 0x00000080.
    Value(report, "sext16", i, static_cast<S16>(static_cast<S8>(a)));
    Value(report, "sext32", i, static_cast<S32>(static_cast<S8>(a)));
    Value(report, "zext32", i, static_cast<U32>(a));
    // Steps of 3 over seven slots visit 0, 3, 6, 2, 5, 1, 4, each once. Slot 1, for example, gets
    // the sixth byte: 0x41 ^ 0x5A is 0x1B.
    stored[(i * 3) % Count(kBytes)] = static_cast<U8>(a ^ 0x5A);
    for (unsigned j = 0; j < Count(kBytes); ++j) {
      const U8 b = kBytes[j];
      // Operands are promoted to int, so the cast does the wrapping: 0xFF + 1 gives 0, and 0 - 1
      // below gives 0xFF.
      Value(report, "add8", index, static_cast<U8>(a + b));
      Value(report, "sub8", index, static_cast<U8>(a - b));
      Value(report, "and8", index, static_cast<U8>(a & ~b));
      Value(report, "cmp8", index, Compared(a, b));
      Value(report, "scmp8", index, Compared(static_cast<S8>(a), static_cast<S8>(b)));
      ++index;
    }
  }
  // Read back only after the loop above, because the slots are filled out of order.
  for (unsigned i = 0; i < Count(kBytes); ++i) Value(report, "stored", i, stored[i]);
  // A word assembled from bytes and taken apart again.
  for (unsigned i = 0; i + 1 < Count(kBytes); ++i) {
    // The earlier byte becomes the low half: 0x41 and 0xC3 make 0xC341, which the next line turns
    // into 0x41C3.
    const auto word = static_cast<U16>(kBytes[i] | kBytes[i + 1] << 8);
    Value(report, "halves", i, static_cast<U16>(static_cast<U8>(word >> 8) | (word & 0xFF) << 8));
  }
}

// A dense switch, which the compiler makes a table of jumps, and a sparse one.
U16 Dense(U16 value) {
  switch (value) {
    case 0: return 0x1111;
    case 1: return 0x2222;
    case 2: return 0x3333;
    case 3: return 0x4444;
    case 4: return 0x5555;
    case 5: return 0x6666;
    case 6: return 0x7777;
    case 7: return 0x8888;
    case 8: return 0x9999;
    case 9: return 0xAAAA;
    case 10: return 0xBBBB;
    default: return 0xDEAD;
  }
}

U16 Sparse(U16 value) {
  switch (value) {
    case 0x0001: return 1;
    case 0x0100: return 2;
    case 0x7FFF: return 3;
    case 0x8000: return 4;
    case 0xFFFF: return 5;
    default: return 0;
  }
}

void Switch(Report& report) {
  // Selectors 0 to 10 each reach a case of their own; 11 to 31 take the default.
  for (unsigned i = 0; i < Count(kCounts); ++i) Value(report, "dense", i, Dense(kCounts[i]));
  for (unsigned i = 0; i < Count(kWords); ++i) Value(report, "sparse", i, Sparse(kWords[i]));
}

// Calls through pointers and virtual calls, recursion, and arguments on the stack.
struct Shape {
  virtual ~Shape() = default;
  virtual U32 Area(U16 size) const = 0;
  // Circle does not override this, so its "corners" lines show that the base's entry is called.
  virtual U16 Corners() const { return 0; }
};
struct Square final : Shape {
  U32 Area(U16 size) const override { return U32{size} * size; }
  U16 Corners() const override { return 4; }
};
struct Triangle final : Shape {
  U32 Area(U16 size) const override { return U32{size} * size / 2; }
  U16 Corners() const override { return 3; }
};
struct Circle final : Shape {
  // Multiplying before dividing keeps the precision: size 2 gives 1420 / 113, which is 12. The
  // product fits 32 bits for sizes up to 3478; Calls passes at most 1023.
  U32 Area(U16 size) const override { return U32{size} * size * 355 / 113; }
};

U16 Twice(U16 value) { return static_cast<U16>(value * 2U); }
U16 Negated(U16 value) { return static_cast<U16>(0U - value); }
U16 Swapped(U16 value) { return static_cast<U16>(value >> 8 | value << 8); }

// Both calls recurse, so the work grows steeply with `n` while the stack holds about `n` frames:
// 20 gives 6765 after 21891 calls.
U32 Fibonacci(U16 n) { return n < 2 ? n : Fibonacci(static_cast<U16>(n - 1)) + Fibonacci(static_cast<U16>(n - 2)); }

// The inner call's result becomes the outer call's argument, so a value must survive nested
// frames. Calls uses (2, 3), which gives 9; slightly larger arguments recurse far deeper.
U16 Ackermann(U16 m, U16 n) {
  if (m == 0) return static_cast<U16>(n + 1);
  if (n == 0) return Ackermann(static_cast<U16>(m - 1), 1);
  return Ackermann(static_cast<U16>(m - 1), Ackermann(m, static_cast<U16>(n - 1)));
}

// More arguments than registers: the rest go on the stack.
[[gnu::noinline]] U32 Mixed(U8 a, U16 b, U32 c, U16 d, U8 e, U32 f, U16 g, U64 h) {
  // Each argument has a factor of its own, so two that were exchanged or misread on the stack
  // would normally change the sum. `h` is shifted before it is narrowed, which brings bit 32 of
  // the quad into the result.
  return static_cast<U32>(a + U32{b} * 3U + c * 5U + U32{d} * 7U + U32{e} * 11U + f * 13U +
                          U32{g} * 17U + static_cast<U32>(h >> 1) * 19U);
}

void Calls(Report& report) {
  U16 (*const kFunctions[])(U16) = {Twice, Negated, Swapped};
  // Volatile, so that the targets of the calls below are not known when the program is compiled.
  // The values must stay below 3, the length of both tables they index.
  volatile const U16 pick[] = {2, 0, 1, 1, 2};
  // The words start at the fourth: the first round calls Swapped on 7 and writes 0x0700.
  for (unsigned i = 0; i < Count(pick); ++i)
    Value(report, "pointer", i, kFunctions[pick[i]](kWords[i + 3]));
  const Square square;
  const Triangle triangle;
  const Circle circle;
  const Shape* const shapes[] = {&square, &triangle, &circle};
  for (unsigned i = 0; i < Count(kWords); ++i) {
    const Shape& shape = *shapes[pick[i % Count(pick)]];
    // The mask limits the size to 1023, which keeps the products in Area within 32 bits.
    Value(report, "virtual", i, shape.Area(static_cast<U16>(kWords[i] & 0x3FF)));
    Value(report, "corners", i, shape.Corners());
  }
  volatile const U16 depth[] = {0, 1, 2, 10, 20};
  for (unsigned i = 0; i < Count(depth); ++i) Value(report, "fibonacci", i, Fibonacci(depth[i]));
  volatile const U16 m = 2;
  volatile const U16 n = 3;
  Value(report, "ackermann", 0, Ackermann(m, n));
  // Stops one short because the next long is read too; tables that could run out sooner are
  // indexed modulo their length.
  for (unsigned i = 0; i + 1 < Count(kLongs); ++i) {
    Value(report, "mixed", i,
          Mixed(kBytes[i % Count(kBytes)], kWords[i], kLongs[i], kWords[i + 1],
                kBytes[(i + 1) % Count(kBytes)], kLongs[i + 1], kWords[(i + 2) % Count(kWords)],
                kQuads[i % Count(kQuads)]));
  }
}

bool Same(const char* a, const char* b) {
  // A shorter `b` ends the loop as well, since its NUL differs from the character in `a`. The
  // names are the same only if both stand at their NUL afterwards.
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace

bool RunClass(const char* name, Report& report) {
  // In the order of kClasses: the index of the matching name picks the function, so a new class
  // goes at the same place in both lists.
  void (*const kRuns[])(Report&) = {Carry, Compare, Shift, MulDiv, Bytes, Switch, Calls};
  for (unsigned i = 0; i < sizeof kRuns / sizeof kRuns[0]; ++i) {
    if (Same(name, kClasses[i])) {
      kRuns[i](report);
      return true;
    }
  }
  // No line has been written by now; both main programs turn this into exit code 1.
  return false;
}

}  // namespace operations
