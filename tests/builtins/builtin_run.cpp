// POSIX only. Capturing a built-in command's standard streams in this process.
#include "builtin_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace builtins_test {

namespace {

// An unnamed temporary file, open for reading and writing.
int OpenScratchFile() {
  // An array rather than a literal, because mkstemp writes the chosen name over the X's.
  char name[] = "/tmp/builtins-stream-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  // The open descriptor keeps the file alive without its name, so closing it is the whole
  // clean-up.
  unlink(name);
  return fd;
}

std::string ReadWhole(int fd) {
  std::string contents;
  // The command's writes moved the offset this descriptor shares with the redirected stream, so
  // reading has to go back to the start.
  lseek(fd, 0, SEEK_SET);
  char chunk[65536];
  for (ssize_t got = 0; (got = read(fd, chunk, sizeof chunk)) > 0;) {
    contents.append(chunk, static_cast<std::size_t>(got));
  }
  return contents;
}

// Points a standard stream at another descriptor until the object goes.
class Redirection {
 public:
  Redirection(int stream, int target) : stream_(stream), saved_(dup(stream)) {
    dup2(target, stream_);
  }
  ~Redirection() {
    dup2(saved_, stream_);
    close(saved_);
  }
  // A copy would restore the stream and close the saved descriptor a second time.
  Redirection(const Redirection&) = delete;
  Redirection& operator=(const Redirection&) = delete;

 private:
  int stream_;
  int saved_;
};

// A pipe whose far end a forked child fills with `input` and then closes.
int OpenFilledPipe(const std::string& input, pid_t& writer) {
  int ends[2];
  if (pipe(ends) != 0) {
    throw std::runtime_error("pipe failed");
  }
  writer = fork();
  // A child does the writing because a pipe holds a limited amount: filling it here, before the
  // command reads, could block for good.
  if (writer == 0) {
    close(ends[0]);
    const char* data = input.data();
    std::size_t left = input.size();
    while (left > 0) {
      const ssize_t written = write(ends[1], data, left);
      if (written <= 0) {
        _exit(1);
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    // _exit leaves the stdio buffers copied from the parent unwritten, so their text does not come
    // out twice.
    _exit(0);
  }
  // While this process held the write end open, a reader would never see the end of the input.
  close(ends[1]);
  return ends[0];
}

int OpenFilledFile(const std::string& input) {
  const int fd = OpenScratchFile();
  if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write the input");
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

CapturedRun RunCaptured(const std::function<posix::ProcessEnd()>& command, const std::string& input,
                        InputSource source) {
  // Text buffered earlier must reach the real streams, not the capture files.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t writer = -1;
  const int inputFile =
      source == InputSource::kPipe ? OpenFilledPipe(input, writer) : OpenFilledFile(input);
  const int outputFile = OpenScratchFile();
  const int errorFile = OpenScratchFile();
  CapturedRun run;
  {
    const Redirection in(STDIN_FILENO, inputFile);
    const Redirection out(STDOUT_FILENO, outputFile);
    const Redirection err(STDERR_FILENO, errorFile);
    run.end = command();
  }
  // Closed before the wait: a writer stuck on a full pipe that the command did not read to its end
  // now fails and exits, where waiting first would hang.
  close(inputFile);
  if (writer > 0) {
    waitpid(writer, nullptr, 0);
  }
  run.standardOutput = ReadWhole(outputFile);
  run.standardError = ReadWhole(errorFile);
  close(outputFile);
  close(errorFile);
  return run;
}

}  // namespace builtins_test
