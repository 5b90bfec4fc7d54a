// Host tool (portable C++). The packer: an optimal parse into the packed stream, and the two
// pieces of 8086 code that the packed .COM file carries, the head at 100h and the decoder
// behind the stream.
#include "compact.h"

#include <algorithm>
#include <array>

namespace dos_packer {
namespace {

constexpr std::size_t kLoadOffset = 0x100;
constexpr std::size_t kSegmentEnd = 0x10000;
// Room left above the moved decoder for the stack that DOS gave the program, at the top of its
// block, while the head and the decoder run: interrupts push onto it.
constexpr std::size_t kStackRoom = 256;

// The head, at 100h. It checks that the program's memory block holds the unpacking, moves the
// stream and the decoder up to where the stream unpacks over itself, the decoder above where
// the image will end, from the top down since the two places overlap, and jumps to the moved
// decoder with SI at the stream and DI at 100h. AX, as DOS left it, waits on the stack for the
// decoder to restore. A block too small makes the head say so on standard error and end with 2;
// DOS 1, which has neither, gets the line through function 09h and ends through int 20h. 8086
// instructions only, so that every processor reaches the image's own entry, which tells the
// processor.
constexpr std::array<std::uint8_t, 89> kHead = {
    0x50,              // push ax
    0xA1, 0x02, 0x00,  // mov ax, [2]        the segment past the block
    0x8C, 0xCA,        // mov dx, cs
    0x29, 0xD0,        // sub ax, dx
    0x3D, 0x00, 0x00,  // cmp ax, PARAGRAPHS
    0x72, 0x16,        // jb too_small
    0xBE, 0x00, 0x00,  // mov si, FROM_LAST
    0xBF, 0x00, 0x00,  // mov di, TO_LAST
    0xB9, 0x00, 0x00,  // mov cx, COUNT
    0xFD,              // std
    0xF3, 0xA4,        // rep movsb
    0xFC,              // cld
    0xBE, 0x00, 0x00,  // mov si, STREAM
    0xBF, 0x00, 0x01,  // mov di, 100h
    0xE9, 0x00, 0x00,  // jmp DECODER
    0xB4, 0x30,        // too_small: mov ah, 30h
    0xCD, 0x21,        // int 21h
    0xBA, 0x43, 0x01,  // mov dx, text
    0x3C, 0x02,        // cmp al, 2
    0x72, 0x0F,        // jb dos_1
    0xB4, 0x40,        // mov ah, 40h
    0xBB, 0x02, 0x00,  // mov bx, 2
    0xB9, 0x15, 0x00,  // mov cx, 21
    0xCD, 0x21,        // int 21h
    0xB8, 0x02, 0x4C,  // mov ax, 4C02h
    0xCD, 0x21,        // int 21h
    0xB4, 0x09,        // dos_1: mov ah, 09h
    0xCD, 0x21,        // int 21h
    0xCD, 0x20,        // int 20h
    'I',  'n',  's',  'u', 'f', 'f', 'i', 'c', 'i',  'e',  'n',
    't',  ' ',  'm',  'e', 'm', 'o', 'r', 'y', '\r', '\n', '$'};
constexpr std::size_t kParagraphsAt = 9;
constexpr std::size_t kFromLastAt = 14;
constexpr std::size_t kToLastAt = 17;
constexpr std::size_t kCountAt = 20;
constexpr std::size_t kStreamAt = 27;
constexpr std::size_t kDecoderJumpAt = 33;  // the jump's displacement, which ends the instruction
constexpr std::size_t kTextAt = kHead.size() - 22;  // "Insufficient memory", CR, LF and "$"
constexpr std::size_t kTextAddressAt = 40;          // the operand of mov dx, text

// Is the word at `at` the operand of an instruction of `opcode` that ends with it, and left at 0
// for the packer to fill?
template <std::size_t kLength>
constexpr bool IsOperandOf(const std::array<std::uint8_t, kLength>& code, std::size_t at,
                           std::uint8_t opcode) {
  return at + 2 <= kLength && code[at - 1] == opcode && code[at] == 0 && code[at + 1] == 0;
}

// Each place that the packer fills lies where its instruction wants it.
static_assert(IsOperandOf(kHead, kParagraphsAt, 0x3D));   // cmp ax, PARAGRAPHS
static_assert(IsOperandOf(kHead, kFromLastAt, 0xBE));     // mov si, FROM_LAST
static_assert(IsOperandOf(kHead, kToLastAt, 0xBF));       // mov di, TO_LAST
static_assert(IsOperandOf(kHead, kCountAt, 0xB9));        // mov cx, COUNT
static_assert(IsOperandOf(kHead, kStreamAt, 0xBE));       // mov si, STREAM
static_assert(IsOperandOf(kHead, kDecoderJumpAt, 0xE9));  // jmp DECODER
static_assert(kHead[kTextAddressAt - 1] == 0xBA && kHead[kTextAt] == 'I' &&
              kHead[kTextAddressAt] + 256 * kHead[kTextAddressAt + 1] == kLoadOffset + kTextAt);

// The decoder, moved behind the stream. DX holds the flags of the group, above a set bit that
// marks where they end; a match copies forwards one byte at a time, so that it may repeat the
// bytes it has just written. At the end it restores AX and jumps to 100h.
constexpr std::array<std::uint8_t, 43> kDecoderToCount = {
    0xAC,              // next_group: lodsb
    0xB4, 0x01,        // mov ah, 1
    0x92,              // xchg ax, dx
    0xD1, 0xEA,        // next_item: shr dx, 1
    0x74, 0xF8,        // jz next_group
    0x73, 0x03,        // jnc match
    0xA4,              // movsb
    0xEB, 0xF7,        // jmp next_item
    0xAC,              // match: lodsb
    0x84, 0xC0,        // test al, al
    0x79, 0x0B,        // jns long
    0x88, 0xC5,        // mov ch, al         the one-byte match
    0xB1, 0x0E,        // mov cl, 14
    0xD3, 0xE9,        // shr cx, cl         its length
    0x25, 0x3F, 0x00,  // and ax, 3Fh
    0xEB, 0x10,        // jmp copy
    0x88, 0xC4,        // long: mov ah, al
    0xAC,              // lodsb
    0x89, 0xC1,        // mov cx, ax
    0x25, 0xFF, 0x0F,  // and ax, 0FFFh
    0x74, 0x00,        // jz done
    0xB1, 0x0C,        // mov cl, 12
    0xD3, 0xE9,        // shr cx, cl         its length less the shortest match's
};
// Then the count of a long match's bytes beyond the shortest match, in CX, grows by the shortest
// match's length: one `inc cx` (41h) for each byte, which no other 8086 code does in fewer bytes
// for so small a number.
static_assert(kShortestMatch <= 3);
// The one-byte match gives its length by its two high bits, the highest set: 2 or 3.
static_assert(kShortestMatch == 2 && kLongestShortMatch == 3);
constexpr std::array<std::uint8_t, 14> kDecoderFromCopy = {
    0x56,              // copy: push si
    0x89, 0xFE,        // mov si, di
    0x29, 0xC6,        // sub si, ax
    0xF3, 0xA4,        // rep movsb
    0x5E,              // pop si
    0xEB, 0x00,        // jmp next_item
    0x58,              // done: pop ax
    0xE9, 0x00, 0x00,  // jmp 100h
};
constexpr std::size_t kNextItem = 4;
constexpr std::size_t kLongAt = 29;
constexpr std::size_t kDoneJumpAt = 38;  // the displacement of jz done
constexpr std::size_t kCopyAt = kDecoderToCount.size() + kShortestMatch;
constexpr std::size_t kNextItemJumpAt = kCopyAt + 9;  // the displacement of jmp next_item
constexpr std::size_t kDone = kCopyAt + 10;
constexpr std::size_t kStartJumpAt = kCopyAt + 12;

// The displacement of a short jump whose instruction ends at `next` and goes to `target`.
constexpr std::uint8_t ShortDisplacement(std::size_t next, std::size_t target) {
  return static_cast<std::uint8_t>((target - next) & 0xFF);
}

constexpr auto kDecoder = [] {
  std::array<std::uint8_t, kDecoderToCount.size() + kShortestMatch + kDecoderFromCopy.size()>
      decoder{};
  auto at = std::copy(kDecoderToCount.begin(), kDecoderToCount.end(), decoder.begin());
  at = std::fill_n(at, kShortestMatch, std::uint8_t{0x41});
  std::copy(kDecoderFromCopy.begin(), kDecoderFromCopy.end(), at);
  decoder[kDoneJumpAt] = ShortDisplacement(kDoneJumpAt + 1, kDone);
  decoder[kNextItemJumpAt] = ShortDisplacement(kNextItemJumpAt + 1, kNextItem);
  return decoder;
}();
static_assert(kDecoder[kDoneJumpAt - 1] == 0x74 && kDecoder[kDone] == 0x58);
static_assert(kDecoder[16] == 0x79 && 18 + kDecoder[17] == kLongAt && kDecoder[kLongAt] == 0x88);
static_assert(kDecoder[27] == 0xEB && 29 + kDecoder[28] == kCopyAt && kDecoder[kCopyAt] == 0x56);
static_assert(kDecoder[kNextItemJumpAt - 1] == 0xEB && kDecoder[kNextItem] == 0xD1);
static_assert(IsOperandOf(kDecoder, kStartJumpAt, 0xE9) && kDecoder.size() - kStartJumpAt == 2);

std::uint16_t WordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void PutWord(Bytes& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The displacement of a near jump whose instruction ends at `next` and goes to `target`.
std::size_t JumpDisplacement(std::size_t next, std::size_t target) {
  return (target - next) & 0xFFFF;
}

// How many bytes at `at` repeat those `distance` bytes before, at most `most`.
std::size_t MatchLength(std::span<const std::uint8_t> input, std::size_t at, std::size_t distance,
                        std::size_t most) {
  std::size_t length = 0;
  while (length < most && input[at + length] == input[at + length - distance]) ++length;
  return length;
}

// Where the packed stream is written, and where the current group's flag byte lies in it.
struct StreamWriter {
  Bytes stream;
  std::size_t flagsAt = 0;
  int items = 8;

  void Item(bool literal) {
    if (items == 8) {
      flagsAt = stream.size();
      stream.push_back(0);
      items = 0;
    }
    if (literal) stream[flagsAt] |= static_cast<std::uint8_t>(1 << items);
    ++items;
  }
  void Literal(std::uint8_t byte) {
    Item(true);
    stream.push_back(byte);
  }
  void Match(std::size_t distance, std::size_t length) {
    Item(false);
    if (distance != 0 && distance <= kFarthestShortMatch && length <= kLongestShortMatch) {
      stream.push_back(static_cast<std::uint8_t>(0x80 | (length - kShortestMatch) << 6 | distance));
      return;
    }
    stream.push_back(static_cast<std::uint8_t>((length - kShortestMatch) << 4 | distance >> 8));
    stream.push_back(static_cast<std::uint8_t>(distance));
  }
};

}  // namespace

Bytes Compress(std::span<const std::uint8_t> input) {
  const std::size_t size = input.size();
  // From the end backwards: the fewest bits from each position to the end, the step taken there
  // (length 1 is a literal) and the distance of its match. A literal costs 9 bits, a match 17,
  // or 9 when it is short and near, whatever its length: the longest match at a position, found
  // at its nearest distance, covers every shorter one, and the longest within the near
  // distances every shorter near one.
  std::vector<std::size_t> bits(size + 1, 0);
  std::vector<std::size_t> step(size, 1);
  std::vector<std::size_t> distanceOf(size, 0);
  for (std::size_t at = size; at-- > 0;) {
    bits[at] = 9 + bits[at + 1];
    const std::size_t most = std::min(kLongestMatch, size - at);
    std::size_t longest = 0;
    std::size_t farDistance = 0;
    std::size_t nearLongest = 0;
    std::size_t nearDistance = 0;
    for (std::size_t distance = 1; distance <= std::min(at, kFarthestMatch); ++distance) {
      const std::size_t length = MatchLength(input, at, distance, most);
      if (distance <= kFarthestShortMatch && length > nearLongest) {
        nearLongest = length;
        nearDistance = distance;
      }
      if (length > longest) {
        longest = length;
        farDistance = distance;
        if (length == most) break;
      }
    }
    for (std::size_t length = kShortestMatch; length <= longest; ++length) {
      const bool near = length <= nearLongest && length <= kLongestShortMatch;
      const std::size_t cost = (near ? 9 : 17) + bits[at + length];
      if (cost < bits[at]) {
        bits[at] = cost;
        step[at] = length;
        distanceOf[at] = near ? nearDistance : farDistance;
      }
    }
  }
  StreamWriter writer;
  for (std::size_t at = 0; at < size; at += step[at]) {
    if (step[at] == 1) {
      writer.Literal(input[at]);
    } else {
      writer.Match(distanceOf[at], step[at]);
    }
  }
  writer.Match(0, kShortestMatch);
  return std::move(writer.stream);
}

namespace {

// Walks a stream as the decoder does, calling `write(written, read)` before each byte it writes,
// with the bytes written and read so far; nothing when the stream is malformed or `write`
// refuses.
template <typename Write>
std::optional<Bytes> Walk(std::span<const std::uint8_t> stream, std::size_t most, Write write) {
  Bytes output;
  std::size_t at = 0;
  unsigned flags = 0;
  int items = 0;
  while (true) {
    if (items == 0) {
      if (at >= stream.size()) return std::nullopt;
      flags = stream[at++];
      items = 8;
    }
    const bool literal = flags & 1;
    flags >>= 1;
    --items;
    if (literal) {
      if (at >= stream.size() || output.size() >= most) return std::nullopt;
      ++at;
      if (!write(output.size(), at)) return std::nullopt;
      output.push_back(stream[at - 1]);
      continue;
    }
    if (at >= stream.size()) return std::nullopt;
    const std::size_t first = stream[at++];
    std::size_t distance = first & 0x3F;
    std::size_t length = (first >> 6 & 1) + kShortestMatch;
    if ((first & 0x80) == 0) {
      if (at >= stream.size()) return std::nullopt;
      distance = (first & 0x0F) << 8 | stream[at++];
      length = (first >> 4) + kShortestMatch;
      if (distance == 0) return output;
    }
    if (distance == 0 || distance > output.size() || output.size() + length > most) {
      return std::nullopt;
    }
    for (std::size_t copied = 0; copied < length; ++copied) {
      if (!write(output.size(), at)) return std::nullopt;
      output.push_back(output[output.size() - distance]);
    }
  }
}

}  // namespace

std::optional<Bytes> Expand(std::span<const std::uint8_t> stream, std::size_t most,
                            std::size_t streamAt) {
  return Walk(stream, most, [&](std::size_t written, std::size_t read) {
    return written < read || written - read < streamAt;
  });
}

std::size_t LowestInPlace(std::span<const std::uint8_t> stream) {
  std::size_t lowest = 0;
  Walk(stream, SIZE_MAX, [&](std::size_t written, std::size_t read) {
    if (written + 1 > read) lowest = std::max(lowest, written + 1 - read);
    return true;
  });
  return lowest;
}

std::optional<Bytes> PackComImage(std::span<const std::uint8_t> image) {
  const Bytes unpacked(image.begin(), image.end());
  const Bytes stream = Compress(image);
  const std::size_t moved = stream.size() + kDecoder.size();
  const std::size_t fileSize = kHead.size() + moved;
  // The stream and the decoder move as low as the stream can lie and unpack over itself, each
  // byte written below the stream's bytes still to be read, so that the decoder, behind the
  // stream, lies above the image's end; the stack keeps its room above them.
  const std::size_t streamTo = kLoadOffset + LowestInPlace(stream);
  const std::size_t end = streamTo + moved + kStackRoom;
  if (fileSize >= image.size() || end > kSegmentEnd) return unpacked;

  Bytes file(kHead.begin(), kHead.end());
  file.insert(file.end(), stream.begin(), stream.end());
  file.insert(file.end(), kDecoder.begin(), kDecoder.end());
  const std::size_t decoderTo = streamTo + stream.size();
  PutWord(file, kParagraphsAt, (end + 15) / 16);
  PutWord(file, kFromLastAt, kLoadOffset + fileSize - 1);
  PutWord(file, kToLastAt, decoderTo + kDecoder.size() - 1);
  PutWord(file, kCountAt, moved);
  PutWord(file, kStreamAt, streamTo);
  PutWord(file, kDecoderJumpAt, JumpDisplacement(kLoadOffset + kDecoderJumpAt + 2, decoderTo));
  const std::size_t startJumpAt = kHead.size() + stream.size() + kStartJumpAt;
  PutWord(file, startJumpAt, JumpDisplacement(decoderTo + kStartJumpAt + 2, kLoadOffset));

  const std::optional<Unpacked> check = UnpackComFile(file);
  if (!check || check->image != unpacked) return std::nullopt;
  return file;
}

// Unpacks as the head and the decoder do: it reads the addresses the head holds, moves the
// bytes in a model of the segment and decodes from there, refusing a decoder that would write
// over the stream it still reads or jump anywhere but its own code and 100h.
std::optional<Unpacked> UnpackComFile(std::span<const std::uint8_t> file) {
  const auto fixed = [&](std::size_t from, std::size_t to) {
    return std::equal(kHead.begin() + from, kHead.begin() + to, file.data() + from);
  };
  if (file.size() < kHead.size() + kDecoder.size() || !fixed(0, kParagraphsAt) ||
      !fixed(kParagraphsAt + 2, kFromLastAt) || !fixed(kCountAt + 2, kStreamAt) ||
      !fixed(kStreamAt + 2, kDecoderJumpAt) || !fixed(kDecoderJumpAt + 2, kHead.size())) {
    return std::nullopt;
  }
  const std::size_t paragraphs = WordAt(file, kParagraphsAt);
  const std::size_t fromLast = WordAt(file, kFromLastAt);
  const std::size_t toLast = WordAt(file, kToLastAt);
  const std::size_t count = WordAt(file, kCountAt);
  const std::size_t streamTo = WordAt(file, kStreamAt);
  const std::size_t decoderTo =
      (kLoadOffset + kDecoderJumpAt + 2 + WordAt(file, kDecoderJumpAt)) & 0xFFFF;
  if (fromLast != kLoadOffset + file.size() - 1 || count > file.size() - kHead.size() ||
      toLast + 1 != streamTo + count || toLast >= kSegmentEnd - kStackRoom ||
      paragraphs * 16 < toLast + 1 + kStackRoom || decoderTo + kDecoder.size() != toLast + 1) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> segment(kSegmentEnd, 0);
  std::uint8_t* const memory = segment.data();
  std::copy(file.begin(), file.end(), memory + kLoadOffset);
  std::copy_backward(memory + fromLast + 1 - count, memory + fromLast + 1, memory + toLast + 1);
  const std::span<const std::uint8_t> decoder(memory + decoderTo, kDecoder.size());
  if (!std::equal(kDecoder.begin(), kDecoder.begin() + kStartJumpAt, decoder.begin()) ||
      ((decoderTo + kDecoder.size() + WordAt(decoder, kStartJumpAt)) & 0xFFFF) != kLoadOffset) {
    return std::nullopt;
  }
  std::optional<Bytes> image = Expand(std::span(memory + streamTo, decoderTo - streamTo),
                                      decoderTo - kLoadOffset, streamTo - kLoadOffset);
  if (!image) return std::nullopt;
  return Unpacked{std::move(*image), paragraphs * 16};
}

}  // namespace dos_packer
