#include "platform/engine/url_opener.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#endif

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

extern char** environ;

namespace stopline::engine {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The URL as a log line can show it: a control character would break the line (or forge the
// next one), so each becomes '?'.
std::string printable(std::string_view url) {
  std::string out(url);
  for (char& c : out) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

UrlOpener::UrlOpener() : launcher_(&UrlOpener::launchDesktopOpener) {}

UrlOpener::UrlOpener(Launcher launcher) : launcher_(std::move(launcher)) {}

bool UrlOpener::allowed(std::string_view url) {
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  for (std::string_view prefix : {std::string_view("http://"), std::string_view("https://"),
                                  std::string_view("mailto:")}) {
    if (startsWithNoCase(url, prefix)) return url.size() > prefix.size();
  }
  return false;
}

bool UrlOpener::open(std::string_view url) const {
  if (!allowed(url)) {
    log::errorf("Refused to open the link '{}': only http, https and mailto links are opened", printable(url));
    return false;
  }
  log::infof("Opening the link {}", url);
  if (!launcher_ || !launcher_(std::string(url))) {
    log::errorf("The link {} could not be opened", url);
    return false;
  }
  return true;
}

pid_t UrlOpener::spawn(const std::string& program, const std::string& argument) {
#ifdef __EMSCRIPTEN__
  // A page starts no programs.
  log::errorf("Could not start {} {}: the browser starts no programs", program, printable(argument));
  return -1;
#else
  std::string arg0 = program;
  std::string arg1 = argument;
  std::vector<char*> argv{arg0.data(), arg1.data(), nullptr};

  // The child starts with no signal blocked, whatever the game's threads block.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int error = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    log::errorf("Could not start {}: {}", program, std::strerror(error));
    return -1;
  }
  return pid;
#endif
}

bool UrlOpener::launchDesktopOpener(const std::string& url) {
#ifdef __EMSCRIPTEN__
  // In the browser a link opens in a new tab (from the page, on the main thread). Without an
  // opener the tab is not the game's to see, so whether a popup blocker stopped it is unknown.
  MAIN_THREAD_EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
  return true;
#endif
  pid_t pid = spawn("xdg-open", url);
  if (pid < 0) return false;
  // xdg-open hands the URL on and exits; collect it so that no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool openUrl(std::string_view url) {
  const UrlOpener* opener = engine().service<UrlOpener>();
  if (!opener) {
    log::errorf("There is no URL opener in this game, the link '{}' is not opened", printable(url));
    return false;
  }
  return opener->open(url);
}

}  // namespace stopline::engine
