// Simulated PC. Looking up a variable in the environment block that DOS hands a program.
#include <gtest/gtest.h>

#include "launcher/launcher_bench.h"

namespace {

using launcher_test::LauncherBench;
using test_support::AsText;
using test_support::FromText;
using toolkit::Program;

TEST(FindEnvValue, FindsTheFirstEntryNamedSoWithoutCase) {
  struct Case {
    std::vector<std::string> environment;
    std::string name;
    bool found;
    std::string value;
  };
  const Case cases[] = {
      {{"PATH=C:\\DOS"}, "PATH", true, "C:\\DOS"},
      {{"path=C:\\DOS"}, "PATH", true, "C:\\DOS"},
      {{"PATH=C:\\DOS"}, "path", true, "C:\\DOS"},
      {{"PATHEXT=C:\\X"}, "PATH", false, ""},
      {{"PATHEXT=C:\\X", "PATH=C:\\DOS"}, "PATH", true, "C:\\DOS"},
      {{"PAT=C:\\X", "PATH=C:\\DOS"}, "PATH", true, "C:\\DOS"},
      {{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\UTIL"}, "PATH", true, "C:\\DOS;C:\\UTIL"},
      {{"PATH=first", "PATH=second"}, "PATH", true, "first"},
      {{"PATH="}, "PATH", true, ""},
      {{"PATH=a=b"}, "PATH", true, "a=b"},
      {{"=x", "PATH=C:\\DOS"}, "PATH", true, "C:\\DOS"},
      {{"OTHER", "PATH=C:\\DOS"}, "PATH", true, "C:\\DOS"},
      {{"PATHX", "PATH=C:\\DOS"}, "PATH", true, "C:\\DOS"},
      {{}, "PATH", false, ""},
      {{"COMSPEC=C:\\COMMAND.COM"}, "COMSPEC", true, "C:\\COMMAND.COM"},
      // An entry without an equals sign that the name begins with, or that is the whole
      // name, ends the lookup and hides the entries behind it.
      {{"PA", "PATH=C:\\DOS"}, "PATH", false, ""},
      {{"PATH", "PATH=C:\\DOS"}, "PATH", false, ""},
      {{"path", "PATH=C:\\DOS"}, "PATH", false, ""},
  };
  for (const Case& c : cases) {
    LauncherBench bench(c.environment);
    bool found = !c.found;
    std::string value = "unset";
    bench.Host([&](Program& program) {
      toolkit::FarText position = nullptr;
      found = toolkit::FindEnvValue(program, AsText(c.name), position);
      value = FromText(position);
    });
    const std::string entries = ::testing::PrintToString(c.environment);
    EXPECT_EQ(found, c.found) << c.name << " in " << entries;
    EXPECT_EQ(value, c.value) << c.name << " in " << entries;
  }
}

// The value is read where it lies: the launcher walks PATH inside the environment block.
TEST(FindEnvValue, GivesAPositionInsideTheEnvironment) {
  LauncherBench bench({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"});
  bool inside = false;
  bench.Host([&](Program& program) {
    toolkit::FarText position = nullptr;
    toolkit::FindEnvValue(program, program.state.pathVarName.data(), position);
    const toolkit::FarText environment = program.state.execBlock.environment;
    inside = position == environment + std::string("COMSPEC=C:\\COMMAND.COM").size() + 1 + 5;
  });
  EXPECT_TRUE(inside);
}

}  // namespace
