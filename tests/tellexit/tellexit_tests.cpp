// Simulated PC. TELLEXIT started from the prompt as DOS would start it: what it runs, what the
// programs it starts receive, and what it leaves on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simulated/simulated_pc.h"
#include "support/simulated_record.h"
#include "tellexit/tellexit.h"

namespace {

using simulated::ExitStatus;
using simulated::RunningProgram;
using simulated::SimulatedPc;
using test_support::TailBytes;
using toolkit::Byte;
using toolkit::TerminationType;

const std::string kUsage =
    "Use any command that returns an errorlevel as parameter. \n\r"
    "Example: Enter TELLEXIT INCHAR if you have INCHAR.COM on path,\n\r"
    "then tap the key whose code you want.\n\r";

std::string ResultLine(const std::string& name, const std::string& number) {
  return "Exit code returned by " + name + " is " + number + ", by golly.\n\r";
}

// One start of a program that the test put on the disk.
struct Start {
  std::string program;
  std::vector<Byte> commandTail;  // length byte through carriage return
  toolkit::FileControlBlock fcb1{};
  toolkit::FileControlBlock fcb2{};
};

// Drive C with TELLEXIT in C:\BIN, INCHAR.COM and PROG.EXE in C:\UTIL along PATH, and the
// command interpreter C:\DOS\COMMAND.COM; the current directory is C:\WORK. Drive A exists
// too. Every program but TELLEXIT notes how it was started and ends with the status the test
// chose for it.
class Tellexit : public testing::Test {
 protected:
  Tellexit() {
    pc.CreateDrive('C');
    pc.CreateDrive('A');
    pc.MakeDirectory("C:\\WORK");
    pc.SetCurrentDirectory('C', "\\WORK");
    pc.AddProgram("C:\\BIN\\TELLEXIT.COM", simulated::ToolBehaviour(tellexit::MainRoutine));
    AddRecordingProgram("C:\\UTIL\\INCHAR.COM", inchar);
    AddRecordingProgram("C:\\UTIL\\PROG.EXE", prog);
    AddRecordingProgram("C:\\DOS\\COMMAND.COM", interpreter);
    pc.AddFile("C:\\WORK\\GO.BAT", "@echo off\r\n");
    pc.AddEnvironmentEntry("PATH=C:\\UTIL");
    pc.AddEnvironmentEntry("COMSPEC=C:\\DOS\\COMMAND.COM");
  }

  void AddRecordingProgram(const std::string& path, const ExitStatus& status) {
    pc.AddProgram(path, [this, path, &status](RunningProgram& running) {
      starts.push_back({path, running.commandTail, running.fcb1, running.fcb2});
      return status;
    });
  }

  // Runs TELLEXIT with a command line and checks that it ended with return code 0.
  void RunTellexit(const std::string& commandLine) {
    pc.ClearRecord();
    starts.clear();
    const ExitStatus status = pc.Run("C:\\BIN\\TELLEXIT.COM", commandLine);
    EXPECT_EQ(status.code, 0) << commandLine;
    EXPECT_EQ(status.type, TerminationType::kNormal) << commandLine;
    EXPECT_EQ(pc.RecordOf("terminate"), std::vector<std::string>{"terminate 0"}) << commandLine;
  }

  // Every character that went to the screen by teletype output, in order.
  std::string Teletyped() const { return test_support::Teletyped(pc); }

  // The load-and-execute requests TELLEXIT made: each path and whether it started.
  std::vector<std::string> Requests() const { return test_support::ExecRequests(pc); }

  std::vector<std::string> StartedPrograms() const {
    std::vector<std::string> programs;
    for (const Start& start : starts) programs.push_back(start.program);
    return programs;
  }

  SimulatedPc pc;
  ExitStatus inchar{65, TerminationType::kNormal};
  ExitStatus prog{0, TerminationType::kNormal};
  ExitStatus interpreter{7, TerminationType::kNormal};
  std::vector<Start> starts;
};

TEST_F(Tellexit, WithoutANamePrintsTheUsageAndRunsNothing) {
  for (const std::string commandLine : {"", "   ", " ,;\t, ", "\"\"", "''", "\"\" INCHAR"}) {
    RunTellexit(commandLine);
    EXPECT_EQ(Teletyped(), kUsage) << '[' << commandLine << ']';
    EXPECT_TRUE(pc.RecordOf("exec").empty()) << '[' << commandLine << ']';
    EXPECT_EQ(pc.StandardOutput(), "");
  }
}

TEST_F(Tellexit, TheUsageLinesStandOnRowsOfTheirOwn) {
  RunTellexit("");
  EXPECT_EQ(pc.ScreenRow(0).substr(0, 57),
            "Use any command that returns an errorlevel as parameter. ");
  EXPECT_EQ(pc.ScreenRow(1).substr(0, 62),
            "Example: Enter TELLEXIT INCHAR if you have INCHAR.COM on path,");
  EXPECT_EQ(pc.ScreenRow(2).substr(0, 37), "then tap the key whose code you want.");
  EXPECT_EQ(pc.CursorRow(), 3);
  EXPECT_EQ(pc.CursorColumn(), 0);
}

TEST_F(Tellexit, ShowsTheWholeReturnCodeWordInDecimal) {
  struct Case {
    ExitStatus status;
    std::string number;
  };
  const Case cases[] = {
      {{65, TerminationType::kNormal}, "65"},
      {{0, TerminationType::kNormal}, "0"},
      {{255, TerminationType::kNormal}, "255"},
      {{0, TerminationType::kControlC}, "256"},  // Ctrl-C: 256 more
      {{3, TerminationType::kControlC}, "259"},
      {{0, TerminationType::kCriticalError}, "512"},
      {{255, TerminationType::kResident}, "1023"},
  };
  for (const Case& c : cases) {
    inchar = c.status;
    RunTellexit("INCHAR");
    EXPECT_EQ(Teletyped(), ResultLine("INCHAR", c.number)) << c.number;
    EXPECT_EQ(StartedPrograms(), std::vector<std::string>{"C:\\UTIL\\INCHAR.COM"});
  }
  // One line a run, each on its own row.
  EXPECT_EQ(pc.ScreenRow(6).substr(0, 47), "Exit code returned by INCHAR is 1023, by golly.");
  EXPECT_EQ(pc.CursorRow(), 7);
}

TEST_F(Tellexit, RunsTheCommandWithAnEmptyTailAndNamesItAsTyped) {
  struct Case {
    std::string commandLine;
    std::string shown;
  };
  const Case cases[] = {
      {"INCHAR", "INCHAR"},
      {"INCHAR X", "INCHAR"},  // further arguments are neither passed nor shown
      {"INCHAR c:foo.txt bar.doc", "INCHAR"},
      {"inchar", "inchar"},  // not upper-cased, not completed
      {"\"inchar\"", "inchar"},
      {"'InChar' X", "InChar"},
      {"C:\\UTIL\\INCHAR", "C:\\UTIL\\INCHAR"},  // single backslashes print as typed
  };
  for (const Case& c : cases) {
    RunTellexit(c.commandLine);
    EXPECT_EQ(Teletyped(), ResultLine(c.shown, "65")) << c.commandLine;
    ASSERT_EQ(StartedPrograms(), std::vector<std::string>{"C:\\UTIL\\INCHAR.COM"});
    EXPECT_EQ(starts[0].commandTail, TailBytes("")) << c.commandLine;
    EXPECT_EQ(starts[0].fcb1, toolkit::BlankFcb()) << c.commandLine;
    EXPECT_EQ(starts[0].fcb2, toolkit::BlankFcb()) << c.commandLine;
  }
}

TEST_F(Tellexit, StartsANameWithItsExtensionUnderExactlyThatName) {
  struct Case {
    std::string name;
    std::vector<std::string> requests;
    std::string program;
    std::string number;
  };
  const Case cases[] = {
      {"INCHAR",
       {"INCHAR.com -> no", "INCHAR.exe -> no", "C:\\UTIL\\INCHAR.com -> ok"},
       "C:\\UTIL\\INCHAR.COM",
       "65"},
      {"INCHAR.COM",
       {"INCHAR.COM -> no", "C:\\UTIL\\INCHAR.COM -> ok"},
       "C:\\UTIL\\INCHAR.COM",
       "65"},
      {"prog.exe", {"prog.exe -> no", "C:\\UTIL\\prog.exe -> ok"}, "C:\\UTIL\\PROG.EXE", "0"},
      {"PROG",
       {"PROG.com -> no", "PROG.exe -> no", "C:\\UTIL\\PROG.com -> no", "C:\\UTIL\\PROG.exe -> ok"},
       "C:\\UTIL\\PROG.EXE",
       "0"},
  };
  for (const Case& c : cases) {
    RunTellexit(c.name);
    EXPECT_EQ(Requests(), c.requests) << c.name;
    EXPECT_EQ(StartedPrograms(), std::vector<std::string>{c.program}) << c.name;
    EXPECT_EQ(Teletyped(), ResultLine(c.name, c.number)) << c.name;
  }
}

TEST_F(Tellexit, ReachesBatchFilesAndBuiltInCommandsThroughTheCommandInterpreter) {
  struct Case {
    std::string name;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      // A batch file is never requested itself, though it lies in the current directory.
      {"GO.BAT", {"C:\\DOS\\COMMAND.COM -> ok"}},
      {"DIR",
       {"DIR.com -> no", "DIR.exe -> no", "C:\\UTIL\\DIR.com -> no", "C:\\UTIL\\DIR.exe -> no",
        "C:\\DOS\\COMMAND.COM -> ok"}},
  };
  for (const Case& c : cases) {
    RunTellexit(c.name);
    EXPECT_EQ(Requests(), c.requests) << c.name;
    ASSERT_EQ(StartedPrograms(), std::vector<std::string>{"C:\\DOS\\COMMAND.COM"});
    EXPECT_EQ(starts[0].commandTail, TailBytes("/C " + c.name + " ")) << c.name;
    // The number is the interpreter's return code.
    EXPECT_EQ(Teletyped(), ResultLine(c.name, "7")) << c.name;
  }
}

TEST_F(Tellexit, ADriveNameSelectsTheDriveAndShowsTheInitialZero) {
  pc.CreateDrive('B');
  struct Case {
    std::string name;
    std::string selected;
    char drive;
  };
  const Case cases[] = {
      {"A:", "select-disk 0", 'A'}, {"a:", "select-disk 0", 'A'}, {"B:", "select-disk 1", 'B'}};
  for (const Case& c : cases) {
    pc.SetCurrentDrive('C');
    RunTellexit(c.name);
    EXPECT_EQ(pc.RecordOf("select-disk"), std::vector<std::string>{c.selected}) << c.name;
    EXPECT_TRUE(pc.RecordOf("exec").empty()) << c.name;
    EXPECT_TRUE(pc.RecordOf("return-code").empty()) << c.name;
    EXPECT_EQ(Teletyped(), ResultLine(c.name, "0")) << c.name;
    // TELLEXIT does not go back to the drive it started on.
    EXPECT_EQ(pc.CurrentDrive(), c.drive) << c.name;
  }
}

// The whole 16-bit word reads as unsigned, whatever its top bit: one to five digits, and the
// position given back is that of the NUL.
TEST_F(Tellexit, FormatReturnCodeReadsTheWordUnsigned) {
  struct Case {
    std::uint16_t word;
    std::string text;
  };
  const Case cases[] = {{0x0000, "0"},     {0x0041, "65"},    {0x0300, "768"},
                        {0x7FFF, "32767"}, {0x8000, "32768"}, {0xFFFF, "65535"}};
  pc.AddProgram("C:\\BIN\\FORMAT.COM", [&cases](RunningProgram& running) {
    toolkit::Program program(running.dos);
    tellexit::TellexitData data;
    for (const Case& c : cases) {
      program.state.returnCode = c.word;
      data.numberText.fill(0xEE);
      const Byte* end = tellexit::FormatReturnCode(program, data.numberText.data());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.numberText.data())), c.text);
      EXPECT_EQ(end, data.numberText.data() + c.text.size()) << c.text;
    }
    return ExitStatus{};
  });
  pc.Run("C:\\BIN\\FORMAT.COM", "");
}

TEST_F(Tellexit, MarkUpInTheNameTakesEffectWhenTheLineIsPrinted) {
  // None of these names a program, so each reaches the command interpreter, which ends with 7.
  RunTellexit("\\\\65");
  EXPECT_EQ(pc.ScreenRow(0).substr(0, 39), "Exit code returned by A is 7, by golly.");
  EXPECT_EQ(pc.CursorRow(), 1);

  // A clear-screen sequence in the name wipes the start of the line.
  RunTellexit("\\#[2JZ");
  EXPECT_EQ(pc.RecordOf("set-video-mode").size(), 1u);
  EXPECT_EQ(pc.ScreenRow(0).substr(0, 18), "Z is 7, by golly. ");
  EXPECT_EQ(pc.ScreenRow(1), std::string(80, ' '));

  // A cursor sequence, quoted because ";" separates arguments, moves the rest of the line.
  RunTellexit("\"\\#[5;10HZ\"");
  EXPECT_EQ(pc.RecordOf("set-cursor"), std::vector<std::string>{"set-cursor 0 4 9"});
  EXPECT_EQ(pc.ScreenRow(4).substr(0, 26), std::string(9, ' ') + "Z is 7, by golly.");
}

// The result line is built in the 128 bytes of scratch: 37 characters of fixed text, the
// digits and the NUL leave 89 characters for the name when the number has one digit.
TEST_F(Tellexit, ANameTooLongForTheResultLineIsShownCutWithAVisibleMark) {
  struct Case {
    std::size_t length;
    std::string shown;  // how the name's characters appear in the line
  };
  const std::string name(126, 'N');  // the longest that a command tail carries
  const Case cases[] = {
      {89, name.substr(0, 89)},
      {90, name.substr(0, 86) + "..."},
      {126, name.substr(0, 86) + "..."},
  };
  for (const Case& c : cases) {
    RunTellexit(name.substr(0, c.length));
    // No program can be started under so long a name, which is reported; what get-return-code
    // then gives is shown.
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(
        pc.RecordOf("limit"),
        std::vector<std::string>{"limit \"" + name.substr(0, c.length) +
                                 "\": cannot be passed whole in a DOS path (63 characters) "
                                 "or in the command interpreter's command line; not started"});
    EXPECT_EQ(pc.RecordOf("return-code"), std::vector<std::string>{"return-code -> 0000"});
    EXPECT_EQ(Teletyped(), ResultLine(c.shown, "0")) << c.length;
  }
}

TEST_F(Tellexit, ACutNameLeavesRoomForTheDigitsShown) {
  // INCHAR run from the prompt leaves its word, 03FFh, unread; TELLEXIT's get-return-code
  // after a name that could not start yields it, so four digits stand in the line.
  inchar = {255, TerminationType::kResident};
  pc.Run("C:\\UTIL\\INCHAR.COM", "");
  RunTellexit(std::string(100, 'N'));
  EXPECT_EQ(pc.RecordOf("return-code"), std::vector<std::string>{"return-code -> 03FF"});
  EXPECT_EQ(Teletyped(), ResultLine(std::string(127 - 37 - 4 - 3, 'N') + "...", "1023"));
}

}  // namespace
