// POSIX only. The 8.3 view of a host directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/short_names.h"

namespace posix {
namespace {

TEST(ValidDosName, AcceptsOnlyWhatDosCouldStore) {
  struct Case {
    std::string name;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"A", true},
      {"README.TXT", true},
      {"readme.txt", true},
      {"ABCDEFGH.ABC", true},
      {"~$X_1-2.{}", true},
      {"\xE9T\xE9.TXT", true},
      {"ABCDEFGHI", false},
      {"A.ABCD", false},
      {"A.B.C", false},
      {"A.", false},
      {"Long name", false},
      {"A+B", false},
      {"A,B", false},
      {"A;B", false},
      {"A=B", false},
      {"A[1]", false},
      {"A|B", false},
      {"A\"B", false},
      {"A<B>", false},
      {"A\tB", false},
      {"A\x7F", false},
      {"", false},
      // C1 controls, as a byte and in UTF-8, are controls as C0 ones are; a byte 9Bh that
      // continues a UTF-8 character (U+011B) is none.
      {"\x9B"
       "2J",
       false},
      {"A\xC2\x9B"
       "2J",
       false},
      {"A\xC2\x85", false},
      {"\xC4\x9B.TXT", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDosName(c.name), c.valid) << c.name;
}

// One directory's sorted listing and the 8.3 name that each entry must show.
void ExpectView(const std::vector<std::pair<std::string, std::string>>& expected) {
  std::vector<std::string> names;
  for (const auto& [host, shortName] : expected) names.push_back(host);
  ASSERT_TRUE(std::is_sorted(names.begin(), names.end()));
  const std::vector<std::string> shown = ShortNames(names);
  ASSERT_EQ(shown.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(shown[i], expected[i].second) << names[i];
  }
}

TEST(ShortNames, ValidNamesShowInCapitalsAndOthersGetTheLowestFreeAlias) {
  ExpectView({
      {"A.TXT", "A.TXT"},
      {"Long name two.txt", "LONGNA~1.TXT"},
      {"Long name.txt", "LONGNA~2.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"b.jpeg", "B~1.JPE"},
      {"makefile", "MAKEFILE"},
      {"x+y=z", "XYZ~1"},
      {"\x9B"
       "2J.TXT",
       "2J~1.TXT"},
  });
}

TEST(ShortNames, ANameWhoseCapitalsAreTakenGetsAnAliasInListingOrder) {
  // "README.TXT" sorts first and keeps the plain name; the others are aliased in order.
  ExpectView({
      {"README.TXT", "README.TXT"},
      {"ReadMe.txt", "README~1.TXT"},
      {"readme.txt", "README~2.TXT"},
  });
}

TEST(ShortNames, NoAliasEqualsAnotherNameOfTheDirectory) {
  // The host already holds the names that the first two numbers would give.
  ExpectView({
      {"LONGNA~1.TXT", "LONGNA~1.TXT"},
      {"Long name.txt", "LONGNA~3.TXT"},
      {"longna~2.txt", "LONGNA~2.TXT"},
  });
}

TEST(ShortNames, NoNameComesOutEmpty) {
  ExpectView({
      {"+++", "~1"},
      {"+++.txt", "~1.TXT"},
      {";;;.;;", "~2"},
  });
}

TEST(ShortNames, AnAliasNeverSplitsAUtf8Character) {
  ExpectView({
      {"ab\u20AC\u20AC\u20AC\u20AC.txt", "AB\u20AC~1.TXT"},
      {"x.\u00E9\u20AC", "X~1.\u00E9"},
      // Bytes that are no UTF-8 are cut as bytes.
      {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9.txt", "\xE9\xE9\xE9\xE9\xE9\xE9~1.TXT"},
  });
}

TEST(ShortNames, TheNumberGrowsIntoTheNameAndStaysUniqueInALargeDirectory) {
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i) names.push_back("Report " + std::to_string(100000 + i) + ".txt");
  std::sort(names.begin(), names.end());
  const std::vector<std::string> shown = ShortNames(names);
  EXPECT_EQ(shown[0], "REPORT~1.TXT");
  EXPECT_EQ(shown[8], "REPORT~9.TXT");
  EXPECT_EQ(shown[9], "REPOR~10.TXT");
  EXPECT_EQ(shown[10000], "RE~10001.TXT");
  const std::set<std::string> distinct(shown.begin(), shown.end());
  EXPECT_EQ(distinct.size(), names.size());
  for (const std::string& name : shown) EXPECT_LE(name.size(), 12U) << name;
}

// Host names with a "~" are kept from the aliases in a table sized for the names that need
// one: sixteen of them beside one name that needs none still leave it room to look names up.
TEST(ShortNames, ManyNamesHoldingATildeBesideFewOthersAllGetTheirNames) {
  std::vector<std::string> names;
  for (int i = 1; i <= 16; ++i) names.push_back("N~" + std::to_string(i) + ".TXT");
  names.push_back("lower.txt");
  names.push_back("long name.txt");
  std::sort(names.begin(), names.end());
  EXPECT_EXIT(
      {
        alarm(10);
        const std::vector<std::string> shown = ShortNames(names);
        const std::set<std::string> distinct(shown.begin(), shown.end());
        _exit(distinct.size() == names.size() && distinct.count("LOWER.TXT") == 1 &&
                      distinct.count("LONGNA~1.TXT") == 1 && distinct.count("N~16.TXT") == 1
                  ? 0
                  : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A short name holds a text of at most twelve bytes whole and refuses a longer one, which cut
// to twelve would be taken for another.
TEST(ShortNames, ATextLongerThanTwelveBytesIsRefusedNotCut) {
  EXPECT_EQ(ShortName::Of("LONGNAME.TXT").value().View(), "LONGNAME.TXT");
  EXPECT_EQ(ShortName::Of("").value().View(), "");
  EXPECT_EQ(ShortName::Of("LONGNAME.TXTX"), std::nullopt);
  EXPECT_EQ(ShortName::Of(std::string(300, 'A')), std::nullopt);
}

// Names of two stems whose aliases share their first numbers, after a host name with a "~" and
// beside a gone name that keeps its alias: each alias still takes the lowest number that no
// other name holds, whichever stem took the numbers before it.
TEST(ShortNames, StemsThatShareTheirAliasesTakeTheLowestNumbersLeft) {
  std::vector<NamedEntry> entries;
  const auto add = [&](const std::string& name) { entries.emplace_back().hostName = name; };
  add("ABCDE~14.TXT");
  for (int i = 1; i <= 12; ++i)
    add((i < 10 ? "abcdefg 0" : "abcdefg ") + std::to_string(i) + ".txt");
  add("abcdefh 1.txt");
  add("abcdefh 2.txt");
  add("abcdefz gone.txt");
  entries.back().present = false;
  entries.back().shown = ShortName::Of("ABCDE~11.TXT").value();
  ASSERT_TRUE(std::is_sorted(
      entries.begin(), entries.end(),
      [](const NamedEntry& a, const NamedEntry& b) { return a.hostName < b.hostName; }));
  AssignShortNames(entries);
  std::vector<std::string> shown;
  for (const NamedEntry& entry : entries) shown.emplace_back(entry.shown.View());
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "ABCDE~14.TXT", "ABCDEF~1.TXT", "ABCDEF~2.TXT", "ABCDEF~3.TXT",
                       "ABCDEF~4.TXT", "ABCDEF~5.TXT", "ABCDEF~6.TXT", "ABCDEF~7.TXT",
                       "ABCDEF~8.TXT", "ABCDEF~9.TXT", "ABCDE~10.TXT", "ABCDE~12.TXT",
                       "ABCDE~13.TXT", "ABCDE~15.TXT", "ABCDE~16.TXT", "ABCDE~11.TXT"}));
}

}  // namespace
}  // namespace posix
