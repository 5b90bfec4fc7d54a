// Simulated PC. Console output and its mark-up, printed by a program on the simulated PC.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simulated/simulated_pc.h"
#include "support/dos_text.h"
#include "toolkit/console.h"
#include "toolkit/run_in_program.h"
#include "toolkit/toolkit_state.h"

namespace {

using simulated::SimulatedPc;
using test_support::AsText;
using toolkit::Byte;
using toolkit::Program;
using toolkit_test::RunInProgram;

const std::string kEsc = "\x1B";

enum class Path { kBios, kDos };

// The program that runs each test's toolkit code.
constexpr std::string_view kPrinter = "C:\\PRINT.COM";

// A new simulated PC on which one program has printed `text` on the given path.
std::unique_ptr<SimulatedPc> Printed(const std::string& text, Path path = Path::kBios) {
  auto pc = std::make_unique<SimulatedPc>();
  pc->CreateDrive('C');
  RunInProgram(*pc, kPrinter, [&text, path](Program& program) {
    if (path == Path::kDos) toolkit::SetDosOutput(program);
    toolkit::PrintText(program, AsText(text));
  });
  return pc;
}

// The console services of the record in a compact form: a teletype character as itself
// when printable, otherwise as <XX>; the video and display calls in braces.
std::string ConsoleCalls(const SimulatedPc& pc) {
  std::string calls;
  for (const std::string& line : pc.Record()) {
    if (line.rfind("teletype ", 0) == 0) {
      const auto code = static_cast<unsigned char>(std::stoi(line.substr(9), nullptr, 16));
      if (code >= 0x20 && code < 0x7F) {
        calls += static_cast<char>(code);
      } else {
        calls += "<" + line.substr(9) + ">";
      }
    } else if (line.rfind("get-video-mode", 0) == 0) {
      calls += "{get-mode}";
    } else if (line.rfind("set-video-mode ", 0) == 0) {
      calls += "{mode " + line.substr(15) + "}";
    } else if (line.rfind("set-cursor ", 0) == 0) {
      calls += "{cursor " + line.substr(11) + "}";
    } else if (line.rfind("display-output", 0) == 0) {
      calls += "{display}";
    }
  }
  return calls;
}

struct MarkupCase {
  std::string text;
  std::string calls;  // ConsoleCalls(); "CLEAR" stands for reading and setting the video mode
};

std::string Expand(std::string calls, const std::string& mode) {
  const std::string clear = "{get-mode}{mode " + mode + "}";
  for (std::size_t at = calls.find("CLEAR"); at != std::string::npos; at = calls.find("CLEAR")) {
    calls.replace(at, 5, clear);
  }
  return calls;
}

TEST(PrintText, BiosOutputModeCarriesOutTheMarkUp) {
  const MarkupCase cases[] = {
      // Clearing the screen: ESC [ or its backslash-# form, first parameter 2 in 16 bits.
      {kEsc + "[2J", "CLEAR"},
      {"\\#[2J", "CLEAR"},
      {kEsc + "[02J", "CLEAR"},
      {kEsc + "[65538J", "CLEAR"},
      {"ab" + kEsc + "[2Jcd", "abCLEARcd"},
      {kEsc + "[J", "J"},
      {kEsc + "[0J", "J"},
      {kEsc + "[3J", "J"},
      {kEsc + "[2j", "j"},
      // Placing the cursor: rows and columns from 1, a missing parameter counts as 1.
      {kEsc + "[H", "{cursor 0 0 0}"},
      {kEsc + "[5;10H", "{cursor 0 4 9}"},
      {"\\#[5;10Hx", "{cursor 0 4 9}x"},
      {kEsc + "[5H", "{cursor 0 4 0}"},
      {kEsc + "[5;H", "{cursor 0 4 0}"},
      {kEsc + "[257;2H", "{cursor 0 0 1}"},    // the low 8 bits of the parameter
      {kEsc + "[0;0H", "{cursor 0 255 255}"},  // 0 minus 1 in 8 bits
      {kEsc + "[3;7H" + kEsc + "[H", "{cursor 0 2 6}{cursor 0 0 0}"},  // each starts at 1;1
      {kEsc + "[2;9J", "CLEAR"},
      {kEsc + "[2h", "h"},
      // Sequences that end without effect: their last character is ordinary text.
      {kEsc + "[;5H", ";5H"},
      {kEsc + "[5;;H", ";H"},
      {kEsc + "[12X", "X"},
      {kEsc + "[12 y", " y"},
      {kEsc + "[12", ""},
      {kEsc + "[", ""},
      {kEsc + "[5\\\\65", "A"},
      {kEsc + "[\\#[2J", "CLEAR"},
      {kEsc + "[4" + kEsc + "x", "<1B>x"},
      // A third and further parameter is ignored; the first two keep their values.
      {kEsc + "[5;10;7H", "{cursor 0 4 9}"},
      {kEsc + "[2;1;1;1J", "CLEAR"},
      {kEsc + "[1;2;3;4;5;6;7;8;9;10;11;12H", "{cursor 0 0 1}"},
      // ESC without [ and backslash-# without [ are ordinary characters.
      {kEsc + "x", "<1B>x"},
      {"a" + kEsc, "a<1B>"},
      {"\\#x", "\\#x"},
      {"\\#", "\\#"},
      // Characters by decimal code, low 8 bits of a 16-bit number.
      {"\\\\65", "A"},
      {"\\\\321", "A"},
      {"\\\\065B", "AB"},
      {std::string("\\\\0b"), "<00>b"},
      {"\\\\x", "\\\\x"},
      {"\\\\\\65", "\\A"},
      {"\\", "\\"},
      {"a\\b", "a\\b"},
      {"\n\r", "<0A><0D>"},
  };
  for (const MarkupCase& c : cases) {
    const auto pc = Printed(c.text);
    EXPECT_EQ(ConsoleCalls(*pc), Expand(c.calls, std::to_string(pc->VideoMode()))) << c.text;
    EXPECT_EQ(pc->StandardOutput(), "") << c.text;
  }
}

struct DosCase {
  std::string text;
  std::string output;
};

TEST(PrintText, DosOutputModePassesSequencesOnAsCharacters) {
  const DosCase cases[] = {
      {"\\#[2J", kEsc + "[2J"},
      {kEsc + "[2J", kEsc + "[2J"},
      {kEsc + "[5;10H", kEsc + "[5;10H"},
      {"\\#x", kEsc + "x"},
      {"\\#", kEsc},
      {"\\\\#", "\\" + kEsc},
      {"\\\\65", "A"},
      {"\\\\321", "A"},
      {std::string("\\\\0b"), std::string("\0b", 2)},
      {"\\\\x", "\\\\x"},
      {"\\", "\\"},
      {"ok\n\r", "ok\n\r"},
  };
  for (const DosCase& c : cases) {
    const auto pc = Printed(c.text, Path::kDos);
    EXPECT_EQ(pc->StandardOutput(), c.output) << c.text;
    // Every character went by display output; no BIOS service was called.
    std::string displayed;
    for (std::size_t i = 0; i < c.output.size(); ++i) displayed += "{display}";
    EXPECT_EQ(ConsoleCalls(*pc), displayed) << c.text;
  }
}

TEST(PrintText, ClearingTheScreenSetsTheModeItReadAndHomesTheCursor) {
  const auto pc = Printed("first line\n\rsecond line\n\r" + kEsc + "[2JX");
  EXPECT_EQ(pc->RecordOf("set-video-mode"),
            std::vector<std::string>{"set-video-mode " + std::to_string(pc->VideoMode())});
  EXPECT_EQ(pc->ScreenRow(0), "X" + std::string(79, ' '));
  EXPECT_EQ(pc->ScreenRow(1), std::string(80, ' '));
  EXPECT_EQ(pc->CursorRow(), 0);
  EXPECT_EQ(pc->CursorColumn(), 1);
}

TEST(PrintText, PlacedCursorIsWhereTheNextCharacterLands) {
  const auto pc = Printed("\\#[5;10HZ" + kEsc + "[1;80HE");
  EXPECT_EQ(pc->ScreenRow(4).substr(8, 3), " Z ");
  EXPECT_EQ(pc->ScreenRow(0)[79], 'E');
}

TEST(PrintText, MarkUpInTheMiddleOfALineTakesEffectThere) {
  const auto pc = Printed("Exit code \\\\65 is " + kEsc + "[3;5Hhere");
  EXPECT_EQ(pc->ScreenRow(0).substr(0, 15), "Exit code A is ");
  EXPECT_EQ(pc->ScreenRow(2).substr(4, 4), "here");
  EXPECT_EQ(pc->CursorRow(), 2);
  EXPECT_EQ(pc->CursorColumn(), 8);
}

TEST(PrintText, EscapeParametersNeverGoPastTheirTwoSlots) {
  SimulatedPc pc;
  pc.CreateDrive('C');
  RunInProgram(pc, kPrinter, [](Program& program) {
    const std::string text = kEsc + "[5;10;77;88;99H";
    toolkit::PrintText(program, AsText(text));
    const toolkit::ToolkitState& state = program.state;
    EXPECT_EQ(state.escapeParams[0], 5);
    EXPECT_EQ(state.escapeParams[1], 10);
    EXPECT_EQ(state.escapeParamNext, 2);
    EXPECT_EQ(state.args[0], state.emptyText.data());
  });
  EXPECT_EQ(pc.RecordOf("set-cursor"), std::vector<std::string>{"set-cursor 0 4 9"});
}

TEST(PrintText, EscapeParametersKeepTheirValuesBetweenSequences) {
  SimulatedPc pc;
  pc.CreateDrive('C');
  RunInProgram(pc, kPrinter, [](Program& program) {
    const std::string text = kEsc + "[7;3H and on";
    toolkit::PrintText(program, AsText(text));
    EXPECT_EQ(program.state.escapeParams[0], 7);
    EXPECT_EQ(program.state.escapeParams[1], 3);
  });
}

TEST(OutputMode, OperationsChooseThePathOfPrintText) {
  SimulatedPc pc;
  pc.CreateDrive('C');
  RunInProgram(pc, kPrinter, [](Program& program) {
    const toolkit::ToolkitState& state = program.state;
    EXPECT_EQ(state.outputMode, 1);
    toolkit::RestoreOutputMode(program);  // nothing saved yet: mode 0, the DOS output mode
    EXPECT_EQ(state.outputMode, 0);
    toolkit::PrintText(program, AsText("d"));
    toolkit::SetBiosOutput(program);
    toolkit::SaveOutputMode(program);
    toolkit::SetDosOutput(program);
    EXPECT_EQ(state.outputMode, 2);
    toolkit::PrintText(program, AsText("e"));
    toolkit::RestoreOutputMode(program);
    toolkit::PrintText(program, AsText("b"));
    toolkit::SetDosOutput(program);
    toolkit::SaveOutputMode(program);  // a second save overwrites the first
    toolkit::SetBiosOutput(program);
    toolkit::RestoreOutputMode(program);
    EXPECT_EQ(state.outputMode, 2);
  });
  EXPECT_EQ(pc.StandardOutput(), "de");
  EXPECT_EQ(pc.RecordOf("teletype"), std::vector<std::string>{"teletype 62"});
}

// A plain text reaches the screen or standard output byte for byte: what would be mark-up for
// PrintText, an escape sequence included, is only characters.
TEST(PrintPlainText, WritesEveryByteAsItIsOnEitherPath) {
  const std::string text = "a\\#[2J\\\\65" + kEsc + "[1;1Hz\\";
  for (const Path path : {Path::kBios, Path::kDos}) {
    SimulatedPc pc;
    pc.CreateDrive('C');
    RunInProgram(pc, kPrinter, [&text, path](Program& program) {
      if (path == Path::kDos) toolkit::SetDosOutput(program);
      toolkit::PrintPlainText(program, AsText(text));
    });
    if (path == Path::kBios) {
      EXPECT_EQ(ConsoleCalls(pc), "a\\#[2J\\\\65<1B>[1;1Hz\\");
      EXPECT_EQ(pc.StandardOutput(), "");
    } else {
      EXPECT_EQ(pc.StandardOutput(), text);
      EXPECT_EQ(pc.RecordOf("teletype").size(), 0U);
    }
  }
}

TEST(ParseDecimal, ReadsDigitsInSixteenBitsAndStopsAtTheFirstOther) {
  struct Case {
    const char* text;
    unsigned value;
    std::ptrdiff_t end;
  };
  const Case cases[] = {
      {"321x", 321, 3}, {"65535", 65535, 5}, {"65536", 0, 5}, {"65538;", 2, 5},
      {"0065H", 65, 4}, {"", 0, 0},          {"x1", 0, 0},    {"9", 9, 1},
  };
  for (const Case& c : cases) {
    const Byte* start = AsText(c.text);
    const Byte* position = start;
    EXPECT_EQ(toolkit::ParseDecimal(position), c.value) << c.text;
    EXPECT_EQ(position - start, c.end) << c.text;
  }
}

}  // namespace
