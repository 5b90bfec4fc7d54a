// Portable. The program frame: the tokenizer's argument table, start-up and the program's end.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "support/dos_text.h"
#include "toolkit/bare_machine.h"
#include "toolkit/frame.h"

namespace {

using test_support::FromText;
using toolkit::Byte;
using toolkit::Program;
using toolkit_test::BareMachine;

// A program whose PSP holds a command tail: length byte at 80h, text and carriage return.
struct TailFixture {
  // Declared ahead of program, which is built from a reference to it; members are initialised in
  // declaration order.
  BareMachine machine;
  Program program{machine};

  // The length byte counts the text without the carriage return. For " one two" it is 8: the text
  // fills 81h to 88h and the return goes to 89h. The constructor checks no bounds, so the text
  // must be short enough for it and the return to stay inside the PSP, at most 126 characters.
  explicit TailFixture(const std::string& text) {
    machine.psp.bytes[0x80] = static_cast<Byte>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      machine.psp.bytes[0x81 + i] = static_cast<Byte>(text[i]);
    }
    machine.psp.bytes[0x81 + text.size()] = '\r';
  }

  // Collects the used slots in table order. A free slot is known by its address, that of
  // emptyText, not by its content, so an argument typed as "" still counts and comes back as an
  // empty string. Free slots are skipped wherever they stand, so a gap in the table would not show
  // here.
  std::vector<std::string> Arguments() const {
    std::vector<std::string> arguments;
    for (toolkit::FarText slot : program.state.args) {
      if (slot == program.state.emptyText.data()) continue;
      arguments.push_back(FromText(slot));
    }
    return arguments;
  }
};

TEST(ParseCommandTail, SplitsTheTailIntoArguments) {
  struct Case {
    std::string tail;
    std::vector<std::string> arguments;
  };
  // A quote of either kind opens a quoted argument only at the start of a token: ab"cd ef" splits
  // at the blank into ab"cd and ef". The closing quote ends the token even with no separator
  // behind it, so "ab"cd gives ab and cd. The other kind of quote inside is plain text, and an
  // unclosed quotation runs to the end of the tail.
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
    // Each case needs a fresh fixture, since the parse writes NULs into the tail and fills the
    // table.
    TailFixture fixture(c.tail);
    toolkit::ParseCommandTail(fixture.program);
    EXPECT_EQ(fixture.Arguments(), c.arguments) << '"' << c.tail << '"';
    EXPECT_EQ(toolkit::ArgumentCount(fixture.program), c.arguments.size()) << '"' << c.tail << '"';
  }
}

TEST(ParseCommandTail, ArgumentsLieInThePspAndFreeSlotsReadAsEmptyText) {
  TailFixture fixture(" one two");
  toolkit::ParseCommandTail(fixture.program);
  const auto& state = fixture.program.state;
  // The blank at 81h is passed over, so "one" starts at 82h. It takes three bytes, the blank
  // behind it sits at 85h, and "two" starts at 86h.
  EXPECT_EQ(state.args[0], fixture.machine.psp.bytes.data() + 0x82);
  EXPECT_EQ(state.args[1], fixture.machine.psp.bytes.data() + 0x86);
  for (std::size_t slot = 2; slot < toolkit::kArgumentSlots; ++slot) {
    EXPECT_EQ(state.args[slot], state.emptyText.data());
  }
  EXPECT_EQ(state.emptyText[0], 0);
}

TEST(ParseCommandTail, TheCarriageReturnNeverBelongsToTheLastArgument) {
  // The three ways a last token can end: at the end of the tail, inside an open quotation, and at
  // its closing quote.
  for (const std::string tail : {"x", "\"x", "'x'"}) {
    TailFixture fixture(tail);
    toolkit::ParseCommandTail(fixture.program);
    EXPECT_EQ(fixture.Arguments(), std::vector<std::string>{"x"}) << tail;
  }
}

TEST(ParseCommandTail, TheLengthByteDecidesWhereTheTailEnds) {
  TailFixture fixture("abc def");
  // Five characters cover "abc d". The second argument is therefore "d", and its NUL takes the
  // place of the "e" at 86h.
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
    // With no separator, quote or return anywhere in the tail, only the limit on the length can
    // end the token.
    for (std::size_t i = 0x81; i < toolkit::kPspSize; ++i) machine.psp.bytes[i] = 'x';
    machine.psp.bytes[0x80] = length;
    const Byte environmentByte = 0;
    // A known pointer to compare after the parse, so that a write straying into this field would
    // show.
    machine.psp.environment = &environmentByte;

    toolkit::ParseCommandTail(program);

    EXPECT_EQ(machine.psp.bytes[0xFF], 0) << int{length};
    EXPECT_EQ(machine.psp.environment, &environmentByte) << int{length};
    // Fatal on a mismatch, because the next check reads text through this pointer.
    ASSERT_EQ(program.state.args[0], machine.psp.bytes.data() + 0x81);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(program.state.args[0])),
              std::string(126, 'x'));
  }
}

// The table has 20 slots: a 21st token ends the parse, and is neither referenced nor cut.
TEST(ParseCommandTail, ATwentyFirstTokenEndsTheParse) {
  std::string tail;
  std::vector<std::string> first20;
  // The 25 tokens with their blanks take 91 characters, well under 126, so the table fills up
  // before the tail runs out.
  for (int token = 1; token <= 25; ++token) {
    tail += "t" + std::to_string(token) + " ";
    if (token <= 20) first20.push_back("t" + std::to_string(token));
  }
  TailFixture fixture(tail);
  toolkit::ParseCommandTail(fixture.program);

  EXPECT_EQ(fixture.Arguments(), first20);
  EXPECT_EQ(toolkit::ArgumentCount(fixture.program), 20U);
  // emptyText lies behind args in the state, so a pointer stored past the table's end could show
  // up here.
  EXPECT_EQ(fixture.program.state.emptyText[0], 0);
  EXPECT_EQ(fixture.program.state.emptyText[1], 0);
  // The blank behind t20 ends that token; what follows it is left as it was.
  const std::string behind20 = "t21 t22 t23 t24 t25 ";
  // Tail index 71, which is PSP offset C8h. The comparison takes a fixed number of bytes, so a NUL
  // written among these tokens would be noticed.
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
  // The stack segment starts 1234h - 1000h = 234h paragraphs above the program's segment. With 60h
  // more for the stack, 294h paragraphs are kept.
  EXPECT_EQ(machine.resizedParagraphs, 0x234 + 0x60);
  EXPECT_EQ(program.state.execBlock.environment, environment);
  EXPECT_EQ(machine.transferAddress, program.state.transferArea.data());
  EXPECT_EQ(machine.terminatedWith, -1);
}

TEST(EndProgram, TerminatesWithReturnCodeZero) {
  BareMachine machine;
  Program program(machine);
  // Both bytes are nonzero, so a result of 0 cannot have come from either half of the stored code.
  program.state.returnCode = 0x0107;
  toolkit::EndProgram(program);
  EXPECT_EQ(machine.terminatedWith, 0);
}

// Nothing runs between construction and these checks, neither StartUp nor a parse, so they see the
// state exactly as it is built.
TEST(ToolkitState, HoldsItsLoadTimeValues) {
  BareMachine machine;
  const Program program(machine);
  const toolkit::ToolkitState& state = program.state;
  auto allZero = [](const auto& bytes) {
    for (const Byte byte : bytes) {
      if (byte != 0) return false;
    }
    return true;
  };
  EXPECT_EQ(state.outputMode, 1);
  EXPECT_EQ(state.savedOutputMode, 0);
  EXPECT_EQ(state.escapeParams[0], 0);
  EXPECT_EQ(state.escapeParams[1], 0);
  EXPECT_EQ(state.escapeParamNext, 0);
  for (toolkit::FarText slot : state.args) EXPECT_EQ(slot, state.emptyText.data());
  EXPECT_TRUE(allZero(state.emptyText));
  EXPECT_EQ(state.returnCode, 0);
  // Reading up to the NUL also proves that the name is terminated within its array.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.pathVarName.data())), "PATH");
  EXPECT_EQ(state.pathValue, nullptr);
  EXPECT_EQ(state.execBlock.environment, nullptr);
  EXPECT_EQ(state.execBlock.commandTail, nullptr);
  EXPECT_EQ(state.execBlock.firstFcb, nullptr);
  EXPECT_EQ(state.execBlock.secondFcb, nullptr);
  EXPECT_TRUE(allZero(state.transferArea));
  EXPECT_TRUE(allZero(state.scratch));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.shellVarName.data())), "COMSPEC");
  EXPECT_TRUE(allZero(state.shellPath));
  // Each FCB: drive 0, eleven blanks for name and extension, then zeros.
  for (const auto* fcb : {&state.fcb1, &state.fcb2}) {
    for (std::size_t i = 0; i < fcb->size(); ++i) {
      EXPECT_EQ((*fcb)[i], i >= 1 && i <= 11 ? ' ' : 0) << i;
    }
  }
  EXPECT_EQ(state.programName, nullptr);
  EXPECT_EQ(state.tailStart, nullptr);
  EXPECT_EQ(state.pathCursor, nullptr);
  EXPECT_EQ(state.savedStack.offset, 0);
  EXPECT_EQ(state.savedStack.segment, 0);
  EXPECT_TRUE(allZero(state.pathBuffer));
  EXPECT_EQ(state.nameStart, 0);
}

// The data area keeps its fields in their fixed order, the byte buffers at their fixed sizes
// and the numbers at their widths.
TEST(ToolkitState, KeepsItsFieldsInOrderAtTheirSizes) {
  using toolkit::ToolkitState;
  // Listed in the order the fields must have. A new field has to be added here at its place, since
  // the loop compares only the entries it is given.
  const std::size_t offsets[] = {
      offsetof(ToolkitState, outputMode),   offsetof(ToolkitState, savedOutputMode),
      offsetof(ToolkitState, escapeParams), offsetof(ToolkitState, escapeParamNext),
      offsetof(ToolkitState, args),         offsetof(ToolkitState, emptyText),
      offsetof(ToolkitState, returnCode),   offsetof(ToolkitState, pathVarName),
      offsetof(ToolkitState, pathValue),    offsetof(ToolkitState, execBlock),
      offsetof(ToolkitState, transferArea), offsetof(ToolkitState, scratch),
      offsetof(ToolkitState, shellVarName), offsetof(ToolkitState, shellPath),
      offsetof(ToolkitState, fcb1),         offsetof(ToolkitState, fcb2),
      offsetof(ToolkitState, programName),  offsetof(ToolkitState, tailStart),
      offsetof(ToolkitState, pathCursor),   offsetof(ToolkitState, savedStack),
      offsetof(ToolkitState, pathBuffer),   offsetof(ToolkitState, nameStart),
  };
  // Only the order is checked, not exact distances, because pointer width and padding depend on
  // the platform. The message counts fields from 1 and names the later one of the pair.
  for (std::size_t field = 1; field < std::size(offsets); ++field) {
    EXPECT_LT(offsets[field - 1], offsets[field]) << "field " << field + 1;
  }

  BareMachine machine;
  const Program program(machine);
  const ToolkitState& state = program.state;
  EXPECT_EQ(sizeof state.outputMode, 1U);
  EXPECT_EQ(sizeof state.savedOutputMode, 1U);
  EXPECT_EQ(sizeof state.escapeParams, 4U);
  EXPECT_EQ(sizeof state.escapeParamNext, 2U);
  // Counted in slots rather than bytes, as the size of a pointer varies between platforms.
  EXPECT_EQ(state.args.size(), 20U);
  EXPECT_EQ(sizeof state.emptyText, 2U);
  EXPECT_EQ(sizeof state.returnCode, 2U);
  EXPECT_EQ(sizeof state.pathVarName, 5U);
  EXPECT_EQ(sizeof state.transferArea, 128U);
  EXPECT_EQ(sizeof state.scratch, 128U);
  EXPECT_EQ(sizeof state.shellVarName, 8U);
  EXPECT_EQ(sizeof state.shellPath, 60U);
  EXPECT_EQ(sizeof state.fcb1, 37U);
  EXPECT_EQ(sizeof state.fcb2, 37U);
  EXPECT_EQ(sizeof state.savedStack.offset, 2U);
  EXPECT_EQ(sizeof state.savedStack.segment, 2U);
  EXPECT_EQ(sizeof state.pathBuffer, 64U);
  EXPECT_EQ(sizeof state.nameStart, 2U);
}

TEST(IsArgSeparator, BlankCommaSemicolonAndTabOnly) {
  for (const Byte separator : std::initializer_list<Byte>{0x20, 0x2C, 0x3B, 0x09}) {
    EXPECT_TRUE(toolkit::IsArgSeparator(separator)) << int{separator};
  }
  // NUL, line feed, carriage return, double quote, apostrophe, slash, colon, equals sign, a,
  // and a blank with its high bit set.
  for (const Byte other :
       std::initializer_list<Byte>{0x00, 0x0A, 0x0D, 0x22, 0x27, 0x2F, 0x3A, 0x3D, 0x61, 0xA0}) {
    // A0h with its high bit dropped would be 20h, the blank, so the test must look at all eight
    // bits. The carriage return is no separator either; the length byte, not the return, marks
    // where the tail ends.
    EXPECT_FALSE(toolkit::IsArgSeparator(other)) << int{other};
  }
}

}  // namespace
