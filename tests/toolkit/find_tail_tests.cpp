// Portable. FIND's command tail: the word and the file names that WORDHUNT writes and FIND
// reads back, on every platform that has a FIND.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find/find_rules.h"
#include "find/find_tail.h"
#include "support/dos_text.h"

namespace {

struct Read {
  bool hasWord = false;
  std::string word;
  std::vector<std::string> files;
  bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << (read.hasWord ? "word [" + read.word + "]" : std::string("no word")) << " files "
       << ::testing::PrintToString(read.files);
}

Read ReadBack(const std::string& text) {
  const find_rules::FindTail tail = find_rules::SplitFindTail(text);
  Read read;
  read.hasWord = tail.word.has_value();
  if (!tail.word) return read;
  read.word = std::string(*tail.word);
  std::string_view rest = tail.files;
  for (std::string name; find_rules::TakeFileName(rest, [&name](char c) { name.push_back(c); });
       name.clear()) {
    read.files.push_back(name);
  }
  return read;
}

// The tail as WORDHUNT builds it for one file, without the trailing blank and return.
std::string WordhuntTail(const std::string& word, const std::string& file) {
  const toolkit::Byte* name = test_support::AsText(file);
  std::vector<toolkit::Byte> written(toolkit::FindFileNameLength(name) + 1);
  toolkit::WriteFindFileName(name, written.data());
  return " \"" + word + "\" " + test_support::FromText(written.data());
}

TEST(FindTail, ReadsTheWordAndTheFilesAsTyped) {
  struct Case {
    std::string tail;
    Read read;
  };
  const std::vector<Case> cases = {
      {" \"Canada\" A.TXT B.TXT", {true, "Canada", {"A.TXT", "B.TXT"}}},
      {" \"New York\"\tC:\\DOCS\\A.DOC", {true, "New York", {"C:\\DOCS\\A.DOC"}}},
      {" \"Canada\"", {true, "Canada", {}}},
      {" \"say \"hi\" now\" A.TXT", {true, "say \"hi\" now", {"A.TXT"}}},
      {" \"a\" \"b\" P.TXT", {true, "a\" \"b", {"P.TXT"}}},
      {" \"w\" A.TXT \"my dir\\B.TXT\"", {true, "w", {"A.TXT", "my dir\\B.TXT"}}},
      {" \"w\" \"x\"\"y\"", {true, "w", {"x\"y"}}},
      {" \"w\" \"\"", {true, "w", {""}}},
      {" \"say \"hi\"\"", {true, "say \"hi\"", {}}},
      {" \"\" A.TXT", {false, "", {}}},
      {" Canada A.TXT", {false, "", {}}},
      {" \"unclosed A.TXT", {false, "", {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBack(c.tail), c.read) << c.tail;
}

// Whatever the word and the path hold, FIND reads back exactly what WORDHUNT wrote.
TEST(FindTail, AWordAndOneFileReadBackExactly) {
  const std::vector<std::string> words = {"Canada", "New York",   "a\"b",  "a\" \"b", "\"",
                                          "x\" ",   "say \"hi\"", "\" \"", "'",       "end\""};
  const std::vector<std::string> files = {
      "A.TXT", "C:\\DOCS\\A.DOC", "my dir\\A.TXT", "x\"y\\A.TXT", "\"",    "\"\"",
      " ",     "a,b;c",           "tab\there",     "ends\"",      "\" \"", "IT'S.TXT"};
  for (const std::string& word : words) {
    for (const std::string& file : files) {
      const std::string tail = WordhuntTail(word, file);
      EXPECT_EQ(ReadBack(tail), (Read{true, word, {file}})) << tail;
    }
  }
}

// A DOS path goes into the tail unchanged; only a name that FIND would split or misread is
// quoted.
TEST(FindTail, OnlyANameWithABlankSeparatorOrDoubleQuoteIsQuoted) {
  EXPECT_EQ(WordhuntTail("w", "C:\\DOCS\\A.DOC"), " \"w\" C:\\DOCS\\A.DOC");
  EXPECT_EQ(WordhuntTail("w", "IT'S.TXT"), " \"w\" IT'S.TXT");
  EXPECT_EQ(WordhuntTail("w", "my dir\\A.TXT"), " \"w\" \"my dir\\A.TXT\"");
  EXPECT_EQ(WordhuntTail("w", "a,b"), " \"w\" \"a,b\"");
  EXPECT_EQ(WordhuntTail("w", "\""), " \"w\" \"\"\"\"");
}

}  // namespace
