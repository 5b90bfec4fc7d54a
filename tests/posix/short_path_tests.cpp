// POSIX only. The 8.3 form of a DOS path on the host, and the service that offers it to the
// toolkit only when it is shorter and fits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/host_directory.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/short_path.h"
#include "posix/host_folder.h"
#include "support/dos_text.h"

namespace posix {
namespace {

using posix_tests::HostFolder;
using test_support::AsText;
using test_support::FromText;

TEST(ShortDosPath, WritesEachNameThatIsNoDosNameAsItsAlias) {
  HostFolder folder;
  folder.Write("Long directory/sub/A file with blanks.txt");
  folder.Write("Long directory/.hidden dir/x.txt");
  const std::string base = folder.DosPath();
  // The temporary folder's own name is no DOS name either. Other tests create and remove
  // folders beside it, so its alias is asked for in the run (the cache) that uses it, which
  // keeps it as first shown.
  const auto shortBase = [&](DirectoryCache& directories) {
    return ShortDosPath(directories, base.substr(0, base.size() - 1)).value_or("?") + "\\";
  };
  struct Case {
    std::string path;
    std::optional<std::string> shortPath;
  };
  const std::vector<Case> cases = {
      {"Long directory", "LONGDI~1"},
      {"Long directory/sub/A file with blanks.txt", "LONGDI~1/sub/AFILEW~1.TXT"},
      {"long DIRECTORY\\SUB\\", "LONGDI~1\\SUB\\"},  // found without case, then written as shown
      {"Long directory/.hidden dir/x.txt", "LONGDI~1/.hidden dir/x.txt"},  // no alias to give
      {"Long directory/../Long directory", "LONGDI~1/../LONGDI~1"},
      {"Long directory/missing.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    DirectoryCache directories;
    const std::string shortFolder = shortBase(directories);
    const std::optional<std::string> shortPath = ShortDosPath(directories, base + c.path);
    EXPECT_EQ(shortPath,
              c.shortPath ? std::optional<std::string>(shortFolder + *c.shortPath) : std::nullopt)
        << c.path;
  }
  DirectoryCache directories;
  EXPECT_EQ(ShortDosPath(directories, "Z:\\FIND.COM"), std::nullopt);
}

// The service writes the short form, with the rest of the text behind it, only when that is
// shorter and fits the buffer; otherwise it leaves the buffer alone.
TEST(ShortenPath, WritesTheShortFormOnlyWhenItIsShorterAndFits) {
  HostFolder folder;
  folder.Write("Long directory/A.TXT");
  PosixServices dos("", std::string(1, '\0'), nullptr);
  const std::string directory = folder.DosPath() + "Long directory\\";
  const std::string path = directory + "*.TXT";
  // Asked in the services' own run, as the temporary folder's alias depends on its neighbours.
  const std::string shortBase =
      ShortDosPath(dos.Directories(), folder.DosPath() + "Long directory").value_or("?");
  const std::string expected = shortBase + "\\*.TXT";

  std::vector<toolkit::Byte> output(expected.size() + 1, 'x');
  ASSERT_TRUE(dos.ShortenPath(AsText(path), directory.size(), output.data(), output.size()));
  EXPECT_EQ(FromText(output.data()), expected);

  std::vector<toolkit::Byte> tooSmall(expected.size(), 'x');
  EXPECT_FALSE(dos.ShortenPath(AsText(path), directory.size(), tooSmall.data(), tooSmall.size()));
  EXPECT_EQ(tooSmall, std::vector<toolkit::Byte>(expected.size(), 'x'));

  const std::string dosName = folder.DosPath() + "Long directory\\A.TXT";
  const std::string shortName = shortBase + "\\A.TXT";
  EXPECT_FALSE(dos.ShortenPath(AsText(shortName), shortName.size(), output.data(), output.size()))
      << "nothing shorter";
  EXPECT_TRUE(dos.ShortenPath(AsText(dosName), dosName.size(), output.data(), output.size()));
  EXPECT_EQ(FromText(output.data()), shortName);
}

}  // namespace
}  // namespace posix
