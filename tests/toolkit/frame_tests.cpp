// Portable. The program frame: the tokenizer's argument table, start-up and the program's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/bare_machine.h"
#include "toolkit/frame.h"

namespace {

using toolkit::Byte;
using toolkit::Program;
using toolkit_test::BareMachine;

// A program whose PSP holds a command tail: length byte at 80h, text and carriage return.
struct TailFixture {
  BareMachine machine;
  Program program{machine};

  explicit TailFixture(const std::string& text) {
    machine.psp.bytes[0x80] = static_cast<Byte>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      machine.psp.bytes[0x81 + i] = static_cast<Byte>(text[i]);
    }
    machine.psp.bytes[0x81 + text.size()] = '\r';
  }

  std::vector<std::string> Arguments() const {
    std::vector<std::string> arguments;
    for (toolkit::FarText slot : program.state.args) {
      if (slot == program.state.emptyText.data()) continue;
      arguments.push_back(reinterpret_cast<const char*>(slot));
    }
    return arguments;
  }
};

TEST(ParseCommandTail, SplitsTheTailIntoArguments) {
  struct Case {
    std::string tail;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"  alpha,beta;gamma\tdelta", {"alpha", "beta", "gamma", "delta"}},
      {"\"two words\" x", {"two words", "x"}},
      {"'say \"hi\"'", {"say \"hi\""}},
      {"\"a,b;c\"", {"a,b;c"}},
      {"\"abc", {"abc"}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"'it''s'", {"it", "s"}},
      {"ab\"cd ef\"", {"ab\"cd", "ef\""}},
      {"\"\"", {""}},
      {"a=b/c", {"a=b/c"}},
      {"last ", {"last"}},
      {",;\t ", {}},
      {" 'unclosed, with; separators", {"unclosed, with; separators"}},
  };
  for (const Case& c : cases) {
    TailFixture fixture(c.tail);
    toolkit::ParseCommandTail(fixture.program);
    EXPECT_EQ(fixture.Arguments(), c.arguments) << '"' << c.tail << '"';
  }
}

TEST(ParseCommandTail, ArgumentsLieInThePspAndFreeSlotsReadAsEmptyText) {
  TailFixture fixture(" one two");
  toolkit::ParseCommandTail(fixture.program);
  const auto& state = fixture.program.state;
  EXPECT_EQ(state.args[0], fixture.machine.psp.bytes.data() + 0x82);
  EXPECT_EQ(state.args[1], fixture.machine.psp.bytes.data() + 0x86);
  for (std::size_t slot = 2; slot < toolkit::kArgumentSlots; ++slot) {
    EXPECT_EQ(state.args[slot], state.emptyText.data());
  }
  EXPECT_EQ(state.emptyText[0], 0);
}

TEST(ParseCommandTail, TheCarriageReturnNeverBelongsToTheLastArgument) {
  for (const std::string tail : {"x", "\"x", "'x'"}) {
    TailFixture fixture(tail);
    toolkit::ParseCommandTail(fixture.program);
    EXPECT_EQ(fixture.Arguments(), std::vector<std::string>{"x"}) << tail;
  }
}

TEST(ParseCommandTail, TheLengthByteDecidesWhereTheTailEnds) {
  TailFixture fixture("abc def");
  fixture.machine.psp.bytes[0x80] = 5;
  toolkit::ParseCommandTail(fixture.program);
  EXPECT_EQ(fixture.Arguments(), (std::vector<std::string>{"abc", "d"}));
}

// DOS passes at most 126 characters. A larger length byte is taken as the 126 characters the
// PSP has room for, so the NUL lands on its last byte and nothing behind the PSP is written.
TEST(ParseCommandTail, ALengthByteLargerThanThePspHoldsStopsAtItsLastByte) {
  for (const Byte length : {Byte{127}, Byte{200}, Byte{255}}) {
    BareMachine machine;
    Program program(machine);
    for (std::size_t i = 0x81; i < toolkit::kPspSize; ++i) machine.psp.bytes[i] = 'x';
    machine.psp.bytes[0x80] = length;
    const Byte environmentByte = 0;
    machine.psp.environment = &environmentByte;

    toolkit::ParseCommandTail(program);

    EXPECT_EQ(machine.psp.bytes[0xFF], 0) << int{length};
    EXPECT_EQ(machine.psp.environment, &environmentByte) << int{length};
    ASSERT_EQ(program.state.args[0], machine.psp.bytes.data() + 0x81);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(program.state.args[0])),
              std::string(126, 'x'));
  }
}

// The table has 20 slots: a 21st token ends the parse, and is neither referenced nor cut.
TEST(ParseCommandTail, ATwentyFirstTokenEndsTheParse) {
  std::string tail;
  std::vector<std::string> first20;
  for (int token = 1; token <= 25; ++token) {
    tail += "t" + std::to_string(token) + " ";
    if (token <= 20) first20.push_back("t" + std::to_string(token));
  }
  TailFixture fixture(tail);
  toolkit::ParseCommandTail(fixture.program);

  EXPECT_EQ(fixture.Arguments(), first20);
  EXPECT_EQ(fixture.program.state.emptyText[0], 0);
  EXPECT_EQ(fixture.program.state.emptyText[1], 0);
  // The blank behind t20 ends that token; what follows it is left as it was.
  const std::string behind20 = "t21 t22 t23 t24 t25 ";
  const auto offset = 0x81 + tail.find("t21");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fixture.machine.psp.bytes.data() + offset),
                        behind20.size()),
            behind20);
}

// The program keeps its PSP, code and data and 60h paragraphs from the start of its stack
// segment; everything behind is freed for the programs it starts.
TEST(StartUp, KeepsTheProgramAndItsStackAndMakesTransferAreaCurrent) {
  BareMachine machine;
  machine.layout = {0x1000, 0x1234};
  const Byte environment[] = {'P', '=', 'x', 0, 0};
  machine.psp.environment = environment;
  Program program(machine);

  toolkit::StartUp(program);

  EXPECT_EQ(machine.resizedSegment, 0x1000);
  EXPECT_EQ(machine.resizedParagraphs, 0x234 + 0x60);
  EXPECT_EQ(program.state.execBlock.environment, environment);
  EXPECT_EQ(machine.transferAddress, program.state.transferArea.data());
  EXPECT_EQ(machine.terminatedWith, -1);
}

TEST(EndProgram, TerminatesWithReturnCodeZero) {
  BareMachine machine;
  Program program(machine);
  program.state.returnCode = 0x0107;
  toolkit::EndProgram(program);
  EXPECT_EQ(machine.terminatedWith, 0);
}

TEST(ToolkitState, HoldsItsLoadTimeValues) {
  BareMachine machine;
  const Program program(machine);
  const toolkit::ToolkitState& state = program.state;
  EXPECT_EQ(state.outputMode, 1);
  EXPECT_EQ(state.returnCode, 0);
  for (toolkit::FarText slot : state.args) EXPECT_EQ(slot, state.emptyText.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.pathVarName.data())), "PATH");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.shellVarName.data())), "COMSPEC");
  // Each FCB: drive 0, eleven blanks for name and extension, then zeros.
  for (const auto* fcb : {&state.fcb1, &state.fcb2}) {
    for (std::size_t i = 0; i < fcb->size(); ++i) {
      EXPECT_EQ((*fcb)[i], i >= 1 && i <= 11 ? ' ' : 0) << i;
    }
  }
}

TEST(IsArgSeparator, BlankCommaSemicolonAndTabOnly) {
  for (const Byte separator : std::initializer_list<Byte>{0x20, 0x2C, 0x3B, 0x09}) {
    EXPECT_TRUE(toolkit::IsArgSeparator(separator)) << int{separator};
  }
  // NUL, line feed, carriage return, double quote, apostrophe, slash, colon, equals sign, a,
  // and a blank with its high bit set.
  for (const Byte other :
       std::initializer_list<Byte>{0x00, 0x0A, 0x0D, 0x22, 0x27, 0x2F, 0x3A, 0x3D, 0x61, 0xA0}) {
    EXPECT_FALSE(toolkit::IsArgSeparator(other)) << int{other};
  }
}

}  // namespace
