// POSIX only. FIND's word search: a filter on two bytes of the word over 64 positions at a time
// (16 where the processor lacks AVX2), then an exact comparison where both bytes agree.
#include "platform/posix/word_search.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace posix {

namespace {

// How common a byte is in text, from 0 (rare) to 255 (the blank); the filter probes the word
// at its two rarest bytes so that few positions pass it.
constexpr std::array<unsigned char, 256> MakeCommonness() {
  std::array<unsigned char, 256> commonness{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    commonness[byte] = 10;
  }
  constexpr std::string_view kLowerByFrequency = "etaoinshrdlcumwfgypbvkjxqz";
  constexpr std::string_view kUpperByFrequency = "ETAOINSHRDLCUMWFGYPBVKJXQZ";
  for (std::size_t rank = 0; rank < kLowerByFrequency.size(); ++rank) {
    commonness[static_cast<unsigned char>(kLowerByFrequency[rank])] =
        static_cast<unsigned char>(240 - 4 * rank);
    commonness[static_cast<unsigned char>(kUpperByFrequency[rank])] =
        static_cast<unsigned char>(120 - 2 * rank);
  }
  for (char digit = '0'; digit <= '9'; ++digit) {
    commonness[static_cast<unsigned char>(digit)] = 110;
  }
  for (char mark : std::string_view(".,;:()-_\"'=/*<>{}[]")) {
    commonness[static_cast<unsigned char>(mark)] = 100;
  }
  commonness[' '] = 255;
  commonness['\t'] = 150;
  commonness['\r'] = 150;
  commonness['\n'] = 150;
  commonness[0] = 90;  // binary files hold runs of NUL
  return commonness;
}

constexpr std::array<unsigned char, 256> kCommonness = MakeCommonness();

// Capitals, digits, punctuation and control bytes are rare enough for the filter to compare
// one byte; small letters and blanks are not.
constexpr unsigned char kRareEnoughAlone = 112;

unsigned char CommonnessAt(std::string_view word, std::size_t position) {
  return kCommonness[static_cast<unsigned char>(word[position])];
}

bool MatchesAt(const WordPattern& pattern, const char* data, std::size_t start) {
  return std::memcmp(data + start, pattern.word.data(), pattern.word.size()) == 0;
}

std::size_t FindByte(char byte, const char* data, std::size_t size) {
  const void* hit = std::memchr(data, byte, size);
  return hit == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
}

#if defined(__x86_64__)

// Checks the candidates of a block whose first start is `start`; the offset of a match, or
// `none`.
std::size_t CheckCandidates(const WordPattern& pattern, const char* data, std::size_t start,
                            std::uint64_t candidates, std::size_t none) {
  while (candidates != 0) {
    const std::size_t offset = start + static_cast<std::size_t>(__builtin_ctzll(candidates));
    if (MatchesAt(pattern, data, offset)) {
      return offset;
    }
    candidates &= candidates - 1;
  }
  return none;
}

// Bit i set when the probe bytes agree at the i-th of 32 starts: both, or the first alone.
template <bool kFirstAlone>
__attribute__((target("avx2"))) inline std::uint32_t WideBlock(const char* firstColumn,
                                                               const char* secondColumn,
                                                               const __m256i& firstNeedle,
                                                               const __m256i& secondNeedle) {
  const __m256i first = _mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(firstColumn)), firstNeedle);
  if constexpr (kFirstAlone) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(first));
  }
  const __m256i second = _mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(secondColumn)), secondNeedle);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(first, second)));
}

// Filters 64 starts at a time while all of them are valid, so that every load ends inside the
// data; gives the match or `lastStart + 1` as the first start it has not looked at.
template <bool kFirstAlone>
__attribute__((target("avx2"))) std::size_t FilterWide(const WordPattern& pattern, const char* data,
                                                       std::size_t lastStart, std::size_t& start) {
  const __m256i firstNeedle = _mm256_set1_epi8(pattern.word[pattern.firstProbe]);
  const __m256i secondNeedle = _mm256_set1_epi8(pattern.word[pattern.secondProbe]);
  const char* firstColumn = data + pattern.firstProbe;
  const char* secondColumn = data + pattern.secondProbe;
  const std::size_t none = lastStart + 1;
  for (; start + 64 <= none; start += 64) {
    const std::uint64_t candidates =
        WideBlock<kFirstAlone>(firstColumn + start, secondColumn + start, firstNeedle,
                               secondNeedle) |
        (static_cast<std::uint64_t>(WideBlock<kFirstAlone>(
             firstColumn + start + 32, secondColumn + start + 32, firstNeedle, secondNeedle))
         << 32);
    if (candidates != 0) {
      if (const std::size_t hit = CheckCandidates(pattern, data, start, candidates, none);
          hit != none) {
        return hit;
      }
    }
  }
  return none;
}

// The same with SSE2, which every x86-64 processor has, 16 starts at a time.
std::size_t FilterNarrow(const WordPattern& pattern, const char* data, std::size_t lastStart,
                         std::size_t& start) {
  const __m128i firstNeedle = _mm_set1_epi8(pattern.word[pattern.firstProbe]);
  const __m128i secondNeedle = _mm_set1_epi8(pattern.word[pattern.secondProbe]);
  const char* firstColumn = data + pattern.firstProbe;
  const char* secondColumn = data + pattern.secondProbe;
  const std::size_t none = lastStart + 1;
  for (; start + 16 <= none; start += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstColumn + start));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(secondColumn + start));
    const std::uint64_t candidates = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(first, firstNeedle), _mm_cmpeq_epi8(second, secondNeedle))));
    if (candidates != 0) {
      if (const std::size_t hit = CheckCandidates(pattern, data, start, candidates, none);
          hit != none) {
        return hit;
      }
    }
  }
  return none;
}

// Asked of the processor itself at the first search, not through the compiler's feature check,
// whose start-up code asks every question at every start of either tool; where each question
// traps to a hypervisor that is a good part of TELLEXIT's own cost. AVX2 counts when the system
// also saves the wide registers.
bool AskWideVectors() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
    return false;
  }
  unsigned low = 0;
  unsigned high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr unsigned kVectorState = 0x6;  // the XMM and YMM halves
  if ((low & kVectorState) != kVectorState) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

bool HasWideVectors() {
  static const bool wide = AskWideVectors();
  return wide;
}

#endif

}  // namespace

WordPattern PrepareWord(std::string_view word) {
  WordPattern pattern;
  pattern.word = word;
  for (std::size_t position = 1; position < word.size(); ++position) {
    if (CommonnessAt(word, position) < CommonnessAt(word, pattern.firstProbe)) {
      pattern.firstProbe = position;
    }
  }
  pattern.secondProbe = word.size() > 1 && pattern.firstProbe == 0 ? 1 : 0;
  for (std::size_t position = 0; position < word.size(); ++position) {
    if (position != pattern.firstProbe &&
        CommonnessAt(word, position) < CommonnessAt(word, pattern.secondProbe)) {
      pattern.secondProbe = position;
    }
  }
  pattern.firstProbeAlone = CommonnessAt(word, pattern.firstProbe) < kRareEnoughAlone;
  return pattern;
}

std::size_t FindWord(const WordPattern& pattern, const char* data, std::size_t size) {
  const std::size_t length = pattern.word.size();
  if (length > size) {
    return size;
  }
  if (length == 1) {
    return FindByte(pattern.word.front(), data, size);
  }
  // Every start in [0, lastStart] leaves room for the whole word.
  const std::size_t lastStart = size - length;
  std::size_t start = 0;
#if defined(__x86_64__)
  // The wide filter leaves fewer than 64 starts, which the narrow one takes on.
  std::size_t hit = lastStart + 1;
  if (HasWideVectors()) {
    hit = pattern.firstProbeAlone ? FilterWide<true>(pattern, data, lastStart, start)
                                  : FilterWide<false>(pattern, data, lastStart, start);
  }
  if (hit > lastStart) {
    hit = FilterNarrow(pattern, data, lastStart, start);
  }
  if (hit <= lastStart) {
    return hit;
  }
#endif
  const char firstByte = pattern.word[pattern.firstProbe];
  const char secondByte = pattern.word[pattern.secondProbe];
  for (; start <= lastStart; ++start) {
    if (data[start + pattern.firstProbe] == firstByte &&
        data[start + pattern.secondProbe] == secondByte && MatchesAt(pattern, data, start)) {
      return start;
    }
  }
  return size;
}

}  // namespace posix
