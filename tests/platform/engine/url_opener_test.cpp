// The URL opener: which links may leave the game, that a link reaches the launcher exactly as
// written, and that the process it starts gets the link as one argument with no shell between.
#include "platform/engine/url_opener.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::UrlOpener;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Adds nothing to EngineTest; it gives these tests a suite name of their own along with eng() and
// errors().
class UrlOpenerTest : public EngineTest {};

TEST_F(UrlOpenerTest, OnlyHttpHttpsAndMailtoLinksAreAllowed) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // The scheme is matched without regard to case, http and https need "//", and something must
  // follow the prefix. A space, tab or line break refuses the link wherever it stands, while the
  // encoded %20 passes.
  const Case cases[] = {
      {"https://play.example.com/store/apps/details?id=stopline", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/Path", true},
      {"mailto:support@example.com?subject=Stopline", true},
      {"MailTo:a@b.c", true},
      {"https://example.com/a%20b", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"market://details?id=stopline", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"", false},
      {"https://", false},
      {"mailto:", false},
      {"http:example.com", false},
      {" https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\nrm -rf", false},
      {"https://example.com/\t", false},
      {"httpsx://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlOpener::allowed(c.url), c.allowed) << '"' << c.url << '"';
}

TEST_F(UrlOpenerTest, AnAllowedLinkReachesTheLauncherAsWrittenAndARefusedOneNever) {
  std::vector<std::string> launched;
  // Stands in for the program start: it notes the link and returns true, which open() hands on as
  // its own result.
  UrlOpener opener([&](const std::string& url) {
    launched.push_back(url);
    return true;
  });
  // Full of characters a shell would act on but free of spaces and control characters, so it is
  // allowed and must arrive unescaped and uncut.
  const std::string link = "https://example.com/dev?id=1&x='$(reboot)';`id`|cat";
  EXPECT_TRUE(opener.open(link));
  EXPECT_FALSE(opener.open("file:///home"));
  EXPECT_FALSE(opener.open("javascript:x\n[info] forged line"));
  EXPECT_THAT(launched, ElementsAre(link));
  ASSERT_EQ(errors().size(), 2u);
  EXPECT_THAT(errors()[0], HasSubstr("file:///home"));
  EXPECT_THAT(errors()[1], HasSubstr("javascript:x?[info] forged line")) << "one line, the break shown as ?";

  // A launcher that returns false makes open() return false and adds one error to the two above.
  UrlOpener failing([](const std::string&) { return false; });
  EXPECT_FALSE(failing.open("https://example.com"));
  EXPECT_EQ(errors().size(), 3u);
}

TEST_F(UrlOpenerTest, OpenUrlUsesTheInstalledOpenerAndDoesNothingWithoutOne) {
  EXPECT_FALSE(engine::openUrl("https://example.com"));
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], HasSubstr("no URL opener"));

  std::vector<std::string> launched;
  eng().setService(std::make_shared<UrlOpener>([&](const std::string& url) {
    launched.push_back(url);
    return true;
  }));
  EXPECT_TRUE(engine::openUrl("mailto:a@b.c"));
  EXPECT_THAT(launched, ElementsAre("mailto:a@b.c"));
}

// The started program gets the text as its single argument and no shell reads it: `touch`
// given this text makes exactly one file, named by all of it.
TEST_F(UrlOpenerTest, TheProgramGetsTheLinkAsOneArgumentWithoutAShell) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array, and `dir` is
  // taken from it afterwards.
  char pattern[] = "/tmp/stopline-url-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  // One valid file name, so it has no '/'. A shell would split it at the ';' and run `touch pwned`
  // in the working directory, which is where the check below looks.
  const std::string name = "https: a b;touch pwned;$(touch pwned2)`touch pwned3`|&*\"'";
  const std::string argument = (dir / name).string();

  pid_t pid = UrlOpener::spawn("touch", argument);
  // Must hold before the wait: waitpid with -1 would wait for any child of the test process.
  ASSERT_GT(pid, 0);
  int status = 0;
  // Waiting also makes sure that touch has finished before the folder is listed.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> made;
  for (auto& entry : std::filesystem::directory_iterator(dir)) made.push_back(entry.path().filename().string());
  EXPECT_THAT(made, ElementsAre(name));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  std::filesystem::remove_all(dir);

  // A program that cannot be started is known at once, as -1 and one error naming it, not as a pid
  // whose child fails later.
  EXPECT_EQ(UrlOpener::spawn("stopline-no-such-program", "https://example.com"), -1);
  EXPECT_THAT(errors(), ElementsAre(HasSubstr("stopline-no-such-program")));
}

}  // namespace
}  // namespace stopline::test
