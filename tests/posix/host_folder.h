// POSIX only. A temporary host folder for the personality's tests, removed with its contents.
#pragma once

#include <string>

#include "support/temporary_folder.h"

namespace posix_tests {

class HostFolder : public test_support::TemporaryFolder {
 public:
  // The folder as a DOS path on drive C:, with a backslash at the end.
  std::string DosPath() const {
    std::string dos = "C:" + Path() + "\\";
    for (char& character : dos) character = character == '/' ? '\\' : character;
    return dos;
  }
};

}  // namespace posix_tests
