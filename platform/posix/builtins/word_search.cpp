// POSIX only. FIND's word search: a filter on two bytes of the word over 16 positions at a time,
// then an exact comparison where both bytes agree.
#include "platform/posix/builtins/word_search.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

WordPattern PrepareWord(std::string_view word) {
  WordPattern pattern;
  pattern.word = word;
  for (std::size_t position = 1; position < word.size(); ++position) {
    if (CommonnessAt(word, position) < CommonnessAt(word, pattern.firstProbe)) {
      pattern.firstProbe = position;
    }
  }
  pattern.secondProbe = pattern.firstProbe == 0 ? 1 : 0;
  for (std::size_t position = 0; position < word.size(); ++position) {
    if (position != pattern.firstProbe &&
        CommonnessAt(word, position) < CommonnessAt(word, pattern.secondProbe)) {
      pattern.secondProbe = position;
    }
  }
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
  const char firstByte = pattern.word[pattern.firstProbe];
  const char secondByte = pattern.word[pattern.secondProbe];
  std::size_t start = 0;
#if defined(__SSE2__)
  const __m128i firstNeedle = _mm_set1_epi8(firstByte);
  const __m128i secondNeedle = _mm_set1_epi8(secondByte);
  const char* firstColumn = data + pattern.firstProbe;
  const char* secondColumn = data + pattern.secondProbe;
  // Sixteen starts at a time while all of them are valid; each load then ends inside the data.
  while (start + 16 <= lastStart + 1) {
    const __m128i first =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstColumn + start));
    const __m128i second =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(secondColumn + start));
    unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(first, firstNeedle), _mm_cmpeq_epi8(second, secondNeedle))));
    while (candidates != 0) {
      const std::size_t offset = start + static_cast<std::size_t>(__builtin_ctz(candidates));
      if (MatchesAt(pattern, data, offset)) {
        return offset;
      }
      candidates &= candidates - 1;
    }
    start += 16;
  }
#endif
  for (; start <= lastStart; ++start) {
    if (data[start + pattern.firstProbe] == firstByte &&
        data[start + pattern.secondProbe] == secondByte && MatchesAt(pattern, data, start)) {
      return start;
    }
  }
  return size;
}

}  // namespace posix
