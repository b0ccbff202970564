// The directories of the data path, from the environment and from --data-path.
#include "pc/data_path.h"

#include <gtest/gtest.h>

namespace {

using Dirs = std::vector<std::string>;

// Whole lists are compared, so the order of precedence is checked along with the entries.
TEST(DataPath, StandardDirectoriesFollowTheEnvironment) {
  struct Case {
    const char* what;
    // Null stands for an unset variable and "" for one set to nothing; both must lead to the same
    // defaults.
    const char *data_home, *data_dirs, *home;
    Dirs dirs;
  };
  const std::string installed = "/opt/volmi/share/volmi";
  // In the last case all three entries of data_dirs vanish: two are other spellings of /usr/share,
  // which data_home already gave, and the third, with volmi added, equals `installed`.
  const Case cases[] = {
      {"nothing set",
       nullptr,
       nullptr,
       "/home/u",
       {"/home/u/.local/share/volmi", installed, "/usr/local/share/volmi", "/usr/share/volmi"}},
      {"both set",
       "/x/data",
       "/a:/b/",
       "/home/u",
       {"/x/data/volmi", installed, "/a/volmi", "/b/volmi"}},
      {"empty values",
       "",
       "",
       "/home/u",
       {"/home/u/.local/share/volmi", installed, "/usr/local/share/volmi", "/usr/share/volmi"}},
      {"relative and empty entries",
       "data",
       "rel::/c",
       "/home/u",
       {"/home/u/.local/share/volmi", installed, "/c/volmi"}},
      {"no home", nullptr, "/c", nullptr, {installed, "/c/volmi"}},
      {"relative home", nullptr, "/c", "home", {installed, "/c/volmi"}},
      {"each directory once",
       "/usr/share",
       "/usr/share/:/usr//share:/opt/volmi/share",
       "/h",
       {"/usr/share/volmi", installed}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::standard_data_path(c.data_home, c.data_dirs, c.home, installed), c.dirs)
        << c.what;
  }
}

// The program's own name plays no part, only its directory. For /bin/volmi the prefix is the root,
// and the result must not begin with two slashes.
TEST(DataPath, TheInstalledDirectoryFollowsTheProgram) {
  const struct {
    const char *executable, *dir;
  } cases[] = {
      {"/opt/x/bin/volmi", "/opt/x/share/volmi"},
      {"/home/u/.local/bin/volmi-window", "/home/u/.local/share/volmi"},
      {"/opt/x/bin/../bin/volmi", "/opt/x/share/volmi"},
      {"/bin/volmi", "/share/volmi"},
      {"/src/build/hosts/terminal/volmi", "/configured/share/volmi"},  // not installed
      {"/opt/binaries/volmi", "/configured/share/volmi"},
      {"bin/volmi", "/configured/share/volmi"},  // not a path of the system
      {"", "/configured/share/volmi"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::installed_data_dir(c.executable, "/configured/share/volmi"), c.dir)
        << c.executable;
}

// Splitting neither filters nor tidies: the relative "a" and the slash of "c/" come through, since
// dropping relative entries is left to standard_data_path.
TEST(DataPath, ListsSplitAtColons) {
  EXPECT_EQ(pc::split_data_path("a:/b::c/"), (Dirs{"a", "/b", "c/"}));
  EXPECT_EQ(pc::split_data_path(""), Dirs{});
  // A lone colon separates two empty entries, and both are left out.
  EXPECT_EQ(pc::split_data_path(":"), Dirs{});
}

// "-" and names with spaces count as bare; one separator of either kind, wherever it stands, is
// enough to rule a name out.
TEST(DataPath, OnlyBareNamesAreSearched) {
  for (const char* name : {"k1font16.fnt", "-", "a b"}) EXPECT_TRUE(pc::is_bare_name(name)) << name;
  for (const char* name : {"", "./k1font16.fnt", "fonts/k1font16.fnt", "fonts\\k1font16.fnt", "/k"})
    EXPECT_FALSE(pc::is_bare_name(name)) << name;
  // Exactly one slash joins the parts, whether or not the directory ends in one.
  EXPECT_EQ(pc::path_in("/a", "f"), "/a/f");
  EXPECT_EQ(pc::path_in("/a/", "f"), "/a/f");
}

}  // namespace
