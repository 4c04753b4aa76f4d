// docs/reference.md is what the game says of itself: the page must be the game's
// `--list reference`, so that a type, field, operation, tag or stored key added to the game
// cannot be missing from it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace stopline::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReferencePageTest, DocsReferenceIsWhatTheGameLists) {
  const char* binary = std::getenv("STOPLINE_TEST_BINARY");
  if (!binary) GTEST_SKIP() << "STOPLINE_TEST_BINARY is not set";
  const fs::path out = fs::temp_directory_path() / ("stopline-reference-" + std::to_string(::getpid()) + ".md");
  const std::string command = std::string("'") + binary + "' --list reference >'" + out.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::string listed = slurp(out);
  fs::remove(out);
  const fs::path page = fs::path(STOPLINE_ASSETS_DIR).parent_path() / "docs" / "reference.md";
  // Compared whole; the first line that differs is the one to look at.
  const std::string written = slurp(page);
  if (written == listed) return;
  std::istringstream a(written), b(listed);
  std::string la, lb;
  int line = 0;
  while (true) {
    ++line;
    const bool moreA = static_cast<bool>(std::getline(a, la)), moreB = static_cast<bool>(std::getline(b, lb));
    if (!moreA && !moreB) break;
    if (la != lb || moreA != moreB) break;
  }
  ADD_FAILURE() << page.string() << ":" << line << ": the page says \"" << la << "\", the game lists \"" << lb
                << "\"; write it anew: build/stopline --list reference > docs/reference.md";
}

}  // namespace
}  // namespace stopline::test
