// Simulated PC. A bench for the program launcher: a host program that runs toolkit code on the
// simulated PC, and programs that note what they were handed when the launcher starts them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simulated/simulated_pc.h"
#include "platform/trace/service_trace.h"
#include "support/dos_text.h"
#include "support/simulated_record.h"
#include "toolkit/frame.h"
#include "toolkit/launcher.h"
#include "toolkit/toolkit_state.h"

namespace launcher_test {

using toolkit::Byte;
using toolkit::Program;

inline std::string Hex(const Byte* bytes, std::size_t count) {
  return trace::HexBytes(bytes, count);
}

template <typename Bytes>
std::string Hex(const Bytes& bytes) {
  return trace::HexBytes(bytes.data(), bytes.size());
}

// An unopened FCB as the launcher fills it: drive byte, the 11 name and extension characters
// (blank padded by the caller), then zeros.
inline toolkit::FileControlBlock Fcb(Byte drive, std::string_view nameAndExtension) {
  toolkit::FileControlBlock fcb = toolkit::BlankFcb();
  fcb[0] = drive;
  for (std::size_t i = 0; i < nameAndExtension.size() && i < 11; ++i) {
    fcb[1 + i] = static_cast<Byte>(nameAndExtension[i]);
  }
  return fcb;
}

// What a started program was handed by its parent.
struct Handed {
  std::string path;
  std::vector<Byte> commandTail;  // from the length byte through the carriage return
  toolkit::FileControlBlock fcb1{};
  toolkit::FileControlBlock fcb2{};
  std::vector<std::string> environment;
};

inline const std::vector<std::string> kExampleEnvironment = {"PATH=C:\\DOS;C:\\UTIL",
                                                             "COMSPEC=C:\\COMMAND.COM"};

// Drive C with the directories \DOS and \UTIL, an environment written entry by entry, and a
// host program C:\HOST.COM. `Host` runs a piece of toolkit code inside the host after
// ParseCommandTail and StartUp, with the record cleared, so the record shows that code's
// service calls only.
class LauncherBench {
 public:
  explicit LauncherBench(const std::vector<std::string>& environment = kExampleEnvironment) {
    pc.CreateDrive('C');
    pc.MakeDirectory("C:\\DOS");
    pc.MakeDirectory("C:\\UTIL");
    for (const std::string& entry : environment) pc.AddEnvironmentEntry(entry);
    pc.AddProgram(kHostPath, [this](simulated::RunningProgram& running) {
      Program program(running.dos);
      toolkit::ParseCommandTail(program);
      toolkit::StartUp(program);
      pc.ClearRecord();
      work_(program);
      toolkit::EndProgram(program);
      return simulated::ExitStatus{};
    });
  }

  LauncherBench(const LauncherBench&) = delete;
  LauncherBench& operator=(const LauncherBench&) = delete;

  // A program that notes what it was handed and ends with `status`.
  void AddChild(std::string_view path, simulated::ExitStatus status = {}) {
    pc.AddProgram(path, [this, status](simulated::RunningProgram& running) {
      handed.push_back(
          {running.path, running.commandTail, running.fcb1, running.fcb2, running.environment});
      return status;
    });
  }

  void Host(const std::function<void(Program&)>& work) {
    work_ = work;
    pc.Run(kHostPath, "");
  }

  // Runs `name` from the host with `tailText` built in transferArea from byte 1, as both tools
  // build it; `inspect` then sees the host's state as the launcher left it.
  void RunFromHost(std::string_view name, std::string_view tailText,
                   const std::function<void(Program&)>& inspect = {}) {
    const std::string nameText(name);
    Host([&](Program& program) {
      Byte* text = PutTail(program, tailText);
      toolkit::RunProgram(program, test_support::AsText(nameText), text);
      if (inspect) inspect(program);
    });
  }

  // Writes the tail text and its NUL into transferArea from byte 1.
  static Byte* PutTail(Program& program, std::string_view tailText) {
    Byte* text = program.state.transferArea.data() + 1;
    for (std::size_t i = 0; i < tailText.size(); ++i) text[i] = static_cast<Byte>(tailText[i]);
    text[tailText.size()] = 0;
    return text;
  }

  // Every load-and-execute request since the host's start, as "PATH -> ok" or "PATH -> no".
  std::vector<std::string> Requests() const { return test_support::ExecRequests(pc); }

  // The record line behind the last load-and-execute request, or an empty text.
  std::string LineAfterLastRequest() const {
    const std::vector<std::string>& record = pc.Record();
    std::string after;
    for (std::size_t i = 0; i + 1 < record.size(); ++i) {
      if (record[i].rfind("exec ", 0) == 0) after = record[i + 1];
    }
    return after;
  }

  // How many times the return code was fetched.
  std::size_t ReturnCodeFetches() const { return pc.RecordOf("return-code").size(); }

  static constexpr std::string_view kHostPath = "C:\\HOST.COM";

  simulated::SimulatedPc pc;
  std::vector<Handed> handed;  // every program the bench's children saw started, in order

 private:
  std::function<void(Program&)> work_;
};

// A directory path on drive C of exactly `length` characters (at least 6), made of
// five-letter directory names, and a last one of three to eight letters.
inline std::string DirectoryOfLength(std::size_t length) {
  std::string path = "C:";
  std::size_t remaining = length - 2;
  char letter = 'A';
  while (remaining > 9) {
    path += "\\" + std::string(5, letter++);
    remaining -= 6;
  }
  path += "\\" + std::string(remaining - 1, letter);
  return path;
}

}  // namespace launcher_test
