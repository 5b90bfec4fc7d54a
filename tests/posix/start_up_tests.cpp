// POSIX only. The command tail built from the host arguments and the environment block built
// from the host's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/host_directory.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/short_path.h"
#include "platform/posix/start_up.h"
#include "support/dos_text.h"
#include "support/temporary_folder.h"
#include "toolkit/frame.h"

namespace posix {
namespace {

// The arguments that the tool's own tokenizer finds in the tail.
std::vector<std::string> TokensOf(const std::string& tailText) {
  PosixServices dos(tailText, std::string(1, '\0'), nullptr);
  toolkit::Program program(dos);
  toolkit::ParseCommandTail(program);
  std::vector<std::string> tokens;
  for (std::size_t slot = 0; slot < toolkit::ArgumentCount(program); ++slot) {
    tokens.push_back(test_support::FromText(program.state.args[slot]));
  }
  return tokens;
}

TEST(CommandTail, QuotesWhatTheTokenizerWouldSplitSoItGivesBackTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"Canada", "in", "*.DOC"}, "Canada in *.DOC"},
      {{"New York", "in", "a,b;c"}, "\"New York\" in \"a,b;c\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"say \"hi\""}, "'say \"hi\"'"},
      {{"it's"}, "it's"},
      {{"'quoted'"}, "\"'quoted'\""},
      {{"\"quoted\""}, "'\"quoted\"'"},
      {{"a\"b"}, "a\"b"},
      {{"x", "", "y"}, "x \"\" y"},
  };
  for (const Case& c : cases) {
    const CommandTail tail = BuildCommandTail(c.arguments);
    EXPECT_EQ(tail.outcome, CommandTail::Outcome::kFits) << c.tail;
    EXPECT_EQ(tail.text, c.tail);
    EXPECT_EQ(TokensOf(tail.text), c.arguments) << c.tail;
  }
}

TEST(CommandTail, ALineLongerThanADosTailOrOneThatCannotBeQuotedIsRefused) {
  EXPECT_EQ(BuildCommandTail({std::string(126, 'x')}).outcome, CommandTail::Outcome::kFits);
  EXPECT_EQ(BuildCommandTail({std::string(62, 'x'), std::string(63, 'y')}).outcome,
            CommandTail::Outcome::kFits);
  EXPECT_EQ(BuildCommandTail({std::string(127, 'x')}).outcome, CommandTail::Outcome::kTooLong);
  EXPECT_EQ(BuildCommandTail({std::string(62, 'x'), std::string(62, ' ')}).outcome,
            CommandTail::Outcome::kTooLong)
      << "the quotes count";
  EXPECT_EQ(BuildCommandTail({"it's \"odd\""}).outcome, CommandTail::Outcome::kUnpassable);
  EXPECT_EQ(BuildCommandTail({"a\rb"}).outcome, CommandTail::Outcome::kUnpassable);
}

TEST(EnvironmentBlock, RewritesPathForDosAndAddsTheCommandInterpreter) {
  struct Case {
    std::vector<const char*> host;
    std::string block;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {{"HOME=/root", "PATH=/usr/local/bin:/usr/bin::rel:/odd;dir:/", "TERM=xterm"},
       "PATH=Z:\\;C:\\usr\\local\\bin;C:\\usr\\bin;C:\\\0COMSPEC=Z:\\COMMAND.COM\0"
       "HOME=/root\0TERM=xterm\0\0"s},
      {{"COMSPEC=C:\\bin\\sh", "PATH="}, "PATH=Z:\\\0COMSPEC=C:\\bin\\sh\0\0"s},
      {{"LANG=C", "NOEQUALS"}, "PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0LANG=C\0NOEQUALS\0\0"s},
      {{}, "PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0\0"s},
      // DOS would take another spelling for PATH or COMSPEC, or stop its lookup at an entry
      // without an equals sign that begins the name.
      {{"Path=.", "path=/x", "comspec=C:\\evil", "PAT", "", "PATH=/bin", "PATHEXT=x"},
       "PATH=Z:\\;C:\\bin\0COMSPEC=Z:\\COMMAND.COM\0PATHEXT=x\0\0"s},
  };
  for (Case c : cases) {
    c.host.push_back(nullptr);
    DirectoryCache directories;
    EXPECT_EQ(BuildEnvironmentBlock(c.host.data(), directories), c.block);
  }
}

// A PATH directory whose DOS form takes 50 characters leaves room for a backslash, an 8.3 name
// and the NUL in the launcher's 64 bytes and is kept as it is; one of 51 is seen in its 8.3
// form.
TEST(EnvironmentBlock, APathDirectoryOfFiftyOneCharactersIsSeenInItsShortForm) {
  test_support::TemporaryFolder folder;
  for (const std::size_t dosLength : {std::size_t{50}, std::size_t{51}}) {
    const std::size_t nameLength = dosLength - std::string("C:/").size() - folder.Path().size();
    const std::string host = folder.MakeDirectory(std::string(nameLength, 'd'));
    std::string dosDirectory = "C:" + host;
    for (char& character : dosDirectory) character = character == '/' ? '\\' : character;
    ASSERT_EQ(dosDirectory.size(), dosLength);
    DirectoryCache directories;
    std::string expected = dosDirectory;
    if (dosLength > 50) {
      const std::optional<std::string> shortForm = ShortDosPath(directories, dosDirectory);
      ASSERT_TRUE(shortForm.has_value());
      ASSERT_LT(shortForm->size(), dosDirectory.size());
      expected = *shortForm;
    }
    EXPECT_EQ(DosPathValue(host, directories), "Z:\\;" + expected) << dosLength;
  }
}

}  // namespace
}  // namespace posix
