// Simulated PC. Names, paths and directories of the simulated disks.
#include <algorithm>

#include "platform/dos_search/bytes.h"
#include "platform/simulated/machine.h"

namespace simulated {

namespace {

using dos::kExtensionLength;
using dos::kNameLength;

// Characters that DOS allows in a directory entry's name; bytes from 80h up are allowed too.
bool IsNameCharacter(char character) {
  const auto code = static_cast<unsigned char>(character);
  if (code >= 0x80) return true;
  if (code <= 0x20) return false;
  constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
  return kForbidden.find(character) == std::string_view::npos;
}

bool IsValidField(std::string_view field, std::size_t longest) {
  return !field.empty() && field.size() <= longest &&
         std::all_of(field.begin(), field.end(), IsNameCharacter);
}

// Names that are longer than 8.3 are no names here, where DOS 2 and 3 would cut them: a cut
// name could reach a file other than the one that was named.
bool IsValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsValidField(name, kNameLength);
  return IsValidField(name.substr(0, dot), kNameLength) &&
         IsValidField(name.substr(dot + 1), kExtensionLength);
}

bool IsSeparator(char character) {
  return character == '\\' || character == '/';
}

ShortName DotName(std::size_t dots) {
  ShortName name;
  name.fill(' ');
  std::fill_n(name.begin(), dots, Byte{'.'});
  return name;
}

// One directory step of a path. "." and ".." are the entries of the same names in a
// subdirectory; the root has none, so there "." stays and ".." leads nowhere.
Directory* StepInto(Directory& directory, std::string_view component) {
  if (component == "." && directory.parent == nullptr) return &directory;
  std::optional<ShortName> name;
  if (component == ".") name = DotName(1);
  if (component == "..") name = DotName(2);
  if (!name) name = MakeShortName(component);
  if (!name) return nullptr;
  DirectoryEntry* entry = FindEntry(directory, *name);
  if (entry == nullptr || entry->directory == nullptr) return nullptr;
  return entry->directory;
}

}  // namespace

std::optional<ShortName> MakeShortName(std::string_view name) {
  if (!IsValidShortName(name)) return std::nullopt;
  return dos::LayOutName(name);
}

// The template of a search name, as DOS makes it ("." and ".." stand for the entries of those
// names); a field longer than its 8 or 3 characters gives no template, so the search matches
// nothing rather than the name cut short.
std::optional<ShortName> SearchTemplate(std::string_view name) {
  if (name == ".") return DotName(1);
  if (name == "..") return DotName(2);
  return dos::MakeTemplate(name);
}

std::string DisplayName(const ShortName& name) {
  const auto trimmed = [](const Byte* field, std::size_t length) {
    while (length > 0 && field[length - 1] == ' ') --length;
    return std::string(field, field + length);
  };
  std::string shown = trimmed(name.data(), kNameLength);
  const std::string extension = trimmed(name.data() + kNameLength, kExtensionLength);
  if (!extension.empty()) shown += "." + extension;
  return shown;
}

ResolvedPath ResolvePath(const SimulatedPc::Machine& machine, std::string_view path) {
  ResolvedPath resolved;
  resolved.drive = machine.currentDrive;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = dos::Capital(path[0]);
    resolved.drive = letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
    path.remove_prefix(2);
  }
  if (resolved.drive < 0 || !machine.drives[static_cast<std::size_t>(resolved.drive)]) {
    resolved.error = DosError::kInvalidDrive;
    return resolved;
  }
  const Drive& drive = *machine.drives[static_cast<std::size_t>(resolved.drive)];
  Directory* directory = drive.current;
  if (!path.empty() && IsSeparator(path.front())) {
    directory = drive.root;
    path.remove_prefix(1);
  }
  std::size_t end = 0;
  while ((end = path.find_first_of("\\/")) != std::string_view::npos) {
    directory = StepInto(*directory, path.substr(0, end));
    if (directory == nullptr) {
      resolved.error = DosError::kPathNotFound;
      return resolved;
    }
    path.remove_prefix(end + 1);
  }
  resolved.directory = directory;
  resolved.name = std::string(path);
  return resolved;
}

DirectoryEntry* FindEntry(Directory& directory, const ShortName& name) {
  for (DirectoryEntry& entry : directory.entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::string FullPath(const Directory& directory) {
  if (directory.parent == nullptr) return "\\";
  std::string path;
  for (const Directory* at = &directory; at->parent != nullptr; at = at->parent) {
    path.insert(0, "\\" + at->name);
  }
  return path;
}

Directory* DirectoryOfCluster(const SimulatedPc::Machine& machine, int drive,
                              std::uint16_t cluster) {
  for (const auto& directory : machine.directories) {
    if (directory->drive == drive && directory->cluster == cluster) return directory.get();
  }
  return nullptr;
}

// A new subdirectory with its "." and ".." entries first, as DOS writes them.
Directory& CreateDirectory(SimulatedPc::Machine& machine, Directory& parent, const ShortName& name,
                           Byte attributes) {
  auto directory = std::make_unique<Directory>();
  directory->drive = parent.drive;
  directory->cluster = machine.nextCluster++;
  directory->parent = &parent;
  directory->name = DisplayName(name);
  directory->entries.push_back(
      {DotName(1), toolkit::kAttributeDirectory, {}, {}, 0, directory.get()});
  directory->entries.push_back({DotName(2), toolkit::kAttributeDirectory, {}, {}, 0, &parent});
  Directory& created = *directory;
  machine.directories.push_back(std::move(directory));
  parent.entries.push_back(
      {name, static_cast<Byte>(attributes | toolkit::kAttributeDirectory), {}, {}, 0, &created});
  return created;
}

}  // namespace simulated
