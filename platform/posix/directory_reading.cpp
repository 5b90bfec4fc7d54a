// POSIX only. Reading host directories, on several threads where that pays.
#include "platform/posix/directory_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <latch>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/posix/spare_cores.h"

namespace posix {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// One name read: its first eight bytes as one number that orders as the bytes do, where the
// name lies among its reader's bytes (or, when entries are sorted, the entry's index), its
// length, the listing's type and the reader that read it.
struct Record {
  std::uint64_t key;
  std::uint32_t offset;
  std::uint16_t length;
  std::uint8_t type;
  std::uint8_t reader;
};

// What one reader read: the names one after another, and a record of each.
struct Part {
  std::vector<char> names;
  std::vector<Record> records;
  bool complete = false;  // read to the end of its range, every position where it belongs
  int error = 0;          // what ended a reading of the whole directory before its end

  std::string_view NameOf(const Record& record) const {
    return {names.data() + record.offset, record.length};
  }
};

std::uint64_t LeadingBytes(const char* name, std::size_t length) {
  std::array<unsigned char, 8> bytes{};
  std::memcpy(bytes.data(), name, std::min<std::size_t>(length, bytes.size()));
  std::uint64_t key = 0;
  for (unsigned char byte : bytes) key = (key << 8) | byte;
  return key;
}

// Sorts the records by name: by their keys, a byte at a time from the last (each pass moves
// the records once, and a byte that all keys share takes no pass), then each run of equal keys
// by the rest of the names. `nameOf` gives a record's name.
template <typename NameOf>
void SortRecords(std::vector<Record>& records, const NameOf& nameOf) {
  const auto before = [&](const Record& a, const Record& b) {
    if (a.key != b.key) return a.key < b.key;
    return nameOf(a) < nameOf(b);
  };
  constexpr std::size_t kFewRecords = 64;
  if (records.size() < kFewRecords) {
    std::sort(records.begin(), records.end(), before);
    return;
  }
  std::array<std::array<std::uint32_t, 256>, 8> counts{};
  for (const Record& record : records) {
    for (std::size_t digit = 0; digit < 8; ++digit)
      ++counts[digit][(record.key >> (8 * digit)) & 0xFF];
  }
  std::vector<Record> spare(records.size());
  for (std::size_t digit = 0; digit < 8; ++digit) {
    std::array<std::uint32_t, 256>& count = counts[digit];
    if (count[(records.front().key >> (8 * digit)) & 0xFF] == records.size()) continue;
    std::uint32_t start = 0;
    for (std::uint32_t& slot : count) start += std::exchange(slot, start);
    for (const Record& record : records) {
      spare[count[(record.key >> (8 * digit)) & 0xFF]++] = record;
    }
    records.swap(spare);
  }
  for (auto run = records.begin(); run != records.end();) {
    const auto end = std::find_if(run + 1, records.end(),
                                  [&](const Record& record) { return record.key != run->key; });
    if (end - run > 1) std::sort(run, end, before);
    run = end;
  }
}

void Add(Part& part, const dirent64& found, std::uint8_t reader) {
  const std::size_t length = std::strlen(found.d_name);
  const auto offset = static_cast<std::uint32_t>(part.names.size());
  part.names.insert(part.names.end(), found.d_name, found.d_name + length);
  part.records.push_back({LeadingBytes(found.d_name, length), offset,
                          static_cast<std::uint16_t>(length), found.d_type, reader});
}

constexpr std::size_t kBufferBytes = 32 * 1024;

// Reads the whole directory from where it stands, as the host lists it. An error ends the
// listing where it came, and the part keeps it, so that whoever lists the directory learns
// that names may be missing.
void ReadAll(int directory, Part& part) {
  std::vector<char> buffer(kBufferBytes);
  for (;;) {
    const ssize_t got = getdents64(directory, buffer.data(), buffer.size());
    if (got < 0) part.error = errno;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* found = reinterpret_cast<const dirent64*>(buffer.data() + at);
      at += found->d_reclen;
      if (found->d_name[0] != '.') Add(part, *found, 0);
    }
  }
  part.complete = true;
}

// A directory that ext4 (which also serves ext2 and ext3) indexes lists its names in the order
// of their hashes, and each name's position is its hash: read from any position, it gives the
// names at and after that position in the same order, each one's `d_off` being the position of
// the next. So readers that start at the bounds of ranges of positions read the directory
// between them.
bool ListsByHash(int directory) {
  struct statfs system {};
  if (fstatfs(directory, &system) != 0 || system.f_type != EXT4_SUPER_MAGIC) return false;
  int flags = 0;
  return ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_INDEX_FL) != 0;
}

// Reads the names from position `from` until the first whose next position is `to` or beyond.
// The first name read may lie beyond `to` when the range holds none: it is then the next
// range's first as well, read twice, and the caller keeps one. Positions that go back, or a
// position that cannot be taken, leave the part incomplete.
void ReadNamesInHashRange(int directory, std::uint64_t from, std::uint64_t to, std::uint8_t reader,
                          Part& part) {
  if (from != 0 &&
      lseek(directory, static_cast<off_t>(from), SEEK_SET) != static_cast<off_t>(from)) {
    return;
  }
  std::vector<char> buffer(kBufferBytes);
  std::uint64_t last = from;
  for (;;) {
    const ssize_t got = getdents64(directory, buffer.data(), buffer.size());
    if (got < 0) return;
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* found = reinterpret_cast<const dirent64*>(buffer.data() + at);
      at += found->d_reclen;
      if (found->d_name[0] != '.') Add(part, *found, reader);
      const auto next = static_cast<std::uint64_t>(found->d_off);
      if (next < last) return;
      last = next;
      if (next >= to) {
        part.complete = true;
        return;
      }
    }
  }
  part.complete = true;
}

// Reads range `reader` of `count` on a descriptor of its own and sorts what it read.
void ReadPart(int directory, unsigned reader, unsigned count, Part& part) noexcept {
  // Positions are below 2^63; the ranges split them evenly.
  constexpr std::uint64_t kPositions = std::uint64_t{1} << 63;
  const std::uint64_t from = kPositions / count * reader;
  const std::uint64_t to = reader + 1 == count ? UINT64_MAX : kPositions / count * (reader + 1);
  try {
    const Descriptor own(reader == 0 ? -1
                                     : openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (reader != 0 && own.get() < 0) return;
    ReadNamesInHashRange(reader == 0 ? directory : own.get(), from, to,
                         static_cast<std::uint8_t>(reader), part);
    if (part.complete) {
      SortRecords(part.records, [&](const Record& record) { return part.NameOf(record); });
    }
  } catch (...) {
    part.complete = false;
  }
}

using Run = std::pair<const Record*, const Record*>;

// Where one slice of the listing in byte order comes from: a run of sorted records of each
// part, all of them before those of the next slice; and the index of its first entry.
struct Slice {
  std::vector<Run> runs;
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t kept = 0;  // entries written; fewer than `count` where a name came twice
  bool failed = false;
};

// Writes the slice's records, merged, into its entries of `entries`, a name that comes twice
// kept once; the entries it leaves keep an empty name.
void MergeSlice(const std::vector<Part>& parts, Slice& slice,
                std::vector<NamedEntry>& entries) noexcept {
  const auto nameOf = [&](const Record& record) { return parts[record.reader].NameOf(record); };
  // A heap whose top is the run whose next record comes first.
  const auto later = [&](const Run& a, const Run& b) {
    if (a.first->key != b.first->key) return a.first->key > b.first->key;
    return nameOf(*a.first) > nameOf(*b.first);
  };
  try {
    std::vector<Run> heap;
    for (const Run& run : slice.runs) {
      if (run.first != run.second) heap.push_back(run);
    }
    std::make_heap(heap.begin(), heap.end(), later);
    const Record* last = nullptr;
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      Run& run = heap.back();
      const Record& record = *run.first;
      if (last == nullptr || last->key != record.key || nameOf(*last) != nameOf(record)) {
        NamedEntry& entry = entries[slice.first + slice.kept++];
        entry.hostName.assign(nameOf(record));
        entry.type = record.type;
        last = &record;
      }
      if (++run.first == run.second) {
        heap.pop_back();
      } else {
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  } catch (...) {
    slice.failed = true;
  }
}

// The merged listing of the sorted parts, once each slice is merged; no value when a slice
// could not be.
std::optional<std::vector<NamedEntry>> Gather(std::vector<NamedEntry>& entries,
                                              const std::vector<Slice>& slices) {
  bool twice = false;
  for (const Slice& slice : slices) {
    if (slice.failed) return std::nullopt;
    twice |= slice.kept < slice.count;
  }
  if (twice) std::erase_if(entries, [](const NamedEntry& entry) { return entry.hostName.empty(); });
  return std::move(entries);
}

// One reading shared by readers on threads of their own: each reads and sorts its part, then,
// once all have and the slices are planned, merges its slice of the listing.
struct SharedReading {
  explicit SharedReading(unsigned count) : parts(count), slices(count), read(count), planned(1) {}

  std::vector<Part> parts;
  std::vector<Slice> slices;
  std::vector<NamedEntry> entries;
  std::latch read;
  std::latch planned;
  bool merging = false;
};

// The slices cut at names taken from the largest part at even steps: its names are a fair
// sample of all, as the parts divide the names by their hashes. A name in two parts falls in
// one slice.
void Plan(SharedReading& shared) noexcept {
  std::vector<Part>& parts = shared.parts;
  const auto count = static_cast<unsigned>(parts.size());
  if (!std::all_of(parts.begin(), parts.end(), [](const Part& part) { return part.complete; })) {
    return;
  }
  try {
    const Part& sample = *std::max_element(
        parts.begin(), parts.end(),
        [](const Part& a, const Part& b) { return a.records.size() < b.records.size(); });
    // A directory emptied after it grew keeps its size and its index, and lists nothing.
    if (sample.records.empty()) {
      shared.merging = true;
      return;
    }
    std::size_t total = 0;
    for (unsigned cut = 0; cut < count; ++cut) {
      Slice& slice = shared.slices[cut];
      slice.first = total;
      for (const Part& part : parts) {
        const Record* begin = part.records.data();
        const Record* end = begin + part.records.size();
        const auto bound = [&](unsigned at) {
          if (at == 0) return begin;
          if (at == count) return end;
          const Record& cutAt = sample.records[sample.records.size() * at / count];
          return std::lower_bound(begin, end, cutAt,
                                  [&](const Record& record, const Record& wanted) {
                                    if (record.key != wanted.key) return record.key < wanted.key;
                                    return part.NameOf(record) < sample.NameOf(wanted);
                                  });
        };
        slice.runs.emplace_back(bound(cut), bound(cut + 1));
        slice.count += static_cast<std::size_t>(slice.runs.back().second - slice.runs.back().first);
      }
      total += slice.count;
    }
    shared.entries.resize(total);
    shared.merging = true;
  } catch (...) {
    shared.merging = false;
  }
}

void Share(int directory, unsigned reader, SharedReading& shared) {
  ReadPart(directory, reader, static_cast<unsigned>(shared.parts.size()), shared.parts[reader]);
  shared.read.count_down();
  shared.planned.wait();
  if (shared.merging) MergeSlice(shared.parts, shared.slices[reader], shared.entries);
}

// The directory read by `count` readers at once, in byte order; no value when a reader could
// not read its range as the hash order promises, so that one reading must answer.
std::optional<std::vector<NamedEntry>> ReadShared(int directory, unsigned count) {
  SharedReading shared(count);
  std::vector<unsigned> left;
  left.reserve(count);
  {
    std::vector<std::jthread> readers;
    readers.reserve(count);
    for (unsigned reader = 1; reader < count; ++reader) {
      try {
        readers.emplace_back(Share, directory, reader, std::ref(shared));
      } catch (const std::system_error&) {
        left.push_back(reader);
      }
    }
    // Whatever no thread could be started for is done here.
    ReadPart(directory, 0, count, shared.parts[0]);
    for (unsigned reader : left) ReadPart(directory, reader, count, shared.parts[reader]);
    shared.read.count_down(static_cast<std::ptrdiff_t>(1 + left.size()));
    shared.read.wait();
    Plan(shared);
    shared.planned.count_down();
    if (shared.merging) {
      MergeSlice(shared.parts, shared.slices[0], shared.entries);
      for (unsigned reader : left) MergeSlice(shared.parts, shared.slices[reader], shared.entries);
    }
  }
  if (!shared.merging) return std::nullopt;
  return Gather(shared.entries, shared.slices);
}

}  // namespace

unsigned ReadersFor(off_t bytes) {
  // A reader costs a thread and a descriptor, about what reading 2,000 names costs.
  constexpr off_t kSharedBytes = 128 * 1024;
  constexpr off_t kBytesPerReader = 64 * 1024;
  constexpr unsigned kMostReaders = 16;
  if (bytes < kSharedBytes) return 1;
  const auto paid = static_cast<unsigned>(std::min<off_t>(bytes / kBytesPerReader, kMostReaders));
  return std::min(paid, SpareCores() + 1);
}

std::optional<DirectoryEntries> ReadDirectory(const std::string& hostDirectory, EntryOrder order,
                                              unsigned readers) {
  const Descriptor directory(open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return std::nullopt;
  if (readers > 1 && readers <= UINT8_MAX && ListsByHash(directory.get())) {
    if (std::optional<std::vector<NamedEntry>> entries = ReadShared(directory.get(), readers)) {
      return DirectoryEntries{std::move(*entries), true};
    }
    if (lseek(directory.get(), 0, SEEK_SET) != 0) return std::nullopt;
  }
  std::vector<Part> parts(1);
  ReadAll(directory.get(), parts[0]);
  if (order == EntryOrder::kByteOrder) {
    const Part& part = parts[0];
    SortRecords(parts[0].records, [&](const Record& record) { return part.NameOf(record); });
    std::vector<Slice> whole(1);
    whole[0].runs.emplace_back(part.records.data(), part.records.data() + part.records.size());
    whole[0].count = part.records.size();
    std::vector<NamedEntry> entries(whole[0].count);
    MergeSlice(parts, whole[0], entries);
    std::optional<std::vector<NamedEntry>> sorted = Gather(entries, whole);
    if (!sorted) throw std::bad_alloc();
    return DirectoryEntries{std::move(*sorted), true, part.error};
  }
  DirectoryEntries read;
  read.cutBy = parts[0].error;
  read.entries.resize(parts[0].records.size());
  for (std::size_t i = 0; i < read.entries.size(); ++i) {
    read.entries[i].hostName.assign(parts[0].NameOf(parts[0].records[i]));
    read.entries[i].type = parts[0].records[i].type;
  }
  return read;
}

void SortByHostName(std::vector<NamedEntry>& entries) {
  std::vector<Record> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].hostName;
    order[i] = {LeadingBytes(name.data(), name.size()), static_cast<std::uint32_t>(i), 0, 0, 0};
  }
  SortRecords(order, [&](const Record& record) {
    return std::string_view(entries[record.offset].hostName);
  });
  // Position i takes the entry at order[i]; each cycle of the permutation is followed once.
  std::vector<bool> placed(entries.size());
  for (std::size_t start = 0; start < entries.size(); ++start) {
    if (placed[start]) continue;
    NamedEntry held = std::move(entries[start]);
    std::size_t at = start;
    for (std::size_t from = order[at].offset; from != start; from = order[at].offset) {
      entries[at] = std::move(entries[from]);
      placed[at] = true;
      at = from;
    }
    entries[at] = std::move(held);
    placed[at] = true;
  }
}

}  // namespace posix
