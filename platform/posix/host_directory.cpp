// POSIX only. Reading one host directory as DOS sees it.
#include "platform/posix/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/posix/short_names.h"

namespace posix {

namespace {

// Closes the directory stream on every way out.
class DirectoryStream {
 public:
  explicit DirectoryStream(const std::string& path) : stream_(opendir(path.c_str())) {}
  ~DirectoryStream() {
    if (stream_ != nullptr) closedir(stream_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  DIR* get() const { return stream_; }

 private:
  DIR* stream_;
};

// Does the entry lead anywhere? Only a link, or an entry of unknown type, needs a look.
bool LeadsSomewhere(const std::string& directory, const dirent& entry) {
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return true;
  struct stat target {};
  return stat(JoinHostPath(directory, entry.d_name).c_str(), &target) == 0;
}

}  // namespace

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::optional<std::vector<std::string>> ReadHostNames(const std::string& hostDirectory) {
  DirectoryStream stream(hostDirectory);
  if (stream.get() == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream.get())) {
    if (entry->d_name[0] == '.') continue;
    if (!LeadsSomewhere(hostDirectory, *entry)) continue;
    names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<ListedName>> ReadDirectoryView(const std::string& hostDirectory) {
  std::optional<std::vector<std::string>> names = ReadHostNames(hostDirectory);
  if (!names) return std::nullopt;
  std::vector<std::string> shortNames = ShortNames(*names);
  std::vector<ListedName> view;
  view.reserve(names->size());
  for (std::size_t i = 0; i < names->size(); ++i) {
    view.push_back({std::move((*names)[i]), std::move(shortNames[i])});
  }
  return view;
}

}  // namespace posix
