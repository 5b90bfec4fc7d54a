// Simulated PC. What the launcher does at the edges of its fixed buffers: a candidate or shell
// tail too long for the 64 bytes of pathBuffer, an interpreter path too long for the 60 of
// shellPath, a tail text longer than a command tail carries. Nothing is written past a buffer,
// and nothing is started under a path or with a tail that was cut.
#include <gtest/gtest.h>

#include <vector>

#include "launcher/launcher_bench.h"

namespace {

using launcher_test::DirectoryOfLength;
using launcher_test::Hex;
using launcher_test::LauncherBench;
using test_support::AsText;
using test_support::FromText;
using toolkit::Byte;
using toolkit::Program;

using Requests = std::vector<std::string>;

constexpr std::uint16_t kGuard = 0xBEEF;

// Runs `name` with nameStart, the field behind pathBuffer, set to a guard value; gives whether
// the guard survived.
bool RunGuarded(LauncherBench& bench, const std::string& name, std::string_view tailText) {
  bool guardKept = false;
  bench.Host([&](Program& program) {
    program.state.nameStart = kGuard;
    Byte* text = LauncherBench::PutTail(program, tailText);
    toolkit::RunProgram(program, AsText(name), text);
    guardKept = program.state.nameStart == kGuard;
  });
  return guardKept;
}

// A PATH element whose candidate, with ".com" or ".exe" and the NUL, would not fit pathBuffer
// is skipped whole and reported; the walk goes on with the next element. Programs lie at the
// paths that a cut at 64 bytes would have made, and none of them may start.
TEST(Limits, APathCandidateThatWouldNotFitIsSkippedAndNeverCut) {
  struct Case {
    std::size_t elementLength;
    std::vector<std::string> cutPaths;  // below the element
    bool tried;
  };
  const Case cases[] = {
      {54, {}, true},                    // 54 + "\prog.com" = 63 characters and the NUL
      {55, {"PROG.CO", "PROG"}, false},  // "\prog.com" would need the 65th byte
      {58, {"PROG"}, false},             // a cut would end right behind the name
      {59, {"PRO"}, false},              // the element, backslash and name alone fill all 64 bytes
      {70, {}, false},
  };
  for (const Case& c : cases) {
    const std::string element = DirectoryOfLength(c.elementLength);
    LauncherBench bench({"PATH=" + element + ";C:\\UTIL", "COMSPEC=C:\\COMMAND.COM"});
    bench.pc.MakeDirectory(element);
    for (const std::string& cut : c.cutPaths) bench.AddChild(element + "\\" + cut);
    bench.AddChild("C:\\UTIL\\PROG.COM");

    EXPECT_TRUE(RunGuarded(bench, "prog", " \r")) << c.elementLength;

    Requests expected = {"prog.com -> no", "prog.exe -> no"};
    if (c.tried) {
      expected.push_back(element + "\\prog.com -> no");
      expected.push_back(element + "\\prog.exe -> no");
    }
    expected.push_back("C:\\UTIL\\prog.com -> ok");
    EXPECT_EQ(bench.Requests(), expected) << c.elementLength;
    ASSERT_EQ(bench.handed.size(), 1U) << c.elementLength;
    EXPECT_EQ(bench.handed[0].path, "C:\\UTIL\\prog.com") << c.elementLength;
    const std::vector<std::string> reported = bench.pc.RecordOf("limit");
    if (c.tried) {
      EXPECT_TRUE(reported.empty()) << c.elementLength;
    } else {
      EXPECT_EQ(reported, std::vector<std::string>{"limit \"" + element +
                                                   "\": with the program's name, longer than the "
                                                   "63 characters of a DOS path; not looked in"})
          << c.elementLength;
    }
  }
}

// A name with its extension needs no room for one: it is looked for in a directory that leaves
// exactly its own room, and reported from one that leaves less. A program found nowhere else
// still goes to the interpreter, after the report.
TEST(Limits, ANameWithItsExtensionNeedsOnlyItsOwnRoomInAPathDirectory) {
  const std::string d54 = DirectoryOfLength(54);
  const std::string d55 = DirectoryOfLength(55);
  LauncherBench bench({"PATH=" + d54 + ";" + d55, "COMSPEC=C:\\COMMAND.COM"});
  bench.pc.MakeDirectory(d54);
  bench.pc.MakeDirectory(d55);
  bench.AddChild("C:\\COMMAND.COM");

  EXPECT_TRUE(RunGuarded(bench, "prog.com", " \r"));

  EXPECT_EQ(bench.Requests(),
            (Requests{"prog.com -> no", d54 + "\\prog.com -> no", "C:\\COMMAND.COM -> ok"}));
  EXPECT_EQ(bench.pc.RecordOf("limit"),
            std::vector<std::string>{"limit \"" + d55 +
                                     "\": with the program's name, longer than the 63 "
                                     "characters of a DOS path; not looked in"});
}

// A name that fits a DOS path alone but leaves no room behind a PATH directory that any 8.3
// name would fit behind is at fault itself: that is said once, not once for every directory,
// and those directories are not looked in; one that fits is looked in as ever, and the
// interpreter still gets the name.
TEST(Limits, ANameTooLongForEveryPathDirectoryIsSaidOnce) {
  const std::string name(56, 'N');
  const std::string reason =
      "with a PATH directory in front, longer than the 63 characters of a DOS path; not looked "
      "for there";
  struct Case {
    std::string path;
    Requests requests;
    std::vector<std::string> reported;
  };
  const Case cases[] = {
      {"PATH=C:\\DOS;C:\\UTIL",
       {name + ".com -> no", name + ".exe -> no", "C:\\COMMAND.COM -> ok"},
       {"limit \"" + name + "\": " + reason}},
      {"PATH=C:\\DOS;\\",
       {name + ".com -> no", name + ".exe -> no", "\\" + name + ".com -> no",
        "\\" + name + ".exe -> no", "C:\\COMMAND.COM -> ok"},
       {"limit \"" + name + "\": " + reason}},
  };
  for (const Case& c : cases) {
    LauncherBench bench({c.path, "COMSPEC=C:\\COMMAND.COM"});
    bench.AddChild("C:\\COMMAND.COM");
    EXPECT_TRUE(RunGuarded(bench, name, " \r")) << c.path;
    EXPECT_EQ(bench.Requests(), c.requests) << c.path;
    EXPECT_EQ(bench.pc.RecordOf("limit"), c.reported) << c.path;
  }
}

// A candidate that DOS refuses for lack of memory is passed over as any refused one. When no
// candidate starts, that is said once, before the interpreter runs, and instead of the line
// for nothing started; a later candidate that fits starts without a word.
TEST(Limits, ACandidateRefusedForMemoryIsSaidWhenNoneStarts) {
  const std::string memory = "limit \"prog\": not enough free memory to start it; not started";
  const std::string nothing =
      "limit \"prog\": neither the program nor the command interpreter (COMSPEC) could be "
      "started";
  struct Case {
    bool fitsInUtil;
    bool interpreter;
    std::vector<std::string> reported;
  };
  const Case cases[] = {
      {false, true, {memory}},
      {false, false, {memory}},
      {true, true, {}},
  };
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.pc.AddProgram("C:\\DOS\\PROG.COM", [](simulated::RunningProgram&) {
      return simulated::ExitStatus{};
    }, 0xF000);
    if (c.fitsInUtil) bench.AddChild("C:\\UTIL\\PROG.COM");
    if (c.interpreter) bench.AddChild("C:\\COMMAND.COM");
    EXPECT_TRUE(RunGuarded(bench, "prog", " \r"));
    const Requests requests = bench.Requests();
    ASSERT_GE(requests.size(), 3U);
    EXPECT_EQ(requests[2], "C:\\DOS\\prog.com -> no");
    EXPECT_EQ(bench.pc.RecordOf("limit"), c.reported) << c.fitsInUtil << c.interpreter;
    EXPECT_NE(bench.pc.RecordOf("limit"), std::vector<std::string>{nothing});
  }
}

// The same holds for the name itself: it is tried only when it fits with what is appended.
TEST(Limits, ANameThatWouldNotFitIsNotTried) {
  struct Case {
    std::string name;
    std::vector<std::string> cutPaths;
    Requests requests;
  };
  const std::string d54 = DirectoryOfLength(54);
  const std::string d55 = DirectoryOfLength(55);
  const Case cases[] = {
      {d54 + "\\prog", {}, {d54 + "\\prog.com -> no", d54 + "\\prog.exe -> no"}},
      {d55 + "\\prog", {d55 + "\\PROG.CO", d55 + "\\PROG"}, {}},
      {d54 + "\\prog.com", {}, {d54 + "\\prog.com -> no"}},
      {d55 + "\\prog.com", {d55 + "\\PROG.CO"}, {}},
  };
  for (const Case& c : cases) {
    LauncherBench bench({"COMSPEC=C:\\COMMAND.COM"});
    for (const std::string& cut : c.cutPaths) bench.AddChild(cut);

    EXPECT_TRUE(RunGuarded(bench, c.name, " \r")) << c.name;

    // The shell tail for such a name does not fit either, so the interpreter is not asked.
    EXPECT_EQ(bench.Requests(), c.requests) << c.name;
    EXPECT_TRUE(bench.handed.empty()) << c.name;
    EXPECT_EQ(bench.ReturnCodeFetches(), 1U) << c.name;
  }
}

// The shell tail (count byte, "/C", blank, name, blank, the caller's text, NUL) must fit the
// 64 bytes of pathBuffer. One that would not is not built: a cut tail would hand the
// interpreter another command line. The return code is fetched all the same.
TEST(Limits, AShellTailThatWouldNotFitDoesNotStartTheInterpreter) {
  struct Case {
    std::size_t letters;
    bool started;
  };
  const Case cases[] = {{50, true}, {51, false}, {120, false}};
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.AddChild("C:\\COMMAND.COM");
    const std::string text = " " + std::string(c.letters, 'a') + " \r";

    EXPECT_TRUE(RunGuarded(bench, "x.bat", text)) << c.letters;

    EXPECT_EQ(bench.ReturnCodeFetches(), 1U) << c.letters;
    if (!c.started) {
      EXPECT_TRUE(bench.Requests().empty()) << c.letters;
      EXPECT_TRUE(bench.handed.empty()) << c.letters;
      // The name is reported as one that could not be passed on whole.
      EXPECT_EQ(bench.pc.RecordOf("limit").size(), 1U) << c.letters;
      continue;
    }
    ASSERT_EQ(bench.handed.size(), 1U) << c.letters;
    const std::vector<Byte>& tail = bench.handed[0].commandTail;
    EXPECT_EQ(tail.front(), 60) << c.letters;  // "/C x.bat" and two blanks, then 50 letters
    EXPECT_EQ(std::string(tail.begin() + 1, tail.end()),
              "/C x.bat  " + std::string(c.letters, 'a') + "\r");
  }
}

// shellPath holds 59 characters and the NUL. A longer interpreter path leaves shellPath empty
// and asks for nothing: its first 59 characters could name another program. fcb1, the field
// behind shellPath, keeps what was parsed.
TEST(Limits, AnInterpreterPathLongerThanShellPathHoldsIsNotRequested) {
  struct Case {
    std::size_t length;
    bool requested;
  };
  for (const Case& c : {Case{59, true}, Case{60, false}, Case{100, false}}) {
    const std::string comspec = DirectoryOfLength(c.length - 8) + "\\CMD.COM";
    ASSERT_EQ(comspec.size(), c.length);
    LauncherBench bench({"COMSPEC=" + comspec});
    bench.AddChild(comspec);
    if (c.length == 60) bench.AddChild(comspec.substr(0, 59));
    std::string shellPath = "unset";
    std::string fcb1;
    bench.RunFromHost("x.bat", " a \r", [&](Program& program) {
      shellPath = FromText(program.state.shellPath.data());
      fcb1 = Hex(program.state.fcb1);
    });

    EXPECT_EQ(fcb1, Hex(launcher_test::Fcb(0, "A          "))) << c.length;
    EXPECT_EQ(bench.ReturnCodeFetches(), 1U) << c.length;
    if (!c.requested) {
      EXPECT_EQ(shellPath, "") << c.length;
      EXPECT_TRUE(bench.Requests().empty()) << c.length;
      EXPECT_TRUE(bench.handed.empty()) << c.length;
      continue;
    }
    EXPECT_EQ(shellPath, comspec);
    EXPECT_EQ(bench.Requests(), Requests{comspec + " -> ok"});
  }
}

// A command tail carries at most 126 characters behind its 8-bit count. A longer text (its
// trailing blanks left out), or one without a carriage return, is not passed cut or
// wrapped: nothing is started, the byte in front of it and the text stay as they were, and
// the return code is not fetched.
TEST(Limits, ATailTextLongerThanACommandTailCarriesStartsNothing) {
  struct Case {
    std::string text;
    bool passed;
  };
  const std::string longest = " " + std::string(125, 'a');
  const Case cases[] = {
      {longest + "\r", true},
      {longest + " \r", true},
      {longest + std::string(100, ' ') + "\r", true},
      {longest + "a\r", false},
      {longest + "a \r", false},
      {" " + std::string(254, 'a') + "\r", false},
      {" " + std::string(255, 'a') + "\r", false},  // 256 would be 0 in an 8-bit count
      {" " + std::string(299, 'a') + "\r", false},
      {" abc", false},  // no carriage return
  };
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.AddChild("C:\\DOS\\P.COM");
    bool unchanged = false;
    bench.Host([&](Program& program) {
      std::vector<Byte> buffer(1 + c.text.size() + 1, 0xEE);
      for (std::size_t i = 0; i < c.text.size(); ++i) buffer[1 + i] = static_cast<Byte>(c.text[i]);
      buffer.back() = 0;
      const std::vector<Byte> before = buffer;
      toolkit::RunProgram(program, AsText("p"), buffer.data() + 1);
      unchanged = buffer == before && program.state.tailStart == nullptr;
    });
    const std::string shown = std::to_string(c.text.size()) + " characters";
    if (!c.passed) {
      EXPECT_TRUE(bench.Requests().empty()) << shown;
      EXPECT_EQ(bench.ReturnCodeFetches(), 0U) << shown;
      EXPECT_TRUE(unchanged) << shown;
      continue;
    }
    ASSERT_EQ(bench.handed.size(), 1U) << shown;
    const std::vector<Byte>& tail = bench.handed[0].commandTail;
    ASSERT_EQ(tail.size(), 128U) << shown;
    EXPECT_EQ(tail.front(), 126) << shown;
    EXPECT_EQ(std::string(tail.begin() + 1, tail.end()), longest + "\r") << shown;
  }
}

}  // namespace
