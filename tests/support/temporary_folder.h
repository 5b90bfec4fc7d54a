// POSIX only. A temporary host folder for tests that work on files, removed with everything in
// it when the object goes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace test_support {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tests-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    OpenUp(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string HostPath(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes a file below the folder, creating its directories, and gives its host path; `mode`
  // as for chmod.
  std::string Write(const std::string& relative, const std::string& contents = "x\n",
                    unsigned mode = 0644) const {
    const std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    std::filesystem::permissions(file, static_cast<std::filesystem::perms>(mode));
    return file.string();
  }
  std::string MakeDirectory(const std::string& relative) const {
    const std::filesystem::path directory = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(directory);
    return directory.string();
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }
  void Link(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(target, std::filesystem::path(path_) / relative);
  }
  void Fifo(const std::string& relative) const {
    if (mkfifo(HostPath(relative).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }

 private:
  // A test may leave a directory that its owner may not search or write; each is opened to
  // the owner first, so that everything in it can be removed.
  static void OpenUp(const std::filesystem::path& directory) {
    chmod(directory.c_str(), 0700);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->is_directory(error) && !entry->is_symlink(error)) OpenUp(entry->path());
    }
  }

  std::string path_;
};

}  // namespace test_support
