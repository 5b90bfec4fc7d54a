// POSIX only. Runs a built tool in a temporary directory and captures what it did.
#include "end_to_end/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace end_to_end {

namespace {

// Feeds `input` to the child and collects both of its output streams until they close.
void Exchange(int inputFd, int outputFd, int errorFd, const std::string& input, ToolRun& run) {
  // Bytes of the input already handed over. A write may take only part of them, so the next one
  // starts at this offset.
  std::size_t written = 0;
  // With nothing to send, closing the write end at once lets the child read end of file instead of
  // waiting for input.
  if (input.empty()) {
    close(inputFd);
    inputFd = -1;
  }
  int open = 2;
  char buffer[65536];
  // Runs until both output streams have ended and the input is finished or given up. A descriptor
  // set to -1 stays in the array, because poll skips negative entries and leaves their revents at
  // 0.
  while (open > 0 || inputFd >= 0) {
    pollfd fds[3] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}, {inputFd, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP can arrive without POLLIN once the writers are gone, and the read is still needed
      // then to drain what is left and to see the end of file.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? run.standardOutput : run.standardError)
            .append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        (i == 0 ? outputFd : errorFd) = -1;
        --open;
      }
    }
    if (inputFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t put = write(inputFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A failed write, such as EPIPE from a child that has stopped reading, drops the rest of the
      // input but leaves the output collection running.
      if (put <= 0 || written == input.size()) {
        close(inputFd);
        inputFd = -1;
      }
    }
  }
}

}  // namespace

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& directory, const std::map<std::string, std::string>& environment,
                const std::string& input) {
  // A tool that ends before reading its input must not take the test down with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int inputPipe[2], outputPipe[2], errorPipe[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child, while the copies that dup2
  // makes on 0, 1 and 2 do not inherit the flag. A child holding the write end of its own input
  // would never see end of file.
  if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0 ||
      pipe2(errorPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
  // The actions run in the order added and before the exec, so a relative program path is looked
  // up from this directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The tool gets the three standard streams and nothing that the test runner left open, so
  // that a limit on descriptors set for it counts the same under every runner.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in argvText, which must not grow after this point, as a
  // reallocation would leave them dangling.
  for (std::string& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here: with a write end still open in this process, the output
  // pipes would never report their end and Exchange would not return.
  close(inputPipe[0]);
  close(outputPipe[1]);
  close(errorPipe[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  ToolRun run;
  // Draining comes before waiting, since a child blocked on a full pipe could not exit.
  Exchange(inputPipe[1], outputPipe[0], errorPipe[0], input, run);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::optional<ToolRun> RunToolUnprivileged(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::string& directory,
                                           const std::map<std::string, std::string>& environment,
                                           const std::string& input) {
  if (geteuid() != 0) return RunTool(program, arguments, directory, environment, input);
  const std::string setpriv = "/usr/bin/setpriv";
  if (access(setpriv.c_str(), X_OK) != 0) return std::nullopt;
  // The options of setpriv precede the program, and setpriv then replaces itself with it, so the
  // exit status is the program's own.
  std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", program};
  asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
  return RunTool(setpriv, asNobody, directory, environment, input);
}

std::map<std::string, std::string> PlainEnvironment(const std::string& extraPath) {
  std::string path = "/usr/bin:/bin";
  // The colon is added only with a directory in front of it, because an empty PATH entry means the
  // current directory.
  if (!extraPath.empty()) path = extraPath + ":" + path;
  return {{"PATH", path}};
}

}  // namespace end_to_end
