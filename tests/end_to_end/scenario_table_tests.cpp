// POSIX only. The scenario table that every platform runs alike, on the simulated PC and with
// the built Linux tools; tests/dosbox/table.sh runs it under DOSBox. A difference fails and
// names the platform.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "end_to_end/run_tool.h"
#include "find/find_rules.h"
#include "platform/simulated/simulated_pc.h"
#include "support/simulated_record.h"
#include "support/temporary_folder.h"
#include "tests/tools.h"

namespace {

using simulated::ExitStatus;
using simulated::RunningProgram;
using simulated::SimulatedPc;

// One case line of the table. Both platforms run the same tail and are held to the same output,
// byte for byte.
struct Scenario {
  std::string name;
  std::string tool;  // one of the project's tools
  std::string tail;  // the command tail's text
  std::string output;
};

// The world that each scenario starts from. Both runners build it afresh per scenario, so nothing
// one scenario writes reaches the next.
struct Table {
  std::map<std::string, std::string> files;  // DOS path below WORK, contents
  std::map<std::string, int> programs;       // name, the code it ends with
  std::vector<Scenario> scenarios;
};

std::string Unescape(const std::string& text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 == text.size()) {
      plain += text[at];
      continue;
    }
    const char next = text[++at];
    plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return plain;
}

// Removes leading blanks only, since trailing ones belong to the command tail. Text that is all
// blanks becomes empty.
std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

// Splits at each blank-bar-blank. For "program | SET7 | 7" the first bar is found at 7, so the
// next field starts at 10. The result holds at least one field, even for an empty line, which is
// why ReadTable may look at fields[0] unchecked.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t bar = line.find(" | "); bar != std::string::npos;
       start = bar + 3, bar = line.find(" | ", start)) {
    fields.push_back(line.substr(start, bar - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// A line whose first field and field count fit none of the three forms is skipped without a
// message. A file that cannot be opened gives an empty table, which the test's minimum count
// catches.
Table ReadTable() {
  Table table;
  std::ifstream in(SOURCE_ROOT "/tests/scenarios/table.txt");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> fields = Fields(line);
    if (fields[0] == "file" && fields.size() == 3) {
      table.files[Unescape(fields[1])] = Unescape(fields[2]);
    } else if (fields[0] == "program" && fields.size() == 3) {
      table.programs[fields[1]] = std::stoi(fields[2]);
    } else if (fields[0] == "case" && fields.size() == 6) {
      // Trimming comes before unescaping, so a tail that must begin with a blank can write it as a
      // backslash and a blank. The field at index 2 is not used here.
      table.scenarios.push_back(
          {fields[1], fields[3], Unescape(Trimmed(fields[4])), Unescape(fields[5])});
    }
  }
  return table;
}

// The tool that a scenario names; a name that is not one of the project's tools ends the test.
const test_support::BuiltTool& ToolNamed(const std::string& name) {
  // The comparison is exact, case included, so WORDHUNT does not find wordhunt.
  for (const test_support::BuiltTool& tool : test_support::kBuiltTools) {
    if (tool.name == name) return tool;
  }
  throw std::runtime_error("the scenario table names \"" + name + "\", which is no tool of ours");
}

// Where the simulated PC keeps a tool: C:\BIN\NAME.COM.
std::string SimulatedToolPath(const std::string& name) {
  std::string path = "C:\\BIN\\" + name + ".COM";
  for (char& character : path) character = static_cast<char>(std::toupper(character));
  return path;
}

// FIND on the simulated PC: the shared reading of its tail over the table's files, printed
// through DOS display output as the Linux FIND prints them.
ExitStatus SimulatedFind(const Table& table, RunningProgram& running) {
  const std::string tail = test_support::TailText(running.commandTail);
  const find_rules::FindTail split = find_rules::SplitFindTail(tail);
  std::string printed;
  std::string_view rest = split.files;
  // The callback appends to name, so it has to be cleared between rounds or the next file name
  // would be joined to the last.
  for (std::string name; find_rules::TakeFileName(rest, [&name](char c) { name.push_back(c); });
       name.clear()) {
    const auto file = table.files.find(name);
    // Output is gathered first and shown only at the end, so one unknown name ends the run with 2
    // and prints nothing, not even for files already read.
    if (file == table.files.end()) return {2, toolkit::TerminationType::kNormal};
    printed += std::string(find_rules::kSeparatorLine) + " " + name + "\n";
    std::istringstream lines(file->second);
    for (std::string line; std::getline(lines, line);) {
      // Lines stored with CR LF are matched and printed without the carriage return.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(*split.word) != std::string::npos) printed += line + "\n";
    }
  }
  for (char character : printed) running.dos.DisplayOutput(static_cast<toolkit::Byte>(character));
  return {};
}

std::string RunSimulated(const Table& table, const Scenario& scenario) {
  SimulatedPc pc;
  pc.CreateDrive('C');
  for (const test_support::BuiltTool& tool : test_support::kBuiltTools) {
    pc.AddProgram(SimulatedToolPath(tool.name), simulated::ToolBehaviour(tool.mainRoutine));
  }
  // This directory must agree with the PATH entry set below. The table is captured by reference
  // and has to outlive the run.
  pc.AddProgram("C:\\DOS\\FIND.COM",
                [&table](RunningProgram& running) { return SimulatedFind(table, running); });
  for (const auto& [path, contents] : table.files) pc.AddFile("C:\\WORK\\" + path, contents);
  for (const auto& [name, code] : table.programs) {
    // The code is copied into the handler, which runs after this loop variable has gone.
    const auto exitCode = static_cast<toolkit::Byte>(code);
    pc.AddProgram("C:\\WORK\\BIN\\" + name + ".COM", [exitCode](RunningProgram&) {
      return ExitStatus{exitCode, toolkit::TerminationType::kNormal};
    });
  }
  pc.AddEnvironmentEntry("PATH=C:\\DOS");
  pc.SetCurrentDirectory('C', "\\WORK");
  pc.Run(SimulatedToolPath(ToolNamed(scenario.tool).name), scenario.tail);
  // Teletyped text is put ahead of standard output whatever order they were produced in, so the
  // result does not show how the two were interleaved.
  return test_support::Teletyped(pc) + pc.StandardOutput();
}

// Splits at any run of white space and knows no quoting: a quoted phrase in a tail would reach the
// Linux tool as several arguments. An empty tail gives no arguments.
std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string RunLinux(const Table& table, const Scenario& scenario) {
  test_support::TemporaryFolder folder;
  for (const auto& [path, contents] : table.files) {
    std::string hostPath = path;
    // SUB\D.TXT in the table becomes SUB/D.TXT on the host.
    for (char& character : hostPath) character = character == '\\' ? '/' : character;
    folder.Write(hostPath, contents);
  }
  for (const auto& [name, code] : table.programs) {
    // A script stands in for the DOS program, under the same relative path BIN\NAME.COM, and ends
    // with the same code.
    folder.Write("BIN/" + name + ".COM", "#!/bin/sh\nexit " + std::to_string(code) + "\n", 0755);
  }
  // No shell is involved, so a wildcard such as *.TXT reaches the tool unexpanded. Only standard
  // output is compared; the exit status and standard error are ignored.
  return end_to_end::RunTool(ToolNamed(scenario.tool).binary, SplitBlanks(scenario.tail),
                             folder.Path(), end_to_end::PlainEnvironment())
      .standardOutput;
}

TEST(ScenarioTable, EveryScenarioPrintsTheSameBytesOnTheSimulatedPcAndOnLinux) {
  const Table table = ReadTable();
  // Without this minimum, a table that was missing or misread would leave the loop empty and the
  // test would pass.
  ASSERT_GE(table.scenarios.size(), 10U);
  for (const Scenario& scenario : table.scenarios) {
    // Checked first so that a misspelt tool is reported with its scenario's name, before either
    // runner throws on it.
    ASSERT_NO_THROW(ToolNamed(scenario.tool)) << scenario.name;
    EXPECT_EQ(RunSimulated(table, scenario), scenario.output)
        << "on the simulated PC: " << scenario.name;
    EXPECT_EQ(RunLinux(table, scenario), scenario.output) << "on Linux: " << scenario.name;
  }
}

TEST(ScenarioTable, AToolNameThatIsNoToolOfOursIsRefused) {
  EXPECT_THROW(ToolNamed("nosuchtool"), std::runtime_error);
  // Upper case is refused too, although SimulatedToolPath puts the tool under an upper-case name.
  EXPECT_THROW(ToolNamed("WORDHUNT"), std::runtime_error);
}

}  // namespace
