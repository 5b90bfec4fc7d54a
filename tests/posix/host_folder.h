// POSIX only. A temporary host folder for the personality's tests, removed with its contents.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace posix_tests {

class HostFolder {
 public:
  HostFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "posix-tests-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~HostFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string HostPath(const std::string& relative) const { return path_ + "/" + relative; }
  // The folder as a DOS path on drive C:, with a backslash at the end.
  std::string DosPath() const {
    std::string dos = "C:" + path_ + "\\";
    for (char& character : dos) character = character == '/' ? '\\' : character;
    return dos;
  }

  std::string Write(const std::string& relative, const std::string& contents = "x\n",
                    unsigned mode = 0644) const {
    const std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    std::filesystem::permissions(file, static_cast<std::filesystem::perms>(mode));
    return file.string();
  }
  void MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(path_) / relative);
  }
  void Link(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(target, std::filesystem::path(path_) / relative);
  }
  void Fifo(const std::string& relative) const {
    if (mkfifo(HostPath(relative).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }

 private:
  std::string path_;
};

}  // namespace posix_tests
