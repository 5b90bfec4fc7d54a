// POSIX only. FIND on real files: the lines it prints, its messages and its exit codes, and its
// handling of lines that cross the boundaries of its reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "builtin_run.h"
#include "platform/posix/builtins/builtins.h"
#include "platform/posix/host_directory.h"
#include "support/scoped_state.h"
#include "support/temporary_folder.h"

namespace {

using builtins_test::CapturedRun;
using builtins_test::ProgramShare;
using builtins_test::RunCaptured;
using posix::FindCommand;
using posix::ProcessEnd;
using test_support::ScopedWorkingDirectory;
using test_support::TemporaryFolder;

// FIND reads this much at a time; the cases below put lines and words across that boundary.
constexpr std::size_t kReadSize = 256 * 1024;

// FIND maps a regular file of at least this size, a window of it at a time (the smallest window
// it takes), or reads every file.
constexpr std::size_t kMapEveryLargeFile = 1;
// No file is as large as SIZE_MAX, so a threshold of this value is not reached and the mapped path
// stays off.
constexpr std::size_t kReadEveryFile = SIZE_MAX;

// FIND searches a regular file of at least this size on several threads, or never does.
constexpr std::size_t kEveryFileOnThreads = 0;
constexpr std::size_t kOneThread = SIZE_MAX;

// The paths that a large file takes, as map windows and the size from which threads search.
struct LargeFilePath {
  std::size_t mapWindow;
  std::size_t parallelFrom;
};
constexpr LargeFilePath kLargeFilePaths[] = {{kMapEveryLargeFile, kOneThread},
                                             {kReadEveryFile, kEveryFileOnThreads}};

CapturedRun Find(const std::string& tail, const std::string& input = {},
                 std::size_t mapWindow = kReadEveryFile, std::size_t parallelFrom = kOneThread) {
  return RunCaptured(
      [&] {
        ProgramShare program;
        program.context.findMapWindow = mapWindow;
        program.context.findParallelFrom = parallelFrom;
        // Two threads, whatever the machine's cores, so that the threaded search is tried even
        // where it would not pay.
        program.context.findWorkers = 2;
        return FindCommand(program.context, tail);
      },
      input);
}

// The name is repeated exactly as the tail spelled it, not as the disk spells it. The header is
// also expected for a file without a hit, but not for one that could not be searched.
std::string Header(const std::string& name) {
  return "---------- " + name + "\n";
}

// FIND with `file` held as `bytes`, as a search that read it ahead hands it on, found as
// `file`; `searchedWord` is the word that the reader looked for in them, if any.
CapturedRun FindHeld(const std::string& word, const std::string& file, const std::string& bytes,
                     const std::string& searchedWord = {}, bool wordFound = false) {
  return RunCaptured([&] {
    ProgramShare program;
    posix::HeldFile& held = program.context.heldFile;
    // The held file is known by its name, so the same string has to go into the tail below.
    held.dosPath = file;
    held.status.st_mode = S_IFREG;
    held.status.st_size = static_cast<off_t>(bytes.size());
    held.bytes = bytes.data();
    // The length is handed over separately from the pointer, so NUL bytes in the contents do not
    // end them early. The caller's string has to stay alive until the run is over.
    held.size = bytes.size();
    held.searchedWord = searchedWord;
    // This flag speaks only about `searchedWord`; with another word there, it must not influence
    // the search.
    held.wordFound = wordFound;
    return FindCommand(program.context, " \"" + word + "\" " + file);
  });
}

// What FIND must print for one file, from a plain split into lines.
std::string ExpectedLines(const std::string& contents, const std::string& word) {
  // An independent model of FIND that sees the whole contents at once and so knows no read
  // boundaries. For "a key\r\nx" and the word "key", the line feed is at 6 and `end` moves back to
  // 5, which prints "a key\n"; the next line starts at 7 and ends at the size, 8, without a hit.
  std::string printed;
  std::size_t start = 0;
  while (start < contents.size()) {
    const std::size_t lineFeed = contents.find('\n', start);
    std::size_t end = lineFeed == std::string::npos ? contents.size() : lineFeed;
    // Only a carriage return directly before a line feed belongs to the line end; in a last line
    // without a line feed it is text and is printed. The test `end > start` keeps an empty first
    // line from looking at the byte before the string.
    if (lineFeed != std::string::npos && end > start && contents[end - 1] == '\r') {
      --end;
    }
    const std::string_view line(contents.data() + start, end - start);
    if (line.find(word) != std::string_view::npos) {
      printed.append(line);
      printed.push_back('\n');
    }
    // Without this break, `lineFeed + 1` would wrap from npos to 0 and the loop would start over
    // at the first line forever.
    if (lineFeed == std::string::npos) {
      break;
    }
    // When the contents end in a line feed, this equals the size and the loop stops, so no empty
    // line is added after the last one.
    start = lineFeed + 1;
  }
  return printed;
}

// `printed` leaves out the header, and the expected exit code follows from it: 1 when it is empty,
// otherwise 0.
struct LinesCase {
  const char* label;
  std::string contents;
  std::string word;
  std::string printed;
};

TEST(FindCommandTest, PrintsTheLinesThatHoldTheWord) {
  const std::vector<LinesCase> cases = {
      {"line feeds", "alpha\nbeta\ngamma alpha\n", "alpha", "alpha\ngamma alpha\n"},
      {"carriage return and line feed", "one two\r\nthree\r\ntwo\r\n", "two", "one two\ntwo\n"},
      {"no final line end", "x\nlast word", "word", "last word\n"},
      {"a lone carriage return is text", "a word\rmore\nword\r", "word", "a word\rmore\nword\r\n"},
      {"letter case counts", "Word\nWORD\nword\n", "word", "word\n"},
      {"a line with two hits once", "word word\nnone\n", "word", "word word\n"},
      {"NUL bytes are ordinary", std::string("a\0b key\0c\nnone\n", 15), "key",
       std::string("a\0b key\0c\n", 10)},
      {"empty lines and the first and last bytes", "key\n\n\r\nend key", "key", "key\nend key\n"},
      {"a word of one byte", "a\nb\nab\n", "b", "b\nab\n"},
      {"a line feed alone", "\n\n\n", "x", ""},
  };
  for (const LinesCase& testCase : cases) {
    TemporaryFolder folder;
    const std::string file = folder.Write("a.txt", testCase.contents);
    const CapturedRun run = Find(" \"" + testCase.word + "\" " + file);
    EXPECT_EQ(run.standardOutput, Header(file) + testCase.printed) << testCase.label;
    EXPECT_EQ(run.standardError, "") << testCase.label;
    EXPECT_EQ(run.end.kind, ProcessEnd::Kind::kExited) << testCase.label;
    EXPECT_EQ(run.end.value, testCase.printed.empty() ? 1 : 0) << testCase.label;
    // Mapped, and searched on threads as a large file is, the lines are the same.
    for (const auto& [window, from] : kLargeFilePaths) {
      const CapturedRun large = Find(" \"" + testCase.word + "\" " + file, {}, window, from);
      EXPECT_EQ(large.standardOutput, run.standardOutput) << testCase.label << " " << from;
      EXPECT_EQ(large.end.value, run.end.value) << testCase.label << " " << from;
    }
    // Read ahead, the same bytes print the same lines; the file itself is not read again.
    folder.Write("a.txt", "other contents " + testCase.word + "\n");
    const CapturedRun held = FindHeld(testCase.word, file, testCase.contents);
    EXPECT_EQ(held.standardOutput, run.standardOutput) << testCase.label;
    EXPECT_EQ(held.end.value, run.end.value) << testCase.label;
  }
}

// A reader that found the word nowhere in the bytes spares the search; one that looked for
// another word says nothing about this one.
TEST(FindCommandTest, HeldBytesAreSearchedUnlessTheReaderFoundTheWordNowhere) {
  // The test writes no file under this name, so the lines can only come from the held bytes.
  const std::string file = "C:\\X\\A.TXT";
  const std::string bytes = "key one\nnone\n";
  // The reader looked for "lock" and did not find it. If FIND heeded the flag without comparing
  // the words, "key one" would be missing and the exit code would be 1.
  const CapturedRun other = FindHeld("key", file, bytes, "lock", false);
  EXPECT_EQ(other.standardOutput, Header(file) + "key one\n");
  EXPECT_EQ(other.end.value, 0);
  const CapturedRun nowhere = FindHeld("none", file, "no line\n", "none", false);
  EXPECT_EQ(nowhere.standardOutput, Header(file));
  EXPECT_EQ(nowhere.end.value, 1);
}

TEST(FindCommandTest, TheWordRunsFromTheFirstToTheLastQuote) {
  TemporaryFolder folder;
  const std::string file = folder.Write("q.txt", "he said \"hi\" twice\nsaid hi\n");
  // The word here is said "hi" with its inner quotes, so the second line, which has none, is no
  // hit. Ending the word at the second quote would leave "said " and print both lines. The
  // carriage returns at the end of the tail must not be taken for another file name.
  const CapturedRun run = Find(" \"said \"hi\"\" " + file + " \r\r");
  EXPECT_EQ(run.standardOutput, Header(file) + "he said \"hi\" twice\n");
  EXPECT_EQ(run.end.value, 0);
}

TEST(FindCommandTest, SeveralFilesEachUnderItsName) {
  TemporaryFolder folder;
  const std::string first = folder.Write("one.txt", "red\ngreen\n");
  const std::string second = folder.Write("two.txt", "blue\n");
  const std::string third = folder.Write("three.txt", "green tea\r\n");
  // The names are parted by two blanks and by a tab, and no blank stands before the word; neither
  // may produce an empty name or lose a file.
  const CapturedRun run = Find("\"green\" " + first + "  " + second + "\t" + third);
  EXPECT_EQ(run.standardOutput,
            Header(first) + "green\n" + Header(second) + Header(third) + "green tea\n");
  // One file with a hit is enough for 0, although the second file has none and prints only its
  // header.
  EXPECT_EQ(run.end.value, 0);
}

// A name of the tail may be quoted, with each quote in it written twice, as WORDHUNT writes one
// that holds a blank or a quote.
TEST(FindCommandTest, QuotedAndPlainNamesOfTheTailNameTheirFiles) {
  TemporaryFolder folder;
  const std::string plain = folder.Write("plain.txt", "key 1\n");
  const std::string blank = folder.Write("two words.txt", "key 2\n");
  const std::string quote = folder.Write("say \"hi\".txt", "key 3\n");
  const std::string quoteTail = folder.Path() + "/say \"\"hi\"\".txt";
  // The last quote of this tail closes a file name, yet the word must still be "key" and not run
  // on into the names.
  const CapturedRun run = Find(" \"key\" " + plain + "\t\"" + blank + "\"");
  EXPECT_EQ(run.standardOutput, Header(plain) + "key 1\n" + Header(blank) + "key 2\n");
  const CapturedRun quoted = Find(" \"key\"  " + plain + " \"" + quoteTail + "\"  \r");
  // The header shows the name with its doubled quotes made single again, which is also how the
  // file is called on disk.
  EXPECT_EQ(quoted.standardOutput, Header(plain) + "key 1\n" + Header(quote) + "key 3\n");
  EXPECT_EQ(quoted.end.value, 0);
}

// The runs of one program share FIND's room: each searches for its own word.
TEST(FindCommandTest, RunsOfOneProgramEachSearchTheirOwnWord) {
  TemporaryFolder folder;
  const std::string file = folder.Write("colours.txt", "red\ngreen\nred and green\n");
  // The word changes, repeats, grows longer and returns to an earlier one, so anything prepared
  // for one word and wrongly kept for the next would change the lines. Only the last run's end is
  // returned: "blue" is in no line, hence the 1 below.
  const CapturedRun run = RunCaptured([&] {
    ProgramShare program;
    for (const char* word : {"red", "green", "green", "and green", "red"}) {
      FindCommand(program.context, std::string(" \"") + word + "\" " + file);
    }
    return FindCommand(program.context, " \"blue\" " + file);
  });
  EXPECT_EQ(run.standardOutput, Header(file) + "red\nred and green\n" + Header(file) +
                                    "green\nred and green\n" + Header(file) +
                                    "green\nred and green\n" + Header(file) + "red and green\n" +
                                    Header(file) + "red\nred and green\n" + Header(file));
  EXPECT_EQ(run.end.value, 1);
}

std::string WithBackslashes(std::string path) {
  for (char& character : path) {
    character = character == '/' ? '\\' : character;
  }
  return path;
}

TEST(FindCommandTest, ResolvesDosNamesAndPrintsThemAsGiven) {
  TemporaryFolder folder;
  folder.Write("notes.txt", "a key line\n");
  folder.Write("long file name.text", "key in a long name\n");
  folder.MakeDirectory("Sub");
  // The relative name in the cases starts from here: "..\\notes.txt" leads from Sub back to the
  // folder. Being declared after `folder`, this object is destroyed before it.
  const ScopedWorkingDirectory inFolder(folder.Path() + "/Sub");
  // The short name comes from "long file name.text": without blanks its first six letters are
  // LONGFI, then comes ~1, and the extension is cut to three letters, TEX. The other names vary
  // the letter case, the drive letter and the way through a directory.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {WithBackslashes("C:" + folder.Path() + "/NOTES.TXT"), "a key line\n"},
      {WithBackslashes("c:" + folder.Path() + "/notes.txt"), "a key line\n"},
      {"..\\notes.txt", "a key line\n"},
      {WithBackslashes(folder.Path() + "/sub/../Notes.Txt"), "a key line\n"},
      {WithBackslashes(folder.Path() + "/LONGFI~1.TEX"), "key in a long name\n"},
  };
  for (const auto& [dosName, printed] : cases) {
    const CapturedRun run = Find("\"key\" " + dosName);
    EXPECT_EQ(run.standardOutput, Header(dosName) + printed) << dosName;
    EXPECT_EQ(run.end.value, 0) << dosName;
  }
  // The path behind the drive letter exists, but under D: it must not lead to the same file as
  // under C:.
  const CapturedRun elsewhere = Find("\"key\" D:" + WithBackslashes(folder.Path() + "/notes.txt"));
  EXPECT_EQ(elsewhere.end.value, 2);
}

TEST(FindCommandTest, AFileThatCannotBeReadIsReportedAndTheNextFollows) {
  TemporaryFolder folder;
  const std::string missing = folder.Path() + "/missing.txt";
  const std::string directory = folder.MakeDirectory("sub");
  const std::string present = folder.Write("present.txt", "key\n");
  const CapturedRun run = Find("\"key\" " + missing + " " + directory + " " + present);
  EXPECT_EQ(run.standardOutput, Header(present) + "key\n");
  EXPECT_EQ(run.standardError, "FIND: " + missing + ": No such file or directory\nFIND: " +
                                   directory + ": Is a directory\n");
  // A file that could not be searched decides the exit code even though a later file had a hit.
  EXPECT_EQ(run.end.value, 2);
}

// Searching the file that the output goes to would print its lines into it again and again.
TEST(FindCommandTest, TheFileThatTheOutputGoesToIsNotSearched) {
  TemporaryFolder folder;
  const std::string output = folder.Write("out.txt", "key one\n");
  const std::string other = folder.Write("other.txt", "key two\n");
  const std::string refusal = ": is the file the output goes to; not searched\n";
  // Appending keeps FIND's output behind "key one" instead of writing over it from the start. The
  // descriptor is open for reading too because the second case also uses it as standard input.
  const int outputFile = open(output.c_str(), O_RDWR | O_APPEND);
  ASSERT_GE(outputFile, 0);
  // With files named, and filtering standard input.
  const std::vector<std::pair<std::string, int>> cases = {{"\"key\" " + other + " " + output, -1},
                                                          {"\"key\"", outputFile}};
  for (const auto& [tail, input] : cases) {
    // `tail` and `input` are structured bindings, which a lambda cannot portably capture by
    // reference before C++20, so they are captured as copies of their own.
    const CapturedRun run = RunCaptured([&, tail = tail, input = input] {
      const int savedOutput = dup(STDOUT_FILENO);
      const int savedInput = dup(STDIN_FILENO);
      // From here until the restore, standard output is out.txt and not the capture, so the
      // printed lines are checked by reading the file at the end.
      dup2(outputFile, STDOUT_FILENO);
      if (input >= 0) dup2(input, STDIN_FILENO);
      ProcessEnd end;
      {
        // The inner block ends the ProgramShare while standard output is still the file, so
        // anything written on its destruction would land there and not in the capture.
        ProgramShare program;
        end = FindCommand(program.context, tail);
      }
      dup2(savedOutput, STDOUT_FILENO);
      dup2(savedInput, STDIN_FILENO);
      close(savedOutput);
      close(savedInput);
      return end;
    });
    EXPECT_EQ(run.end.value, 2) << tail;
    EXPECT_EQ(run.standardError, "FIND: " + (input >= 0 ? "standard input" : output) + refusal);
  }
  close(outputFile);
  // The first case adds the header and the line of the other file; out.txt itself gets neither a
  // header nor a repeated line, and the second case adds nothing.
  EXPECT_EQ(folder.Read("out.txt"), "key one\n" + Header(other) + "key two\n");
}

TEST(FindCommandTest, APipeOrADeviceIsNotSearchedAndTheNextFileFollows) {
  TemporaryFolder folder;
  folder.Fifo("pipe.txt");
  const std::string pipe = folder.HostPath("pipe.txt");
  const std::string present = folder.Write("present.txt", "key\n");
  // Opening the pipe would wait for a writer; reading the device would never end.
  const CapturedRun run = Find("\"key\" " + pipe + " /dev/zero " + present);
  EXPECT_EQ(run.standardOutput, Header(present) + "key\n");
  EXPECT_EQ(run.standardError, "FIND: " + pipe +
                                   ": is a pipe, socket or device; not searched\n"
                                   "FIND: /dev/zero: is a pipe, socket or device; not searched\n");
  EXPECT_EQ(run.end.value, 2);
}

TEST(FindCommandTest, WithoutAWordItPrintsUsageAndEndsWithTwo) {
  TemporaryFolder folder;
  const std::string file = folder.Write("a.txt", "anything\n");
  // The four tails are empty, without quotes, with a quote left open, and with an empty word. All
  // count as having no word, and the file named in three of them is not even given a header.
  for (const std::string& tail :
       {std::string(""), " word " + file, " \"word " + file, " \"\" " + file}) {
    const CapturedRun run = Find(tail);
    EXPECT_EQ(run.standardOutput, "") << tail;
    EXPECT_EQ(run.standardError, "FIND: usage: FIND \"word\" file...\n") << tail;
    EXPECT_EQ(run.end.value, 2) << tail;
  }
}

TEST(FindCommandTest, WithoutFilesItFiltersStandardInput) {
  // Standard input gets no header, and its lines lose their carriage return just as those of a
  // file do.
  const CapturedRun run = Find(" \"b\"", "a\nb\r\ncb\n");
  EXPECT_EQ(run.standardOutput, "b\ncb\n");
  EXPECT_EQ(run.end.value, 0);
}

TEST(FindCommandTest, ALongLineFromAPipeCannotBeShownAndSaysSo) {
  // The line is longer than two reads of 256 KiB and its word stands at the very end. A pipe
  // cannot be read a second time, so the start of the line cannot be fetched again once it has
  // been let go.
  const std::string longLine = std::string(600 * 1024, 'x') + "key";
  const auto findKey = [] {
    ProgramShare program;
    return FindCommand(program.context, "\"key\"");
  };
  const CapturedRun run = RunCaptured(findKey, "key first\n" + longLine + "\nkey last\n",
                                      builtins_test::InputSource::kPipe);
  // The search ends at the line it cannot show, so "key last" is not printed either.
  EXPECT_EQ(run.standardOutput, "key first\n");
  EXPECT_EQ(run.standardError,
            "FIND: standard input: a line holding the word is too long to show from this "
            "source\n");
  EXPECT_EQ(run.end.value, 2);
  // A line of 100000 bytes fits into one read, so it is passed over without a message and the
  // search goes on to the last line.
  const CapturedRun shortLines = RunCaptured(
      findKey, "key 1\n" + std::string(100000, 'k') + "\nkey 2", builtins_test::InputSource::kPipe);
  EXPECT_EQ(shortLines.standardOutput, "key 1\nkey 2\n");
  EXPECT_EQ(shortLines.end.value, 0);
}

TEST(FindCommandTest, TheSystemDriveCommandsReadAsEmptyFiles) {
  // The header and the exit code 1 show that the name was accepted and searched without a hit; a
  // name that cannot be opened would give 2 and no header.
  const CapturedRun run = Find("\"x\" Z:\\FIND.COM");
  EXPECT_EQ(run.standardOutput, Header("Z:\\FIND.COM"));
  EXPECT_EQ(run.end.value, 1);
}

TEST(FindCommandTest, AWordHoldingALineFeedIsInNoLine) {
  TemporaryFolder folder;
  const std::string file = folder.Write("a.txt", "one\ntwo\n");
  const CapturedRun run = Find("\"one\ntwo\" " + file);
  EXPECT_EQ(run.standardOutput, Header(file));
  EXPECT_EQ(run.end.value, 1);
  for (const auto& [window, from] : kLargeFilePaths) {
    const CapturedRun large = Find("\"one\ntwo\" " + file, {}, window, from);
    EXPECT_EQ(large.standardOutput, Header(file)) << from;
    EXPECT_EQ(large.end.value, 1) << from;
  }
}

// Files built around the read boundary, each checked against the plain line split, read and
// mapped.
TEST(FindCommandTest, LinesAndWordsAcrossReadBoundaries) {
  const std::string word = "needle";
  std::string filler;
  // Lines of 100 bytes are added up to 262000 bytes, 144 short of the boundary at 262144, so a
  // case can begin a short line just before the boundary and let it run across.
  while (filler.size() + 100 <= kReadSize - 50) {
    filler += std::string(99, 'f') + "\n";
  }
  // At 786509 bytes this line is longer than three reads, so no single buffer of the read size can
  // hold it.
  const std::string longLine(3 * kReadSize + 77, 'L');
  struct BoundaryCase {
    const char* label;
    std::string contents;
  };
  // The offsets place the cut exactly. With kReadSize - 3 letters and a line feed in front, the
  // word starts at 262142 and is cut into "ne" and "edle"; after the filler and 141 letters it
  // starts at 262141 and is cut into "nee" and "dle". In the carriage return cases that byte is at
  // 262143, so whether it is dropped depends on what the next read brings.
  const std::vector<BoundaryCase> cases = {
      {"a short line across the boundary",
       filler + std::string(200 - filler.size() % 100, 's') + "x" + word + "y\nafter " + word},
      {"the word across the boundary",
       std::string(kReadSize - 3, 'a') + "\n" + std::string(0, 'b') + word + "\n"},
      {"the word split by the boundary in a short line",
       filler + std::string(kReadSize - filler.size() - 3, 'c') + word + "tail\n"},
      {"a long line with the word at its start", word + longLine + "\nnext\n"},
      {"a long line with the word near its end", longLine + word + "z\r\nnext " + word + "\n"},
      {"a long line with the word split by the second boundary",
       std::string(2 * kReadSize - 2, 'd') + word + "e\n"},
      {"a long line without the word, then a hit", longLine + "\n" + word + "\n"},
      {"a carriage return as the last byte of a read",
       word + std::string(kReadSize - word.size() - 1, 'g') + "\r\nnext\n"},
      {"a carriage return as the last byte of a read, at the end",
       word + std::string(kReadSize - word.size() - 1, 'h') + "\r"},
      {"hits in many lines",
       [&] {
         // Every third line is a hit, 13334 in all, and the file comes to 560006 bytes, which is
         // more than two reads.
         std::string many;
         for (int line = 0; line < 40000; ++line) {
           many += line % 3 == 0 ? "with " + word + " inside\r\n" : "without it\n";
         }
         return many;
       }()},
  };
  for (const BoundaryCase& testCase : cases) {
    TemporaryFolder folder;
    const std::string file = folder.Write("big.txt", testCase.contents);
    const std::string expected = ExpectedLines(testCase.contents, word);
    // Each case must have a hit, or the check for exit code 0 below would be wrong.
    ASSERT_FALSE(expected.empty()) << testCase.label;
    for (const std::size_t window : {kReadEveryFile, kMapEveryLargeFile}) {
      const CapturedRun run = Find("\"" + word + "\" " + file, {}, window);
      // Comparing inside EXPECT_TRUE keeps a failure from printing several hundred kilobytes; the
      // size check after it still gives a hint of what differs.
      EXPECT_TRUE(run.standardOutput == Header(file) + expected) << testCase.label << window;
      EXPECT_EQ(run.standardOutput.size(), Header(file).size() + expected.size())
          << testCase.label << window;
      EXPECT_EQ(run.end.value, 0) << testCase.label << window;
    }
  }
}

// The word begins at each of the bytes before a read boundary from which it crosses that
// boundary, in a short line and in a line carried over from the read before.
TEST(FindCommandTest, AWordThatAReadBoundaryCutsAtEveryPlaceIsFound) {
  const std::string word = "needle";
  // `before` is the number of the word's bytes in front of the boundary, 1 to 5 for "needle"; with
  // 0 or 6 the word would not be cut.
  for (std::size_t before = 1; before < word.size(); ++before) {
    for (const std::size_t lineStart : {kReadSize - 40, std::size_t{0}}) {
      // A line that starts at the front of the file is cut at the second boundary, so it has
      // already filled the whole first read when the word comes.
      const std::size_t boundary = lineStart == 0 ? 2 * kReadSize : kReadSize;
      std::string contents(boundary - before, 'a');
      // This line feed begins the line that holds the word. With `before` at 2 in the short case,
      // it is followed by 38 letters and then the word, 2 bytes before the boundary.
      contents[lineStart == 0 ? 0 : lineStart - 1] = '\n';
      contents += word + "tail\nnext\n";
      TemporaryFolder folder;
      const std::string file = folder.Write("cut.txt", contents);
      const std::string expected = Header(file) + ExpectedLines(contents, word);
      for (const std::size_t window : {kReadEveryFile, kMapEveryLargeFile}) {
        const CapturedRun run = Find("\"" + word + "\" " + file, {}, window);
        EXPECT_TRUE(run.standardOutput == expected)
            << before << " bytes before " << boundary << ", window " << window;
        EXPECT_EQ(run.end.value, 0);
      }
    }
  }
}

// Random mixtures of short and very long lines, line ends and hits, read, mapped, and cut into
// pieces for several threads: the first seed makes short lines only, over several pieces, and
// ends in a line without a line feed; a long line where the file would be cut leaves it whole.
TEST(FindCommandTest, GeneratedFilesMatchAPlainLineSplit) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // The generator's sequence is fixed by the standard and is reduced with % instead of a library
    // distribution, so a seed that fails can be repeated elsewhere.
    std::mt19937 random(seed);
    // "ab" also turns up by chance in the random letters, while the other word appears only where
    // it is inserted and puts a quote inside the quoted word of the tail.
    const std::string word = seed % 2 == 0 ? "ab" : "key\"word";
    const bool shortLines = seed == 1;
    std::string contents;
    while (contents.size() < (shortLines ? 14 * kReadSize : 2 * kReadSize + seed * seed * 100000)) {
      const bool longLine = !shortLines && random() % 16 == 0;
      const std::size_t length = longLine ? random() % (kReadSize * 2) : random() % 90;
      std::string line;
      for (std::size_t i = 0; i < length; ++i) {
        // The literal has ten characters, counting the NUL and the carriage return, to match the %
        // 10. It has no line feed, so each generated line stays one line, though it may end in a
        // carriage return of its own.
        line.push_back(static_cast<char>("abcdek \0\r\""[random() % 10]));
      }
      if (random() % 3 == 0) {
        // The + 1 allows the place after the last byte as well, and makes an empty line possible.
        line.insert(random() % (line.size() + 1), word);
      }
      contents += line;
      contents += random() % 4 == 0 ? "\r\n" : "\n";
    }
    if (seed % 3 == 0 || shortLines) {
      // Only the line feed is removed; if the line ended in a carriage return and line feed, the
      // carriage return stays and becomes text in front of the word.
      contents.pop_back();
      contents += word;
    }
    TemporaryFolder folder;
    const std::string file = folder.Write("mix.bin", contents);
    const std::string expected = Header(file) + ExpectedLines(contents, word);
    for (const std::size_t window : {kReadEveryFile, kMapEveryLargeFile}) {
      const CapturedRun run = Find("\"" + word + "\" " + file, {}, window);
      EXPECT_TRUE(run.standardOutput == expected) << seed << " " << window;
    }
    const CapturedRun threads =
        Find("\"" + word + "\" " + file, {}, kReadEveryFile, kEveryFileOnThreads);
    // The pieces may be finished in any order, but their lines must come out in the order of the
    // file, with no line lost or doubled where two pieces meet.
    EXPECT_TRUE(threads.standardOutput == expected) << seed << " on threads";
    EXPECT_EQ(threads.end.value, expected == Header(file) ? 1 : 0) << seed;
  }
}

}  // namespace
