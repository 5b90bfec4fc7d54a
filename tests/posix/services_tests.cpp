// POSIX only. The personality's services as a tool sees them: the return code word, load and
// execute of host programs, drives, the console and the DOSTRACE record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/posix/posix_services.h"
#include "platform/trace/service_trace.h"
#include "posix/host_folder.h"
#include "support/dos_text.h"
#include "toolkit/toolkit_state.h"

namespace posix {
namespace {

using posix_tests::HostFolder;
using test_support::AsText;
using test_support::FoundName;
using test_support::TransferArea;
using toolkit::Byte;

// An EXEC block with an empty tail and blank FCBs, as TELLEXIT passes it.
struct EmptyRequest {
  // The block holds the addresses of this object's own arrays, so a copy would still point into
  // the first object, and the request must live as long as its block is in use.
  EmptyRequest() {
    block.commandTail = tail.data();
    block.firstFcb = fcb1.data();
    block.secondFcb = fcb2.data();
  }
  // A count byte of zero, then the carriage return that ends a tail and is not counted.
  std::array<Byte, 2> tail{0, '\r'};
  toolkit::FileControlBlock fcb1 = toolkit::BlankFcb();
  toolkit::FileControlBlock fcb2 = toolkit::BlankFcb();
  toolkit::ExecParameterBlock block;
};

// The high byte is the termination type and the low byte the code. SIGINT gives type 1 with a zero
// low byte; the other signals here give type 2 with the signal's number, so SIGTERM, 15, becomes
// 020Fh.
TEST(ReturnCodeWord, GivesTheExitCodeWithItsTerminationType) {
  struct Case {
    ProcessEnd end;
    std::uint16_t word;
  };
  const std::vector<Case> cases = {
      {{ProcessEnd::Kind::kExited, 0}, 0x0000},
      {{ProcessEnd::Kind::kExited, 7}, 0x0007},
      {{ProcessEnd::Kind::kExited, 255}, 0x00FF},
      {{ProcessEnd::Kind::kSignalled, SIGINT}, 0x0100},
      {{ProcessEnd::Kind::kSignalled, SIGTERM}, 0x020F},
      {{ProcessEnd::Kind::kSignalled, SIGKILL}, 0x0209},
  };
  for (const Case& c : cases) EXPECT_EQ(ReturnCodeWord(c.end), c.word) << c.end.value;
}

TEST(LoadAndExecute, RunsHostProgramsWithTheTailAndKeepsTheReturnCodeUntilItIsRead) {
  HostFolder folder;
  // The script exits with 5 only if the quoted words arrive as one argument and x as the second,
  // so the code read at the end also proves how the tail was split.
  folder.Write("args.sh",
               "#!/bin/sh\n[ \"$1\" = 'two words' ] && [ \"$2\" = x ] && exit 5\nexit 1\n", 0755);
  folder.Write("plain.txt", "not a program\n", 0644);
  // The environment block is a lone NUL, one without entries, and the null pointer names no trace
  // file.
  PosixServices dos("", std::string(1, '\0'), nullptr);
  EmptyRequest request;
  // The count 0Eh is 14: the blank, the 11 characters of the quoted words, another blank and the
  // x. With the count byte and the carriage return that makes 16 bytes, exactly the array below; a
  // longer tail needs a larger array.
  const std::string tail = "\x0E \"two words\" x\r";
  std::array<Byte, 16> tailBytes{};
  std::copy(tail.begin(), tail.end(), tailBytes.begin());
  request.block.commandTail = tailBytes.data();

  // The file is args.sh on the host, so the DOS name has to be found without regard to case.
  ASSERT_TRUE(dos.LoadAndExecute(AsText(folder.DosPath() + "ARGS.SH"), request.block));
  // A start that fails leaves the word as it was; a read clears it.
  EXPECT_FALSE(dos.LoadAndExecute(AsText(folder.DosPath() + "plain.txt"), request.block));
  EXPECT_FALSE(dos.LoadAndExecute(AsText(folder.DosPath() + "missing.sh"), request.block));
  EXPECT_FALSE(dos.LoadAndExecute(AsText("args.sh"), request.block)) << "a bare name";
  EXPECT_FALSE(dos.LoadAndExecute(AsText("Z:\\args.sh"), request.block));
  // Still the 5 of the first child after four failed starts; the second read finds the word
  // cleared.
  EXPECT_EQ(dos.GetReturnCode(), 0x0005);
  EXPECT_EQ(dos.GetReturnCode(), 0x0000);
}

TEST(LoadAndExecute, AChildEndedBySignalGivesItsTerminationType) {
  HostFolder folder;
  folder.Write("interrupted", "#!/bin/sh\nkill -INT $$\nexit 9\n", 0755);
  folder.Write("terminated", "#!/bin/sh\nkill -TERM $$\nexit 9\n", 0755);
  PosixServices dos("", std::string(1, '\0'), nullptr);
  EmptyRequest request;
  // The interrupted child has to come last, because after it these services start no other. The
  // exit 9 in both scripts would show up in the word if the signal had not ended the shell.
  ASSERT_TRUE(dos.LoadAndExecute(AsText(folder.DosPath() + "terminated"), request.block));
  EXPECT_EQ(dos.GetReturnCode(), 0x020F);
  ASSERT_TRUE(dos.LoadAndExecute(AsText(folder.DosPath() + "interrupted"), request.block));
  EXPECT_EQ(dos.GetReturnCode(), 0x0100);
  // The user interrupted that child: the run starts no further one and ends by the signal, as
  // WORDHUNT does before its next FIND.
  EXPECT_EXIT(dos.LoadAndExecute(AsText(folder.DosPath() + "terminated"), request.block),
              testing::KilledBySignal(SIGINT), "");
}

// A built-in command's bare name runs while Z: is the current drive, and never on C:, however
// often it ran before.
TEST(LoadAndExecute, ABareBuiltinNameRunsOnlyFromTheSystemDrive) {
  PosixServices dos("", std::string(1, '\0'), nullptr);
  EmptyRequest request;
  // Keeps what the runs write to standard error out of the test's own output; the captured text is
  // dropped at the end.
  testing::internal::CaptureStderr();
  // Drives count from zero, so 25 is Z: and 2 is C:.
  dos.SelectDisk(25);
  EXPECT_TRUE(dos.LoadAndExecute(AsText("COMMAND.COM"), request.block));
  EXPECT_TRUE(dos.LoadAndExecute(AsText("COMMAND.COM"), request.block));
  dos.SelectDisk(2);
  EXPECT_FALSE(dos.LoadAndExecute(AsText("COMMAND.COM"), request.block)) << "a bare name on C:";
  EXPECT_TRUE(dos.LoadAndExecute(AsText("Z:\\COMMAND.COM"), request.block));
  dos.SelectDisk(25);
  EXPECT_TRUE(dos.LoadAndExecute(AsText("COMMAND.COM"), request.block));
  testing::internal::GetCapturedStderr();
}

// Selecting any other drive is ignored. Drive 3 is tried while Z: is current, which shows that the
// selection stays as it was and does not fall back to C:.
TEST(SelectDisk, OnlyCAndZAreDrives) {
  PosixServices dos("", std::string(1, '\0'), nullptr);
  TransferArea area{};
  // Must come before the search, which leaves the found name in this area.
  dos.SetTransferAddress(area.data());
  dos.SelectDisk(0);
  EXPECT_EQ(dos.CurrentDrive(), 'C');
  dos.SelectDisk(25);
  EXPECT_EQ(dos.CurrentDrive(), 'Z');
  ASSERT_TRUE(dos.FindFirst(AsText("F*.*"), 0));
  EXPECT_EQ(FoundName(area), "FIND.COM");
  dos.SelectDisk(3);
  EXPECT_EQ(dos.CurrentDrive(), 'Z');
  dos.SelectDisk(2);
  EXPECT_EQ(dos.CurrentDrive(), 'C');
}

// The tail's length, 15, stands at 80h and its text from 81h on. The 16 bytes compared include the
// carriage return, which the length leaves out.
TEST(StartUpView, ThePspCarriesTheTailAndTheEnvironment) {
  // The first NUL ends the entry, the second the block.
  const std::string block = std::string("PATH=Z:\\") + '\0' + '\0';
  PosixServices dos("Canada in *.DOC", block, nullptr);
  const auto& bytes = dos.Psp().bytes;
  EXPECT_EQ(bytes[0x80], 15);
  EXPECT_EQ(std::string(bytes.begin() + 0x81, bytes.begin() + 0x81 + 16), "Canada in *.DOC\r");
  EXPECT_STREQ(reinterpret_cast<const char*>(dos.Psp().environment), "PATH=Z:\\");
  EXPECT_EQ(dos.GetVideoMode(), 3);
  const toolkit::MemoryLayout layout = dos.Layout();
  EXPECT_GT(layout.stackSegment, layout.pspSegment);
}

// Teletype output turns controls into text such as \x1B but lets line feed and carriage return
// through. C2h 9Bh is a C1 control in UTF-8, so both bytes are escaped, while C3h A9h is a letter
// and passes, as does the lone B0h.
TEST(Console, APipeGetsEveryByteButControlsAsTextAndNoScreenSequences) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    PosixServices dos("", std::string(1, '\0'), nullptr, ends[1]);
    for (Byte character :
         {Byte{'A'}, Byte{0x01}, Byte{0x00}, Byte{0x0A}, Byte{0xB0}, Byte{0x1B}, Byte{0x9B},
          Byte{0xC2}, Byte{0x9B}, Byte{0xC3}, Byte{0xA9}, Byte{0x0D}}) {
      dos.TeletypeOutput(character);
    }
    // Neither call may add a byte to the pipe, while DisplayOutput sends its escape character raw,
    // the last byte expected.
    dos.SetVideoMode(3);
    dos.SetCursorPosition(0, 4, 9);
    dos.DisplayOutput(0x1B);
    dos.FlushOutput();
  }
  // With the write end closed, the read returns what is there or end of file and cannot block. The
  // 31 bytes expected fit the buffer.
  close(ends[1]);
  char buffer[64];
  const ssize_t got = read(ends[0], buffer, sizeof buffer);
  close(ends[0]);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)),
            "A\\x01\\x00\n\xB0\\x1B\\x9B\\xC2\\x9B\xC3\xA9\r\x1B");
}

// Bell, backspace, line feed and carriage return keep their effect; a tab does not and shows as a
// glyph. Bytes from 80h up come back unchanged.
TEST(Console, ATerminalShowsControlCharactersAsThePcGlyphs) {
  struct Case {
    Byte character;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {0x00, " "},  {0x01, "\u263A"}, {0x07, "\x07"},   {0x08, "\x08"},   {0x09, "\u25CB"},
      {0x0A, "\n"}, {0x0D, "\r"},     {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {0x7F, "\u2302"},
      {'A', "A"},   {0x80, "\x80"},   {0xFF, "\xFF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TeletypeText(c.character, true), c.shown) << int{c.character};
  // Without a terminal the byte comes back as it is.
  EXPECT_EQ(TeletypeText(0x01, false), "\x01");
  EXPECT_EQ(ClearScreenSequence(), "\x1b[H\x1b[2J");
  // Row and column count from zero here and from one in the sequence, so 4 and 9 become 5 and 10.
  EXPECT_EQ(CursorSequence(4, 9), "\x1b[5;10H");
}

TEST(Trace, AppendsOneLinePerTracedCallInOrder) {
  HostFolder folder;
  folder.Write("A.TXT");
  folder.Write("B.TXT");
  folder.Write("exit7", "#!/bin/sh\nexit 7\n", 0755);
  const std::string traceFile = folder.HostPath("trace.log");
  // Has to survive as the first line, since the trace is appended.
  folder.Write("trace.log", "earlier line\n");
  {
    // The inner scope destroys the services before the trace is read back.
    PosixServices dos("", std::string(1, '\0'), traceFile.c_str());
    TransferArea area{};
    dos.ResizeMemoryBlock(kPspSegment, 160);
    dos.SetTransferAddress(area.data());
    dos.SelectDisk(2);
    ASSERT_TRUE(dos.FindFirst(AsText(folder.DosPath() + "*.TXT"), 0));
    ASSERT_TRUE(dos.FindNext());
    ASSERT_FALSE(dos.FindNext());
    ASSERT_FALSE(dos.FindFirst(AsText("nothing"), 0));
    EmptyRequest request;
    ASSERT_TRUE(dos.LoadAndExecute(AsText(folder.DosPath() + "exit7"), request.block));
    dos.GetReturnCode();
    dos.Terminate(0);
  }
  // A blank FCB's first 12 bytes: drive 0, then eleven blanks for name and extension.
  const std::string blank = "00 20 20 20 20 20 20 20 20 20 20 20";
  const std::string expected =
      "earlier line\n"
      "resize 160\n"
      "set-dta\n"
      "select-disk 2\n"
      "find-first \"" +
      folder.DosPath() +
      "*.TXT\" -> \"A.TXT\"\n"
      "find-next -> \"B.TXT\"\n"
      "find-next -> no\n"
      "find-first \"nothing\" -> no\n"
      "exec \"" +
      folder.DosPath() + "exit7\" tail=00 0D fcb1=" + blank + " fcb2=" + blank +
      " -> ok\n"
      "return-code -> 0007\n"
      "terminate 0\n";
  const std::string trace = folder.Read("trace.log");
  EXPECT_EQ(trace, expected);
}

}  // namespace
}  // namespace posix
