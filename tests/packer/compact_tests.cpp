// Host tool (portable C++). The packer of the DOS programs: streams that unpack to their input
// at the format's edges, malformed streams refused, and the packed .COM file's layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/packer/compact.h"

namespace {

using dos_packer::Bytes;

Bytes Noise(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

Bytes Repeated(const Bytes& piece, std::size_t times) {
  Bytes bytes;
  for (std::size_t time = 0; time < times; ++time)
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The most bytes a stream takes for `size` bytes that one long match after another covers.
std::size_t MatchesOnly(std::size_t size) {
  const std::size_t items = size / dos_packer::kLongestMatch + 3;
  return items * 2 + items / 8 + 2;
}

struct RoundTrip {
  std::string name;
  Bytes input;
  std::size_t mostPacked;  // the stream's size may not pass this
};

TEST(CompactTests, StreamsUnpackToTheirInputAtTheFormatsEdges) {
  const Bytes block = Noise(4095, 1);
  const std::vector<RoundTrip> cases = {
      {"empty", {}, 3},
      {"one byte", {0x90}, 4},
      {"incompressible", Noise(5000, 2), 5000 + 5000 / 8 + 3},
      {"long run", Bytes(20000, 0), MatchesOnly(20000)},
      {"run of the longest match and one", Bytes(dos_packer::kLongestMatch + 1, 7), 8},
      {"repeat at the farthest distance", Joined(block, block), 4095 * 9 / 8 + MatchesOnly(4095)},
      {"repeat one byte beyond it", Joined(Joined(block, {0xAA}), block), 2 * 4096 + 1100},
      {"short repeats", Repeated({1, 2, 1, 2, 3}, 50), 6 + MatchesOnly(245)},
      // A pair again at the farthest distance that a one-byte match reaches, and one beyond.
      {"pair at the farthest one-byte match", Joined(Joined({1, 2}, Noise(61, 4)), {1, 2}), 75},
      {"pair one beyond it", Joined(Joined({1, 2}, Noise(62, 4)), {1, 2}), 78},
  };
  for (const RoundTrip& roundTrip : cases) {
    const Bytes stream = dos_packer::Compress(roundTrip.input);
    EXPECT_LE(stream.size(), roundTrip.mostPacked) << roundTrip.name;
    EXPECT_EQ(dos_packer::Expand(stream), roundTrip.input) << roundTrip.name;
  }
}

TEST(CompactTests, MalformedStreamsGiveNothing) {
  struct Malformed {
    std::string name;
    Bytes stream;
    std::size_t most;
  };
  const std::vector<Malformed> cases = {
      {"no bytes", {}, 100},
      {"no end", {0x01, 'a'}, 100},
      {"literal cut off", {0x03, 'a'}, 100},
      {"two-byte match cut off", {0x01, 'a', 0x00}, 100},
      {"reaches before the first byte", {0x01, 'a', 0x82, 0x00, 0x00}, 100},
      {"two-byte match reaches before it", {0x01, 'a', 0x00, 0x02, 0x00, 0x00}, 100},
      {"one-byte match of no distance", {0x01, 'a', 0x80, 0x00, 0x00}, 100},
      {"gives more than allowed", {0x01, 'a', 0x70, 0x01, 0x00, 0x00}, 8},
  };
  for (const Malformed& malformed : cases) {
    EXPECT_EQ(dos_packer::Expand(malformed.stream, malformed.most), std::nullopt) << malformed.name;
  }
  // The same shapes, whole, unpack.
  EXPECT_EQ(dos_packer::Expand(Bytes{0x01, 'a', 0xC1, 0x00, 0x00}),
            Bytes(1 + dos_packer::kShortestMatch + 1, 'a'));
  EXPECT_EQ(dos_packer::Expand(Bytes{0x01, 'a', 0x70, 0x01, 0x00, 0x00}),
            Bytes(1 + dos_packer::kLongestMatch, 'a'));
}

// A program-like image: code that repeats with small changes.
Bytes ProgramImage() {
  Bytes image;
  for (std::uint8_t step = 0; image.size() < 6000; ++step) {
    const Bytes piece = {0x66, 0xE8, step, 0x00, 0x00, 0x00, 0x66, 0x89, 0x45, step, 0xC3};
    image.insert(image.end(), piece.begin(), piece.end());
  }
  return image;
}

TEST(CompactTests, PackedFileUnpacksToTheImageAboveWhereItEnds) {
  const Bytes image = ProgramImage();
  const std::optional<Bytes> file = dos_packer::PackComImage(image);
  ASSERT_TRUE(file);
  EXPECT_LT(file->size(), image.size() / 2);
  const std::optional<dos_packer::Unpacked> unpacked = dos_packer::UnpackComFile(*file);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->image, image);
  // The stream unpacks over itself: the decoder behind it lies above the image's end, with the
  // stack's room above it, and the stream reaches below that end.
  EXPECT_GE(unpacked->memory, 0x100 + image.size() + 45 + 256);
  EXPECT_LT(unpacked->memory, 0x100 + image.size() + file->size() - 89 + 256);
  EXPECT_EQ(unpacked->memory % 16, 0u);
}

TEST(CompactTests, ImageThatPackingDoesNotShortenShipsAsItStands) {
  const Bytes tiny = {0xB8, 0x00, 0x4C, 0xCD, 0x21};
  const Bytes noise = Noise(3000, 3);
  for (const Bytes& image : {tiny, noise, Bytes{}}) {
    EXPECT_EQ(dos_packer::PackComImage(image), image);
    EXPECT_EQ(dos_packer::UnpackComFile(image), std::nullopt);
  }
}

// The largest run of zeros that packs: its packed form and the stack's room above it fill the
// segment.
std::size_t LargestPackedRun() {
  std::size_t packs = 1000;
  std::size_t ships = 0xFF00;  // the most a .COM file loads
  while (ships - packs > 1) {
    const std::size_t size = (packs + ships) / 2;
    const std::optional<Bytes> file = dos_packer::PackComImage(Bytes(size, 0));
    (file && file->size() < size ? packs : ships) = size;
  }
  return packs;
}

TEST(CompactTests, ImageWhosePackedFormWouldPassTheSegmentShipsAsItStands) {
  const std::size_t largest = LargestPackedRun();
  const Bytes fits(largest, 0);
  const std::optional<Bytes> file = dos_packer::PackComImage(fits);
  ASSERT_TRUE(file);
  const std::optional<dos_packer::Unpacked> unpacked = dos_packer::UnpackComFile(*file);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->image, fits);
  EXPECT_EQ(unpacked->memory, 0x10000u);
  for (const std::size_t size : {largest + 1, std::size_t{0xFF00}}) {
    const Bytes image(size, 0);
    EXPECT_EQ(dos_packer::PackComImage(image), image) << size;
  }
}

// A packed file whose stream and decoder the head moves `lower` bytes below where the packer
// put them, every address of the head and the decoder's jump to 100h kept true to the move.
Bytes MovedLower(Bytes file, std::size_t lower) {
  const auto word = [&](std::size_t at) {
    return static_cast<std::size_t>(file[at] | file[at + 1] << 8);
  };
  const auto put = [&](std::size_t at, std::size_t value) {
    file[at] = static_cast<std::uint8_t>(value);
    file[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  put(17, word(17) - lower);                            // the last byte moved to
  put(27, word(27) - lower);                            // the stream's place
  put(33, word(33) - lower);                            // the jump to the decoder
  put(file.size() - 2, word(file.size() - 2) + lower);  // the decoder's jump to 100h
  return file;
}

TEST(CompactTests, StreamThatWouldOverrunItsRoomIsRefused) {
  const Bytes image = ProgramImage();
  const std::optional<Bytes> file = dos_packer::PackComImage(image);
  ASSERT_TRUE(file);
  const std::optional<dos_packer::Unpacked> inPlace =
      dos_packer::UnpackComFile(MovedLower(*file, 0));
  ASSERT_TRUE(inPlace);
  EXPECT_EQ(inPlace->image, image);
  // The packer puts them as low as they can lie: lower, a byte of the image would be written
  // over one of the stream's still to be read.
  for (const std::size_t lower : {1u, 2u, 100u}) {
    EXPECT_EQ(dos_packer::UnpackComFile(MovedLower(*file, lower)), std::nullopt) << lower;
  }
}

TEST(CompactTests, FileWhoseHeadWasChangedIsNotTakenForPacked) {
  const std::optional<Bytes> file = dos_packer::PackComImage(ProgramImage());
  ASSERT_TRUE(file);
  // The memory check at 9, the moved count at 20, the decoder's jump at 33.
  for (const std::size_t at : {9u, 20u, 33u}) {
    Bytes changed = *file;
    changed[at] = static_cast<std::uint8_t>(changed[at] - 1);
    EXPECT_EQ(dos_packer::UnpackComFile(changed), std::nullopt) << at;
  }
}

}  // namespace
