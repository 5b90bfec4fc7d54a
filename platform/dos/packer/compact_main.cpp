// Host tool (portable C++). `compact IMAGE FILE` writes the .COM file to ship for the image
// that DOS loads at 100h: packed when that makes it smaller, else the image as it stands.
// `compact --memory FILE` prints the bytes of its segment that a packed file needs while it
// unpacks, counted from the PSP (0 for a file that is not packed).
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

#include "compact.h"

namespace {

std::optional<dos_packer::Bytes> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return dos_packer::Bytes(std::istreambuf_iterator<char>(in), {});
}

int PrintMemory(const char* path) {
  const std::optional<dos_packer::Bytes> file = ReadFile(path);
  if (!file) {
    std::cerr << "compact: cannot read " << path << '\n';
    return 1;
  }
  const std::optional<dos_packer::Unpacked> unpacked = dos_packer::UnpackComFile(*file);
  std::cout << (unpacked ? unpacked->memory : 0) << '\n';
  return 0;
}

int Pack(const char* from, const char* to) {
  const std::optional<dos_packer::Bytes> image = ReadFile(from);
  if (!image) {
    std::cerr << "compact: cannot read " << from << '\n';
    return 1;
  }
  const std::optional<dos_packer::Bytes> file = dos_packer::PackComImage(*image);
  if (!file) {
    std::cerr << "compact: " << from << " does not unpack to itself; nothing written\n";
    return 1;
  }
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file->data()),
            static_cast<std::streamsize>(file->size()));
  out.close();
  if (!out) {
    std::cerr << "compact: cannot write " << to << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: compact IMAGE FILE\n       compact --memory FILE\n";
    return 2;
  }
  if (std::string_view(argv[1]) == "--memory") return PrintMemory(argv[2]);
  return Pack(argv[1], argv[2]);
}
