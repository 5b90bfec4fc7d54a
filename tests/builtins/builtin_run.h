// POSIX only. Runs a built-in command in this process with its standard streams redirected to
// temporary files, and a temporary folder for the files it works on.
#pragma once

#include <functional>
#include <string>

#include "platform/posix/host_process.h"

namespace builtins_test {

struct CapturedRun {
  posix::ProcessEnd end;
  std::string standardOutput;
  std::string standardError;
};

// Where standard input comes from: a file, which can be read again, or a pipe, which cannot.
enum class InputSource { kFile, kPipe };

// Runs `command` with standard input read from `input` and both output streams captured.
CapturedRun RunCaptured(const std::function<posix::ProcessEnd()>& command,
                        const std::string& input = {}, InputSource source = InputSource::kFile);

// A temporary directory, removed with everything in it when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes a file in the folder and gives its host path; `mode` as for chmod.
  std::string Write(const std::string& name, const std::string& contents,
                    unsigned mode = 0644) const;
  std::string MakeDirectory(const std::string& name) const;

 private:
  std::string path_;
};

// Sets an environment variable, or the working directory, for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& directory);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string oldDirectory_;
};

}  // namespace builtins_test
