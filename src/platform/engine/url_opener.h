#pragma once
// Opening a link from the game (the main menu's web and mail buttons) in the desktop's browser
// or mail program.
//
// Only http, https and mailto URLs leave the game; anything else (file:, javascript:, a bare
// path, an option such as "--help") is refused with one log line. A URL that passes is handed
// to the desktop's opener, `xdg-open`, as its one and only argument, started directly with
// posix_spawnp: no shell sits in between, so no character of the URL is ever interpreted.
//
// The opener is a service of the engine (Engine::setService): the front-ends install one, the
// window the real one and the headless runner and tests one with a stand-in launcher, so that a
// test never starts a browser. Without an installed opener a link does nothing but log.
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace stopline::engine {

class UrlOpener {
 public:
  // Hands a checked URL over; returns whether that worked.
  using Launcher = std::function<bool(const std::string& url)>;

  // The desktop's opener (xdg-open).
  UrlOpener();
  // A stand-in for the desktop's opener (tests, headless runs).
  explicit UrlOpener(Launcher launcher);

  // Checks the URL and hands it over. False, with a log line, when it is refused or cannot be
  // handed over.
  bool open(std::string_view url) const;

  // Whether a URL may leave the game: the scheme http, https (with "//" and something after it)
  // or mailto (with something after the colon), in any letter case, and no spaces or control
  // characters anywhere.
  static bool allowed(std::string_view url);

  // Starts `program` (looked up on PATH) with `argument` as its only argument, without a shell.
  // Returns the child's process id, or -1 (with a log line) when it could not be started. The
  // caller reaps the child.
  static pid_t spawn(const std::string& program, const std::string& argument);

  // The desktop launcher: starts xdg-open with the URL and reaps it in the background.
  static bool launchDesktopOpener(const std::string& url);

 private:
  Launcher launcher_;
};

// Opens the URL with the engine's installed opener (see above). False, with a log line, when
// no opener is installed or the opener refuses it.
bool openUrl(std::string_view url);

}  // namespace stopline::engine
