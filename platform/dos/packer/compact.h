// Host tool (portable C++). Packs a .COM program's image into a smaller .COM file that unpacks
// itself when it starts, and reads such a file back.
//
// The packed stream: groups of a flag byte and up to eight items, the byte's bits taken from
// the lowest. A set bit is a literal, one byte copied as it stands. A clear bit is a match, whose
// first byte tells its form. With the high bit set it is the whole match: its low 6 bits give
// how far back the copy starts (1 to 63) and bit 6 its length less kShortestMatch. Else a second
// byte follows, the two a big-endian word whose low 12 bits give how far back (1 to 4095) and
// bits 12 to 14 the length less kShortestMatch. A two-byte match whose distance is 0 ends the
// stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dos_packer {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kShortestMatch = 2;
inline constexpr std::size_t kLongestMatch = kShortestMatch + 7;
inline constexpr std::size_t kFarthestMatch = 4095;
// The one-byte match.
inline constexpr std::size_t kLongestShortMatch = kShortestMatch + 1;
inline constexpr std::size_t kFarthestShortMatch = 63;

// The packed stream of `input`, in the fewest bytes this format allows.
Bytes Compress(std::span<const std::uint8_t> input);

// The bytes a packed stream stands for; nothing when it runs past its end, reaches back before
// its first byte or gives more than `most` bytes. `streamAt`, when given, is where the stream
// lies counted from the first byte written: no byte may then be written over one of the
// stream's that is still to be read.
std::optional<Bytes> Expand(std::span<const std::uint8_t> stream, std::size_t most = 0xFFFF,
                            std::size_t streamAt = SIZE_MAX);

// The lowest place, counted from the first byte written, where a stream can lie and unpack over
// itself: each byte written below every byte of it that is still to be read.
std::size_t LowestInPlace(std::span<const std::uint8_t> stream);

// The .COM file to ship for the image that DOS would load at 100h: the packed form when it is
// smaller, else the image itself. Nothing when the packed form, unpacked again, would not give
// the image back.
std::optional<Bytes> PackComImage(std::span<const std::uint8_t> image);

// What a packed .COM file unpacks to and the bytes of its segment, counted from the PSP, that
// it needs while it unpacks. Nothing for a file that is not one this packer made.
struct Unpacked {
  Bytes image;
  std::size_t memory;
};
std::optional<Unpacked> UnpackComFile(std::span<const std::uint8_t> file);

}  // namespace dos_packer
