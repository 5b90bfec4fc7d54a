// Simulated PC. Starting programs: what a program receives, when DOS refuses to load one,
// the memory rule, return codes, the transfer address after a child, and nesting.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulated/pc_fixture.h"
#include "toolkit/frame.h"

namespace {

using simulated::DosError;
using toolkit::TerminationType;
using namespace simulated_test;

// The iterator pair makes the string as long as the vector, so zero bytes stay inside it and
// EXPECT_EQ compares them too.
std::string Bytes(const std::vector<Byte>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// `count` must not exceed N, because the end iterator is computed from it directly. Callers cut a
// field out of a PSP by asking for the bytes up to its end and then dropping the front with
// substr.
template <std::size_t N>
std::string Bytes(const std::array<Byte, N>& bytes, std::size_t count) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// GoogleTest builds a new fixture for each test, so every test starts with its own PC. The tests
// install programs as lambdas and run them; a run is over when Run returns, which is why lambdas
// may capture locals by reference and the test may check those locals afterwards.
class Programs : public testing::Test {
 protected:
  // The drive has to come first: AddFile throws std::invalid_argument for a path on a drive that
  // does not exist yet.
  Programs() {
    pc.CreateDrive('C');
    pc.AddFile("C:\\README.TXT", "text");
    pc.MakeDirectory("C:\\BIN");
  }

  // Runs `body` in a parent program that has shrunk its memory block.
  void InParent(const std::function<void(RunningProgram&)>& body) {
    // Calling this again in one test installs PARENT.COM anew over the earlier one, so a loop can
    // give each pass a different body.
    RunBody(pc, "C:\\PARENT.COM", [&body](RunningProgram& running) {
      // Without this the parent still holds its memory, and an Exec in `body` would fail with
      // kNotEnoughMemory.
      Shrink(running.dos);
      body(running);
    });
  }

  // A program that ends with `status`.
  void AddEnding(const std::string& path, ExitStatus status) {
    // `status` is captured by value because the program runs long after AddEnding has returned.
    pc.AddProgram(path, [status](RunningProgram&) { return status; });
  }

  SimulatedPc pc;
};

TEST_F(Programs, AProgramStartedFromThePromptReceivesItsTailFcbsAndEnvironment) {
  pc.AddEnvironmentEntry("PATH=C:\\BIN;C:\\DOS");
  pc.AddEnvironmentEntry("NOEQUALS");
  pc.AddEnvironmentEntry("COMSPEC=C:\\COMMAND.COM");
  std::string runningTail, pspTail;
  std::vector<std::string> environment;
  std::string path;
  toolkit::FileControlBlock fcb1{}, fcb2{};
  std::string pspFcbs;
  std::string environmentBlock;
  pc.AddProgram("C:\\BIN\\SHOW.COM", [&](RunningProgram& running) {
    path = running.path;
    environment = running.environment;
    fcb1 = running.fcb1;
    fcb2 = running.fcb2;
    const auto& psp = running.dos.Psp();
    runningTail = Bytes(running.commandTail);
    // The tail area starts at 0x80 of the PSP. The 16 bytes taken are exactly this tail: the count
    // 0x0E, its 14 characters and the carriage return.
    pspTail = Bytes(psp.bytes, 0x90).substr(0x80);
    // 0x24 bytes from 0x5C reach up to 0x7F, just before the tail. The second FCB, at 0x6C in the
    // PSP, therefore begins at index 0x10 of this cut.
    pspFcbs = Bytes(psp.bytes, 0x80).substr(0x5C, 0x24);
    const char* block = reinterpret_cast<const char*>(psp.environment);
    // The block contains zero bytes, so its length is given: 19 + 9 + 23 for the three entries
    // with their zeros, 1 for the empty entry, 2 for the count and 16 for the path with its zero
    // make 70.
    environmentBlock = std::string(block, 70);
    return ExitStatus{};
  });
  // The path is typed in small letters on purpose: running.path keeps the spelling that was given,
  // while the path behind the environment is in capitals.
  pc.Run("c:\\bin\\show.com", " a:foo.txt *.d");
  EXPECT_EQ(path, "c:\\bin\\show.com");
  EXPECT_EQ(runningTail, "\x0E a:foo.txt *.d\r");
  EXPECT_EQ(pspTail, runningTail);
  // Drive byte 1 stands for A:, and name and extension are in capitals, padded with blanks to 8
  // and 3. The literal is split because F is a hex digit and would otherwise be read as part of
  // the \x escape.
  EXPECT_EQ(Bytes(fcb1, 12),
            "\x01"
            "FOO     TXT");
  // With no drive in "*.d" the drive byte is 0, and the * becomes eight question marks. The length
  // 12 is needed because the text starts with a zero byte.
  EXPECT_EQ(Bytes(fcb2, 12), std::string("\0????????D  ", 12));
  EXPECT_EQ(pspFcbs.substr(0, 12), Bytes(fcb1, 12));
  EXPECT_EQ(pspFcbs.substr(0x10, 12), Bytes(fcb2, 12));
  EXPECT_EQ(environment, (std::vector<std::string>{"PATH=C:\\BIN;C:\\DOS", "NOEQUALS",
                                                   "COMSPEC=C:\\COMMAND.COM"}));
  // The entries, the empty one that closes them, then a count of 1 and the program's path.
  const char expected[] =
      "PATH=C:\\BIN;C:\\DOS\0NOEQUALS\0COMSPEC=C:\\COMMAND.COM\0\0\1\0C:\\BIN\\SHOW.COM";
  // sizeof counts the literal's own closing zero, so the zero that ends the program's path is
  // compared as well.
  EXPECT_EQ(environmentBlock, std::string(expected, sizeof expected));
}

// 126 is what fits: with the count byte in front and the carriage return behind, the tail fills
// the 128 bytes from 0x80 to the end of the PSP.
TEST_F(Programs, APromptTailIsCutAt126Characters) {
  std::vector<Byte> tail;
  AddBody(pc, "C:\\T.COM", [&tail](RunningProgram& running) { tail = running.commandTail; });
  pc.Run("C:\\T.COM", std::string(200, 'x'));
  // An ASSERT, since the checks below index up to byte 127 and must not run on a shorter tail.
  ASSERT_EQ(tail.size(), 128u);
  EXPECT_EQ(tail[0], 126);
  EXPECT_EQ(tail[127], '\r');
}

TEST_F(Programs, DosRefusesToLoadWhatIsNoProgramAndLeavesTheReturnCode) {
  AddEnding("C:\\BIN\\SEVEN.COM", {7, TerminationType::kNormal});
  pc.AddProgram("C:\\BIN\\LONGNAME.COM", [](RunningProgram&) { return ExitStatus{}; });
  pc.AddFile("C:\\LABEL", {}, toolkit::kAttributeVolumeLabel);
  const std::vector<std::pair<std::string, DosError>> cases = {
      {"C:\\BIN\\NONE.COM", DosError::kFileNotFound},
      {"C:\\NODIR\\SEVEN.COM", DosError::kPathNotFound},
      {"C:\\README.TXT\\SEVEN.COM", DosError::kPathNotFound},
      {"Q:\\SEVEN.COM", DosError::kInvalidDrive},
      {"C:\\README.TXT", DosError::kInvalidFormat},  // a file without a behaviour
      {"C:\\BIN", DosError::kFileNotFound},          // a directory
      {"C:\\LABEL", DosError::kFileNotFound},
      {"C:\\BIN\\", DosError::kFileNotFound},
      {"C:\\BIN\\LONGNAMEX.COM", DosError::kFileNotFound},  // never cut to LONGNAME.COM
  };
  for (const auto& [path, error] : cases) {
    InParent([&, path = path, error = error](RunningProgram& running) {
      // A successful child first leaves the return code 7, so that the last check of the body can
      // tell a code left alone from one reset to 0 by the refused start.
      ASSERT_TRUE(Exec(running.dos, "C:\\BIN\\SEVEN.COM"));
      // Drops the entries of the resize and of the first exec, so the record then holds just the
      // refused one.
      pc.ClearRecord();
      EXPECT_FALSE(Exec(running.dos, path)) << path;
      EXPECT_EQ(pc.LastError(), error) << path;
      ASSERT_EQ(pc.Record().size(), 1u) << path;
      EXPECT_TRUE(pc.Record()[0].ends_with(" -> no")) << pc.Record()[0];
      EXPECT_EQ(running.dos.GetReturnCode(), 0x0007) << path;
    });
  }
  // Started from the test itself there is no calling program to get a DOS error, so the same
  // mistakes come out as exceptions.
  EXPECT_THROW(pc.Run("C:\\README.TXT", ""), std::invalid_argument);
  EXPECT_THROW(pc.Run("C:\\NONE.COM", ""), std::invalid_argument);
}

TEST_F(Programs, AChildNeedsMemoryThatTheParentHasGivenBack) {
  AddEnding("C:\\BIN\\CHILD.COM", {});
  pc.AddProgram(
      "C:\\BIN\\HUGE.COM", [](RunningProgram&) { return ExitStatus{}; }, 0xF000);
  // Measured before any program runs; a block that a program failed to give back would make the
  // last comparison differ.
  const std::uint16_t free = pc.LargestFreeBlock();
  // RunBody and not InParent, because the first Exec has to happen while the parent still holds
  // all its memory.
  RunBody(pc, "C:\\PARENT.COM", [this](RunningProgram& running) {
    EXPECT_FALSE(Exec(running.dos, "C:\\BIN\\CHILD.COM"));
    EXPECT_EQ(pc.LastError(), DosError::kNotEnoughMemory);
    Shrink(running.dos);
    // A call that succeeds clears the error left by the refused start.
    EXPECT_EQ(pc.LastError(), DosError::kNone);
    EXPECT_TRUE(Exec(running.dos, "C:\\BIN\\CHILD.COM"));
    EXPECT_FALSE(Exec(running.dos, "C:\\BIN\\HUGE.COM"));  // more than there is at all
    EXPECT_EQ(pc.LastError(), DosError::kNotEnoughMemory);
  });
  EXPECT_EQ(pc.LargestFreeBlock(), free);  // every block of every program is given back
}

TEST_F(Programs, ResizeKeepsTheBlockWhenItCannotGrow) {
  RunBody(pc, "C:\\PARENT.COM", [this](RunningProgram& running) {
    const toolkit::MemoryLayout layout = running.dos.Layout();
    // AddBody's default block is 0x200 paragraphs and the stack segment lies 0x60 below its end.
    // Shrink adds those 0x60 back and so asks for 0x1A0 + 0x60 = 0x200, the program's own size.
    EXPECT_EQ(layout.stackSegment - layout.pspSegment, 0x200 - 0x60);
    // One paragraph past the PSP no block begins, so the request is refused whatever size it
    // names.
    running.dos.ResizeMemoryBlock(static_cast<std::uint16_t>(layout.pspSegment + 1), 0x100);
    EXPECT_EQ(pc.LastError(), DosError::kInvalidMemoryBlock);
    running.dos.ResizeMemoryBlock(layout.pspSegment, 0x100);
    const std::uint16_t freeBehind = pc.LargestFreeBlock();
    running.dos.ResizeMemoryBlock(layout.pspSegment, 0xF000);
    EXPECT_EQ(pc.LastError(), DosError::kNotEnoughMemory);
    // The refused growth left the block at 0x100 paragraphs, neither freed nor enlarged as far as
    // memory allowed.
    EXPECT_EQ(pc.LargestFreeBlock(), freeBehind);
    running.dos.ResizeMemoryBlock(layout.pspSegment, 0x180);
    EXPECT_EQ(pc.LastError(), DosError::kNone);
    // Growing from 0x100 to 0x180 takes 0x80 paragraphs from the free block behind.
    EXPECT_EQ(pc.LargestFreeBlock(), freeBehind - 0x80);
  });
}

// The word has the termination type in its high byte and the exit code in its low byte: code 65
// ending normally gives 0x0041, and code 0x33 after a critical error gives 0x0233. Reading it sets
// it back to 0.
TEST_F(Programs, GetReturnCodeGivesTheLastChildsWordOnceAndAFailedStartLeavesIt) {
  AddEnding("C:\\BIN\\A.COM", {65, TerminationType::kNormal});
  AddEnding("C:\\BIN\\BREAK.COM", {0, TerminationType::kControlC});
  AddEnding("C:\\BIN\\ABORT.COM", {0x33, TerminationType::kCriticalError});
  // Terminate decides the code, whatever the behaviour returns afterwards.
  pc.AddProgram("C:\\BIN\\TERM.COM", [](RunningProgram& running) {
    running.dos.Terminate(3);
    return ExitStatus{9, TerminationType::kResident};
  });
  InParent([](RunningProgram& running) {
    toolkit::Services& dos = running.dos;
    EXPECT_EQ(dos.GetReturnCode(), 0);
    ASSERT_TRUE(Exec(dos, "C:\\BIN\\A.COM"));
    EXPECT_FALSE(Exec(dos, "C:\\BIN\\NONE.COM"));
    // Still the word of A.COM: the refused start of NONE.COM came between and did not touch it.
    EXPECT_EQ(dos.GetReturnCode(), 0x0041);
    EXPECT_EQ(dos.GetReturnCode(), 0x0000);
    ASSERT_TRUE(Exec(dos, "C:\\BIN\\BREAK.COM"));
    EXPECT_EQ(dos.GetReturnCode(), 0x0100);
    ASSERT_TRUE(Exec(dos, "C:\\BIN\\ABORT.COM"));
    EXPECT_EQ(dos.GetReturnCode(), 0x0233);
    ASSERT_TRUE(Exec(dos, "C:\\BIN\\TERM.COM"));
    EXPECT_EQ(dos.GetReturnCode(), 0x0003);
  });
  EXPECT_EQ(pc.RecordOf("return-code"),
            (std::vector<std::string>{"return-code -> 0000", "return-code -> 0041",
                                      "return-code -> 0000", "return-code -> 0100",
                                      "return-code -> 0233", "return-code -> 0003"}));
  // Run reports the code given to Terminate as well, and not the 9 that the behaviour returns.
  EXPECT_EQ(pc.Run("C:\\BIN\\TERM.COM", "").code, 3);
}

TEST_F(Programs, AfterAChildTheTransferAddressIsInTheChildsProgramSegment) {
  pc.AddFile("C:\\DOCS\\A.DOC");
  const Byte* childArea = nullptr;
  AddBody(pc, "C:\\BIN\\CHILD.COM", [&](RunningProgram& running) {
    childArea = running.dos.Psp().bytes.data() + 0x80;
    EXPECT_EQ(pc.TransferAddress(), childArea);  // a program's area starts as its PSP's
    std::array<Byte, 128> own{};
    // The child moves the address to a local array that is gone once its body returns. The parent
    // must find the address back at offset 0x80 of the child's PSP instead.
    running.dos.SetTransferAddress(own.data());
  });
  InParent([&](RunningProgram& running) {
    EXPECT_EQ(pc.TransferAddress(), running.dos.Psp().bytes.data() + 0x80);
    std::array<Byte, 128> area{};
    running.dos.SetTransferAddress(area.data());
    ASSERT_TRUE(Exec(running.dos, "C:\\BIN\\CHILD.COM"));
    EXPECT_EQ(pc.TransferAddress(), childArea);
    // A search made without setting the area again lands there, not in the parent's area.
    ASSERT_TRUE(running.dos.FindFirst(AsText("C:\\DOCS\\*.*"), 0));
    // Offset 0x1E is where a found name starts. The parent's array was filled with zeros, so a 0
    // there shows that the search wrote nothing into it.
    EXPECT_EQ(area[0x1E], 0);
    EXPECT_EQ(FromText(childArea + 0x1E), "A.DOC");
  });
}

TEST_F(Programs, ProgramsNestEachWithItsOwnServicesAndPsp) {
  pc.AddEnvironmentEntry("PATH=C:\\BIN");
  pc.AddEnvironmentEntry("LONE");
  std::vector<std::string> seen;
  AddBody(pc, "C:\\BIN\\GRAND.COM", [&](RunningProgram& running) {
    seen.push_back("grand " + Bytes(running.commandTail));
    // The second entry, LONE, has come from the PC through parent and child to the grandchild,
    // although the child passes a null environment.
    seen.push_back("grand env " + running.environment[1]);
    running.dos.Terminate(0x2A);
  });
  AddBody(pc, "C:\\BIN\\CHILD.COM", [&](RunningProgram& running) {
    toolkit::Services& dos = running.dos;
    seen.push_back("child " + Bytes(running.commandTail));
    Shrink(dos);
    // The block is filled by hand because ExecRequest::Start would put the child's own environment
    // pointer into it, and the null case would not be tested.
    ExecRequest request(" deeper");
    request.block.environment = nullptr;  // no environment given: a copy of the child's own
    request.block.commandTail = request.tail.data();
    request.block.firstFcb = request.fcb1.data();
    request.block.secondFcb = request.fcb2.data();
    ASSERT_TRUE(dos.LoadAndExecute(AsText("C:\\BIN\\GRAND.COM"), request.block));
    seen.push_back("child got " + std::to_string(dos.GetReturnCode()));
    dos.Terminate(5);
  });
  const toolkit::ProgramSegmentPrefix* parentPsp = nullptr;
  InParent([&](RunningProgram& running) {
    parentPsp = &running.dos.Psp();
    ASSERT_TRUE(Exec(running.dos, "C:\\BIN\\CHILD.COM", " first"));
    seen.push_back("parent got " + std::to_string(running.dos.GetReturnCode()));
    // The parent's PSP is untouched by the children.
    EXPECT_EQ(Bytes(running.dos.Psp().bytes, 0x82).substr(0x80), std::string("\0\r", 2));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"child \x06 first\r", "grand \x07 deeper\r",
                                            "grand env LONE", "child got 42", "parent got 5"}));
  // CHILD.COM stands before GRAND.COM although it ends later, so an exec entry takes its place
  // when the child starts and not when it returns.
  EXPECT_EQ(pc.RecordOf("exec"),
            (std::vector<std::string>{
                "exec \"C:\\BIN\\CHILD.COM\" tail=06 20 66 69 72 73 74 0D "
                "fcb1=00 20 20 20 20 20 20 20 20 20 20 20 fcb2=00 20 20 20 20 20 20 20 20 20 20 "
                "20 -> ok",
                "exec \"C:\\BIN\\GRAND.COM\" tail=07 20 64 65 65 70 65 72 0D "
                "fcb1=00 20 20 20 20 20 20 20 20 20 20 20 fcb2=00 20 20 20 20 20 20 20 20 20 20 "
                "20 -> ok"}));
}

TEST_F(Programs, SelectDiskChangesOnlyToADriveThatExists) {
  pc.CreateDrive('D');
  InParent([this](RunningProgram& running) {
    // Drives count from A = 0 here, so 3 is D: and 2 is C:, unlike the drive byte of an FCB, which
    // counts from A = 1.
    running.dos.SelectDisk(3);
    EXPECT_EQ(pc.CurrentDrive(), 'D');
    running.dos.SelectDisk(5);  // F: was not created
    EXPECT_EQ(pc.CurrentDrive(), 'D');
    running.dos.SelectDisk(200);
    EXPECT_EQ(pc.CurrentDrive(), 'D');
    running.dos.SelectDisk(2);
    EXPECT_EQ(pc.CurrentDrive(), 'C');
  });
  // Requests for drives that do not exist are recorded like the others; only the current drive
  // shows that they had no effect.
  EXPECT_EQ(pc.RecordOf("select-disk"),
            (std::vector<std::string>{"select-disk 3", "select-disk 5", "select-disk 200",
                                      "select-disk 2"}));
}

void ReturnsAtOnce(toolkit::Services&) {}
void EndsWithEleven(toolkit::Services& dos) {
  dos.Terminate(11);
}

// ToolBehaviour turns a routine that takes the services into a program's behaviour. A routine that
// just returns gives code 0 and leaves its own entry in the record, so a forgotten Terminate can
// be told from Terminate(0).
TEST_F(Programs, AToolRoutineThatReturnsWithoutTerminateEndsWithZero) {
  pc.AddProgram("C:\\RET.COM", simulated::ToolBehaviour(ReturnsAtOnce));
  pc.AddProgram("C:\\END.COM", simulated::ToolBehaviour(EndsWithEleven));
  EXPECT_EQ(pc.Run("C:\\RET.COM", "").code, 0);
  EXPECT_EQ(pc.Record(), std::vector<std::string>{"return-without-terminate"});
  pc.ClearRecord();
  EXPECT_EQ(pc.Run("C:\\END.COM", "").code, 11);
  EXPECT_EQ(pc.Record(), std::vector<std::string>{"terminate 11"});
}

TEST_F(Programs, TheRecordHoldsEveryCallInOrder) {
  pc.AddFile("C:\\DOCS\\A.DOC");
  pc.AddProgram("C:\\BIN\\CHILD.COM", simulated::ToolBehaviour(EndsWithEleven));
  pc.AddProgram("C:\\TOOL.COM", simulated::ToolBehaviour([](toolkit::Services& dos) {
                  toolkit::Program program(dos);
                  // StartUp accounts for the first two entries, "resize 512" (0x200 paragraphs)
                  // and "set-dta".
                  toolkit::StartUp(program);
                  dos.FindFirst(AsText("C:\\DOCS\\*.*"), 0);
                  dos.FindNext();
                  dos.SelectDisk(2);
                  Exec(dos, "C:\\BIN\\CHILD.COM", " x");
                  dos.GetReturnCode();
                  dos.DisplayOutput('A');
                  dos.TeletypeOutput('\r');
                  // The argument is evaluated first, so the record has get-video-mode before
                  // set-video-mode.
                  dos.SetVideoMode(dos.GetVideoMode());
                  dos.SetCursorPosition(0, 4, 9);
                  toolkit::EndProgram(program);
                }));
  pc.Run("C:\\TOOL.COM", "");
  const std::string blankFcb = "00 20 20 20 20 20 20 20 20 20 20 20";
  // The child's "terminate 11" falls between the exec entry and the return code 000B, which is 11
  // in hex: parent and child write to one record.
  EXPECT_EQ(pc.Record(),
            (std::vector<std::string>{
                "resize 512", "set-dta", "find-first \"C:\\DOCS\\*.*\" -> \"A.DOC\"",
                "find-next -> no", "select-disk 2",
                "exec \"C:\\BIN\\CHILD.COM\" tail=02 20 78 0D fcb1=" + blankFcb +
                    " fcb2=" + blankFcb + " -> ok",
                "terminate 11", "return-code -> 000B", "display-output 41", "teletype 0D",
                "get-video-mode -> 3", "set-video-mode 3", "set-cursor 0 4 9", "terminate 0"}));
  // RecordOf selects by the beginning of an entry, so "find-" gets both find-first and find-next.
  EXPECT_EQ(
      pc.RecordOf("find-"),
      (std::vector<std::string>{"find-first \"C:\\DOCS\\*.*\" -> \"A.DOC\"", "find-next -> no"}));
  pc.ClearRecord();
  EXPECT_TRUE(pc.Record().empty());
}

// No fixture here, because the first check needs a PC without drives. The calls share one PC, and
// later ones build on the drives and files that earlier ones added.
TEST(SimulatedPcSetUp, MistakesInTheSetUpAreRefused) {
  SimulatedPc pc;
  EXPECT_THROW(pc.AddFile("C:\\A.TXT"), std::invalid_argument);  // no drive C yet
  pc.CreateDrive('c');
  EXPECT_EQ(pc.CurrentDrive(), 'C');
  pc.CreateDrive('E');
  EXPECT_EQ(pc.CurrentDrive(), 'C');  // the first drive created stays current
  EXPECT_THROW(pc.CreateDrive('C'), std::invalid_argument);
  EXPECT_THROW(pc.CreateDrive('1'), std::invalid_argument);
  EXPECT_THROW(pc.SetCurrentDrive('D'), std::invalid_argument);
  pc.AddFile("C:\\docs\\a.doc");
  // Adding a.doc has already created the directory DOCS, so making it again is refused.
  EXPECT_THROW(pc.MakeDirectory("C:\\DOCS"), std::invalid_argument);  // names without case
  EXPECT_THROW(pc.AddFile("C:\\Docs"), std::invalid_argument);        // a directory's name
  EXPECT_THROW(pc.AddFile("C:\\DOCS\\A.DOC\\B.DOC"), std::invalid_argument);
  EXPECT_THROW(pc.AddFile("C:\\TOOLONGNAME.TXT"), std::invalid_argument);
  EXPECT_THROW(pc.AddFile("C:\\A.TEXT"), std::invalid_argument);
  EXPECT_THROW(pc.AddFile("C:\\A B.TXT"), std::invalid_argument);
  EXPECT_THROW(pc.AddFile("C:\\A?.TXT"), std::invalid_argument);
  EXPECT_THROW(pc.AddFile("DOCS\\A.TXT"), std::invalid_argument);
  EXPECT_THROW(pc.AddFile("C:\\D", {}, toolkit::kAttributeDirectory), std::invalid_argument);
  // 0x5F paragraphs is one less than the 0x60 that lie between a program's stack segment and the
  // end of its block.
  EXPECT_THROW(pc.AddProgram(
                   "C:\\P.COM", [](RunningProgram&) { return ExitStatus{}; }, 0x5F),
               std::invalid_argument);
  EXPECT_THROW(pc.AddProgram("C:\\P.COM", nullptr), std::invalid_argument);
  EXPECT_THROW(pc.SetCurrentDirectory('C', "\\DOCS\\A.DOC"), std::invalid_argument);
  EXPECT_THROW(pc.SetCurrentDirectory('C', "\\NONE"), std::invalid_argument);
  pc.SetCurrentDirectory('c', "\\docs");
  EXPECT_EQ(pc.CurrentDirectory('C'), "\\DOCS");
  // A drive whose directory was never set stands at its root.
  EXPECT_EQ(pc.CurrentDirectory('E'), "\\");
}

}  // namespace
