// POSIX only. The word search under FIND agrees with a plain search at every position, across
// the blocks that its filter compares at once.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/posix/word_search.h"

namespace {

using posix::FindWord;
using posix::PrepareWord;

TEST(WordSearchTest, FindsTheFirstOccurrenceAtEveryPositionAndLength) {
  using namespace std::string_view_literals;
  for (const std::string_view word :
       {"q"sv, "qz"sv, "the"sv, "aaab"sv, "x\0y"sv, "Ca"sv, "a longer word of twenty"sv}) {
    const posix::WordPattern pattern = PrepareWord(word);
    for (std::size_t size = 0; size < 70; ++size) {
      for (std::size_t position = 0; position + word.size() <= size; ++position) {
        std::string data(size, 'a');
        data.replace(position, word.size(), word);
        const std::size_t expected = std::string_view(data).find(word);
        EXPECT_EQ(FindWord(pattern, data.data(), data.size()), expected)
            << word << " size " << size << " at " << position;
      }
      const std::string without(size, 'a');
      const std::size_t expected = std::string_view(without).find(word);
      EXPECT_EQ(FindWord(pattern, without.data(), without.size()),
                expected == std::string_view::npos ? size : expected)
          << word << " size " << size;
    }
  }
}

TEST(WordSearchTest, ProbesTwoDifferentPositionsOfTheRarestBytes) {
  const posix::WordPattern pattern = PrepareWord("the Quiz");
  EXPECT_NE(pattern.firstProbe, pattern.secondProbe);
  EXPECT_EQ(pattern.word[pattern.firstProbe], 'Q');
  EXPECT_EQ(pattern.word[pattern.secondProbe], 'z');
}

TEST(WordSearchTest, ACandidateThatFailsTheComparisonIsPassedOver) {
  const std::string data = "thx thy thz the";
  EXPECT_EQ(FindWord(PrepareWord("the"), data.data(), data.size()), 12u);
  // Many places where the rare byte alone agrees, across several blocks of the filter.
  std::string capitals;
  for (int block = 0; block < 40; ++block) {
    capitals += "Cb Cc C";
  }
  capitals += "Ca";
  EXPECT_TRUE(PrepareWord("Ca").firstProbeAlone);
  EXPECT_EQ(FindWord(PrepareWord("Ca"), capitals.data(), capitals.size()), capitals.size() - 2);
}

}  // namespace
