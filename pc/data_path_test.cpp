// The directories of the data path, from the environment and from --data-path.
#include "pc/data_path.h"

#include <gtest/gtest.h>

namespace {

using Dirs = std::vector<std::string>;

TEST(DataPath, StandardDirectoriesFollowTheEnvironment) {
  struct Case {
    const char* what;
    const char *data_home, *data_dirs, *home;
    Dirs dirs;
  };
  const std::string installed = "/opt/volmi/share/volmi";
  const Case cases[] = {
      {"nothing set",
       nullptr,
       nullptr,
       "/home/u",
       {"/home/u/.local/share/volmi", "/usr/local/share/volmi", "/usr/share/volmi", installed}},
      {"both set",
       "/x/data",
       "/a:/b/",
       "/home/u",
       {"/x/data/volmi", "/a/volmi", "/b/volmi", installed}},
      {"empty values",
       "",
       "",
       "/home/u",
       {"/home/u/.local/share/volmi", "/usr/local/share/volmi", "/usr/share/volmi", installed}},
      {"relative and empty entries",
       "data",
       "rel::/c",
       "/home/u",
       {"/home/u/.local/share/volmi", "/c/volmi", installed}},
      {"no home", nullptr, "/c", nullptr, {"/c/volmi", installed}},
      {"relative home", nullptr, "/c", "home", {"/c/volmi", installed}},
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

TEST(DataPath, ListsSplitAtColons) {
  EXPECT_EQ(pc::split_data_path("a:/b::c/"), (Dirs{"a", "/b", "c/"}));
  EXPECT_EQ(pc::split_data_path(""), Dirs{});
  EXPECT_EQ(pc::split_data_path(":"), Dirs{});
}

TEST(DataPath, OnlyBareNamesAreSearched) {
  for (const char* name : {"k1font16.fnt", "-", "a b"}) EXPECT_TRUE(pc::is_bare_name(name)) << name;
  for (const char* name : {"", "./k1font16.fnt", "fonts/k1font16.fnt", "fonts\\k1font16.fnt", "/k"})
    EXPECT_FALSE(pc::is_bare_name(name)) << name;
  EXPECT_EQ(pc::path_in("/a", "f"), "/a/f");
  EXPECT_EQ(pc::path_in("/a/", "f"), "/a/f");
}

}  // namespace
