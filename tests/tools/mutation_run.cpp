// The hostile tester's run, as a tool of our own: mutated scene files, mutated scenario files
// and damaged preference stores, each tried against the game. What counts as a failure:
//   - a crash (the game killed by a signal, or an exit status that is none of its own 0-3),
//   - a hang (no exit within the time limit),
//   - an error without FILE:LINE (an invalid file or a game that could not start must say where),
//   - a damaged store read as data (values that differ from what was saved, with no word said),
//   - a damaged WAL read as data (a game killed with its saves in the WAL, the WAL then damaged:
//     the values must be those of one whole frame, and the newest frame unless a notice says
//     what was lost),
//   - a kill at a file operation that leaves half an action saved or progress lost: the game's
//     writes, syncs, renames and unlinks are interposed, and a win, a purchase and a restore of
//     a damaged store are played once for each of them, killed just before it.
//
//   stopline_mutate --game build/stopline [--sample N] [--seed S] [--keep DIR] [--kinds LIST]
//
// LIST: any of scenes, scenarios, stores, wals, kills (default: all). The same seed gives the
// same mutations. ./test runs a small fixed sample; a longer one is for by hand (--sample
// 2000). Prints one line per kind; exit 1 when anything failed.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

extern char** environ;

// ---- kill points -----------------------------------------------------------------------------
// The file operations by which a store reaches the disk, interposed (the game's own code and
// SQLite's both call these). While `counting`, each one counts, and the one numbered `killAt`
// kills the process before it happens.
namespace killpoints {
bool counting = false;
long done = 0;
long killAt = 0;  // 0: never
void reached() {
  if (!counting) return;
  if (++done == killAt) ::raise(SIGKILL);
}
template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace killpoints

extern "C" {
ssize_t write(int fd, const void* buffer, size_t n) {
  static auto next = killpoints::real<ssize_t (*)(int, const void*, size_t)>("write");
  killpoints::reached();
  return next(fd, buffer, n);
}
ssize_t pwrite(int fd, const void* buffer, size_t n, off_t at) {
  static auto next = killpoints::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  killpoints::reached();
  return next(fd, buffer, n, at);
}
ssize_t pwrite64(int fd, const void* buffer, size_t n, off64_t at) {
  static auto next = killpoints::real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  killpoints::reached();
  return next(fd, buffer, n, at);
}
int fsync(int fd) {
  static auto next = killpoints::real<int (*)(int)>("fsync");
  killpoints::reached();
  return next(fd);
}
int fdatasync(int fd) {
  static auto next = killpoints::real<int (*)(int)>("fdatasync");
  killpoints::reached();
  return next(fd);
}
int rename(const char* from, const char* to) noexcept {
  static auto next = killpoints::real<int (*)(const char*, const char*)>("rename");
  killpoints::reached();
  return next(from, to);
}
int unlink(const char* path) noexcept {
  static auto next = killpoints::real<int (*)(const char*)>("unlink");
  killpoints::reached();
  return next(path);
}
int ftruncate(int fd, off_t length) noexcept {
  static auto next = killpoints::real<int (*)(int, off_t)>("ftruncate");
  killpoints::reached();
  return next(fd, length);
}
}

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int runs = 0, crashes = 0, hangs = 0, unplaced = 0, readAsData = 0;
  std::vector<std::string> failures;
  void fail(int& counter, std::string what) {
    ++counter;
    if (failures.size() < 20) failures.push_back(std::move(what));
  }
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One change to a text file, as a careless edit or a damaged copy would make.
std::string mutateText(std::string text, std::mt19937& rng) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  if (lines.empty()) lines.push_back("");
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const std::size_t at = pick(lines.size());
  static const std::vector<std::string> junk = {"-1", "1e309", "nan", "99999999999", "\"\"", "[", "{", ": :", "- ",
                                                "null", "~", "\t", "\xff\xfe", "[1, 2", "0x10", "-0", "true"};
  switch (pick(8)) {
    case 0: lines.erase(lines.begin() + static_cast<long>(at)); break;
    case 1: lines.insert(lines.begin() + static_cast<long>(at), lines[at]); break;
    case 2: std::swap(lines[at], lines[pick(lines.size())]); break;
    case 3:
      if (!lines[at].empty()) lines[at][pick(lines[at].size())] = static_cast<char>(pick(95) + 32);
      break;
    case 4: {  // a number or a word replaced by junk
      std::string& l = lines[at];
      auto colon = l.rfind(": ");
      if (colon != std::string::npos) l = l.substr(0, colon + 2) + junk[pick(junk.size())];
      break;
    }
    case 5: lines[at] = "  " + lines[at]; break;  // indentation off
    case 6: lines.resize(at); break;             // cut short
    default: lines[at] += junk[pick(junk.size())]; break;
  }
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

struct Run {
  int status = 0;
  bool timedOut = false;
  std::string err;
};

// Runs the game with a time limit; its standard error.
Run runGame(const std::vector<std::string>& args, const fs::path& errFile, double seconds) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  Run r;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    r.status = -1;
    return r;
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.status = status;
  r.err = readFile(errFile);
  return r;
}

// A file that is not valid, or a game that cannot start, must say where: FILE:LINE.
bool saysWhere(const std::string& err) {
  static const std::regex place(R"([^\s:]+\.ya?ml:[0-9]+: )");
  return std::regex_search(err, place);
}

void judge(Outcome& o, const Run& r, const std::string& what, const fs::path& kept) {
  ++o.runs;
  if (r.timedOut) return o.fail(o.hangs, what + ": no exit in time (" + kept.string() + ")");
  if (!WIFEXITED(r.status)) return o.fail(o.crashes, what + ": killed by signal " + std::to_string(WTERMSIG(r.status)) + " (" + kept.string() + ")");
  const int code = WEXITSTATUS(r.status);
  if (code > 3) return o.fail(o.crashes, what + ": exit status " + std::to_string(code) + " (" + kept.string() + ")");
  if ((code == 2 || code == 3) && !saysWhere(r.err))
    o.fail(o.unplaced, what + ": no FILE:LINE in: " + r.err.substr(0, 200));
}

// A store saved with known values, then damaged: opened as the player's store, it must give
// either exactly those values or a notice that says what happened.
void damageStores(Outcome& o, std::mt19937& rng, int sample, const fs::path& dir) {
  stopline::engine::log::quiet(true);
  for (int i = 0; i < sample; ++i) {
    const fs::path folder = dir / ("store" + std::to_string(i));
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.db";
    std::map<std::string, int> saved;
    {
      auto s = stopline::engine::PreferenceStore::open(file);
      for (int k = 0; k < 40; ++k) {
        std::string key = k % 2 ? "isBusPurchased" + std::to_string(k) : "UnlockLevel" + std::to_string(k);
        saved[key] = k * 37 + 1;
        s->setInt(key, saved[key]);
      }
    }
    const bool withCopy = i % 2 == 0;
    if (!withCopy) fs::remove(stopline::engine::PreferenceStore::goodCopyOf(file));
    std::string bytes = readFile(file);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    switch (pick(4)) {
      case 0: bytes.resize(bytes.size() - 1 - pick(std::min<std::size_t>(bytes.size() - 1, 5000))); break;
      case 1: bytes[pick(bytes.size())] ^= static_cast<char>(1 << pick(8)); break;
      case 2:
        for (int n = 0; n < 8; ++n) bytes[pick(bytes.size())] = static_cast<char>(pick(256));
        break;
      default: bytes += std::string(1 + pick(300), '\x5a'); break;
    }
    writeFile(file, bytes);
    ++o.runs;
    try {
      auto opened = stopline::engine::openPlayerStore(file);
      if (!opened.notice.empty()) continue;  // said what happened: restored or fresh
      for (auto& [key, value] : saved)
        if (opened.store->getInt(key, -1) != value) {
          o.fail(o.readAsData, "store " + std::to_string(i) + ": \"" + key + "\" reads " +
                                   std::to_string(opened.store->getInt(key, -1)) + ", saved " + std::to_string(value));
          break;
        }
    } catch (const std::exception& e) {
      o.fail(o.crashes, "store " + std::to_string(i) + ": the store could not be opened at all: " + e.what());
    }
  }
}

// Waits for a child; true when it was killed (by itself, at its kill point, or by signal).
bool killedChild(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

// Saves `frames` frames, each "k<n>" = n and "frame" = n, then dies with its saves in the WAL.
void saveFramesAndDie(const fs::path& file, int frames) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    stopline::engine::log::quiet(true);
    auto opened = stopline::engine::openPlayerStore(file);
    for (int n = 0; n < frames; ++n) {
      opened.store->setInt("k" + std::to_string(n), n);
      opened.store->setInt("frame", n);
      opened.store->commit();
    }
    ::raise(SIGKILL);
  }
  killedChild(pid);
}

// The frame a store's values are those of; -2 when they are no whole frame.
int wholeFrame(const stopline::engine::PreferenceStore& s) {
  const int frame = s.getInt("frame", -1);
  for (int i = 0; i <= frame; ++i)
    if (s.getInt("k" + std::to_string(i), -1) != i) return -2;
  if (s.hasKey("k" + std::to_string(frame + 1))) return -2;
  return frame;
}

// A game killed with its saves in the WAL, the WAL then damaged as a disk or a copy would.
void damageWals(Outcome& o, std::mt19937& rng, int sample, const fs::path& dir) {
  stopline::engine::log::quiet(true);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  constexpr int kFrames = 12;
  for (int i = 0; i < sample; ++i) {
    const fs::path folder = dir / ("wal" + std::to_string(i));
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.db";
    const fs::path wal = file.string() + "-wal";
    saveFramesAndDie(file, kFrames);
    std::string bytes = readFile(wal);
    if (bytes.size() < 64) {
      o.fail(o.crashes, "wal " + std::to_string(i) + ": the killed game left no WAL to damage");
      continue;
    }
    const char* how = "";
    switch (pick(6)) {
      case 0: how = "cut short"; bytes.resize(pick(bytes.size())); break;
      case 1: how = "a flipped bit"; bytes[pick(bytes.size())] ^= static_cast<char>(1 << pick(8)); break;
      case 2: how = "a zeroed header"; std::fill(bytes.begin(), bytes.begin() + 32, '\0'); break;
      case 3: {
        how = "junk over a stretch";
        const std::size_t at = pick(bytes.size()), n = std::min(bytes.size() - at, 1 + pick(200));
        for (std::size_t k = 0; k < n; ++k) bytes[at + k] = static_cast<char>(pick(256));
        break;
      }
      case 4: how = "junk after it"; bytes += std::string(1 + pick(5000), static_cast<char>(pick(256))); break;
      default: how = "deleted"; bytes.clear(); break;
    }
    if (bytes.empty())
      fs::remove(wal);
    else
      writeFile(wal, bytes);
    ++o.runs;
    const std::string what = "wal " + std::to_string(i) + " (" + how + ")";
    try {
      auto opened = stopline::engine::openPlayerStore(file);
      const int frame = wholeFrame(*opened.store);
      if (frame == -2)
        o.fail(o.readAsData, what + ": the values are no whole frame");
      else if (frame != kFrames - 1 && opened.notice.empty())
        o.fail(o.readAsData, what + ": opened at frame " + std::to_string(frame) + " of " + std::to_string(kFrames - 1) +
                                 " without a word");
    } catch (const std::exception& e) {
      o.fail(o.crashes, what + ": the store could not be opened at all: " + e.what());
    }
  }
}

// The player's progress as the kill points see it: before the win, after it, after the purchase.
struct Progress {
  int coins, unlocked, current, owned;
  bool operator==(const Progress&) const = default;
};
constexpr Progress kBefore{1000, 0, 0, 0}, kWon{1200, 1, 1, 0}, kBought{500, 1, 1, 1};
Progress progressOf(const stopline::engine::PreferenceStore& s) {
  return {s.getInt("CoinNo", -1), s.getInt("UnlockLevel2", -1), s.getInt("busparkingnextbutton", -1),
          s.getInt("isBusPurchased1", -1)};
}

// What the killed game plays: a start, a win (unlock, current level and coins in one frame), a
// purchase (coins and the owned flag in one frame), a close, then a start that finds the store
// damaged and restores its good copy. Returns the number of file operations it made.
long playActions(const fs::path& file) {
  using stopline::engine::openPlayerStore;
  killpoints::counting = true;
  {
    auto opened = openPlayerStore(file);
    auto& s = *opened.store;
    s.setInt("UnlockLevel2", 1);
    s.setInt("busparkingnextbutton", 1);
    s.setInt("CoinNo", s.getInt("CoinNo") + 200);
    s.commit();
    s.setInt("CoinNo", s.getInt("CoinNo") - 700);
    s.setInt("isBusPurchased1", 1);
    s.commit();
  }
  killpoints::counting = false;
  {
    // The store damaged while the game was away (not one of the game's own operations).
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f << "not a store any more";
  }
  killpoints::counting = true;
  { auto restored = openPlayerStore(file); }
  killpoints::counting = false;
  return killpoints::done;
}

// A kill just before each file operation of playActions, one run each: the next start must
// find the progress of one whole step, never half an action and never less than was saved
// before the step the kill cut short.
void killAtEveryOperation(Outcome& o, const fs::path& dir) {
  stopline::engine::log::quiet(true);
  // A kill is the process dying, not the machine: what the kernel holds survives it the same
  // on any file system, so a memory-backed one (when there is one) spares the runs their syncs.
  std::error_code ec;
  const bool inMemory = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
  const fs::path folder = inMemory ? fs::path("/dev/shm") / ("stopline-kills-" + std::to_string(::getpid())) : dir / "kills";
  const fs::path file = folder / "prefs.db";
  auto fresh = [&] {
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto s = stopline::engine::openPlayerStore(file).store;
    s->setInt("CoinNo", kBefore.coins);
    s->setInt("UnlockLevel2", kBefore.unlocked);
    s->setInt("busparkingnextbutton", kBefore.current);
    s->setInt("isBusPurchased1", kBefore.owned);
  };
  auto inChild = [&](long killAt) -> std::pair<bool, long> {
    int fds[2];
    if (::pipe(fds) != 0) return {false, 0};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      killpoints::killAt = killAt;
      killpoints::done = 0;
      long n = playActions(file);
      ssize_t w = ::write(fds[1], &n, sizeof n);
      ::_exit(w == sizeof n ? 0 : 1);
    }
    ::close(fds[1]);
    long n = 0;
    const bool reported = ::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);
    ::close(fds[0]);
    const bool killed = killedChild(pid);
    return {killed, reported ? n : -1};
  };

  fresh();
  const auto [dryKilled, operations] = inChild(0);
  if (dryKilled || operations <= 0) {
    o.fail(o.crashes, "kills: the actions did not run through without a kill");
    return;
  }
  {
    auto after = stopline::engine::openPlayerStore(file);
    if (progressOf(*after.store) != kBought) o.fail(o.readAsData, "kills: the actions run through end short of the purchase");
  }
  std::set<int> seen;
  for (long at = 1; at <= operations; ++at) {
    fresh();
    const auto [killed, ignored] = inChild(at);
    (void)ignored;
    ++o.runs;
    const std::string what = "kill before file operation " + std::to_string(at) + " of " + std::to_string(operations);
    if (!killed) {
      o.fail(o.crashes, what + ": the game was not killed there");
      continue;
    }
    try {
      auto opened = stopline::engine::openPlayerStore(file);
      const Progress p = progressOf(*opened.store);
      if (p == kBefore) seen.insert(0);
      else if (p == kWon) seen.insert(1);
      else if (p == kBought) seen.insert(2);
      else
        o.fail(o.readAsData, what + ": coins " + std::to_string(p.coins) + ", unlocked " + std::to_string(p.unlocked) +
                                 ", current " + std::to_string(p.current) + ", owned " + std::to_string(p.owned) +
                                 " is no whole step" + (opened.notice.empty() ? "" : " (" + opened.notice + ")"));
    } catch (const std::exception& e) {
      o.fail(o.crashes, what + ": the store could not be opened at all: " + e.what());
    }
  }
  // Every step was cut short somewhere: each of the three states was seen.
  if (seen.size() != 3) o.fail(o.readAsData, "kills: not every step was reached by a kill");
  if (inMemory) fs::remove_all(folder, ec);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path game;
  int sample = 30;
  unsigned seed = 20261230;
  std::optional<fs::path> keep;
  std::set<std::string> kinds{"scenes", "scenarios", "stores", "wals", "kills"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "stopline_mutate: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--game") game = value();
    else if (a == "--sample") sample = std::stoi(value());
    else if (a == "--seed") seed = static_cast<unsigned>(std::stoul(value()));
    else if (a == "--keep") keep = fs::path(value());
    else if (a == "--kinds") {
      std::set<std::string> chosen;
      std::stringstream list(value());
      for (std::string k; std::getline(list, k, ',');) {
        if (!kinds.count(k)) {
          std::cerr << "stopline_mutate: unknown kind '" << k << "' (scenes, scenarios, stores, wals, kills)\n";
          return 2;
        }
        chosen.insert(k);
      }
      kinds = chosen;
    } else {
      std::cerr << "usage: stopline_mutate --game PATH [--sample N] [--seed S] [--keep DIR] [--kinds LIST]\n";
      return 2;
    }
  }
  if (game.empty() || !fs::exists(game)) {
    std::cerr << "stopline_mutate: --game must name the game binary\n";
    return 2;
  }
  const fs::path root = fs::path(STOPLINE_ASSETS_DIR).parent_path();
  const fs::path dir = keep ? *keep : fs::temp_directory_path() / ("stopline-mutate-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::mt19937 rng(seed);

  std::vector<fs::path> scenes, scenarios;
  for (const auto& e : fs::directory_iterator(root / "assets" / "scenes"))
    if (e.path().extension() == ".yaml" && e.path().filename() != "scenes.yaml") scenes.push_back(e.path());
  scenes.push_back(root / "tests" / "fixtures" / "drive_loop.yaml");
  for (const auto& e : fs::directory_iterator(root / "tests" / "scenarios"))
    if (e.path().extension() == ".yaml") scenarios.push_back(e.path());
  std::sort(scenes.begin(), scenes.end());
  std::sort(scenarios.begin(), scenarios.end());
  const fs::path shortRun = dir / "short.yaml";
  writeFile(shortRun, "name: a short look at a scene\nsteps:\n  - wait: 3\n");
  const std::string gameExe = fs::absolute(game).string();

  Outcome sceneRuns, scenarioRuns, storeRuns, walRuns, killRuns;
  for (int i = 0; i < sample && kinds.count("scenes"); ++i) {
    const fs::path& source = scenes[static_cast<std::size_t>(i) % scenes.size()];
    const fs::path mutated = dir / ("scene" + std::to_string(i) + ".yaml");
    writeFile(mutated, mutateText(readFile(source), rng));
    Run r = runGame({gameExe, "--headless", "--scene", mutated.string(), "--scenario", shortRun.string()},
                    dir / "err.txt", 30);
    judge(sceneRuns, r, "scene " + source.filename().string(), mutated);
  }
  for (int i = 0; i < sample && kinds.count("scenarios"); ++i) {
    const fs::path& source = scenarios[static_cast<std::size_t>(i * 7) % scenarios.size()];
    const fs::path mutated = dir / ("scenario" + std::to_string(i) + ".yaml");
    writeFile(mutated, mutateText(readFile(source), rng));
    Run r = runGame({gameExe, "--headless", "--scenario", mutated.string()}, dir / "err.txt", 60);
    judge(scenarioRuns, r, "scenario " + source.filename().string(), mutated);
  }
  if (kinds.count("stores")) damageStores(storeRuns, rng, sample, dir);
  if (kinds.count("wals")) damageWals(walRuns, rng, sample, dir);
  if (kinds.count("kills")) killAtEveryOperation(killRuns, dir);

  int bad = 0;
  auto report = [&](const char* kind, const Outcome& o, const char* misread) {
    if (!kinds.count(kind)) return;
    std::printf("%-10s %4d runs: %d crashes, %d hangs, %d errors without FILE:LINE, %d %s\n", kind, o.runs, o.crashes,
                o.hangs, o.unplaced, o.readAsData, misread);
    for (const auto& f : o.failures) std::printf("  %s\n", f.c_str());
    bad += o.crashes + o.hangs + o.unplaced + o.readAsData;
  };
  report("scenes", sceneRuns, "damaged stores read as data");
  report("scenarios", scenarioRuns, "damaged stores read as data");
  report("stores", storeRuns, "damaged stores read as data");
  report("wals", walRuns, "damaged WALs read as data");
  report("kills", killRuns, "half-saved actions or lost progress");
  if (!keep && bad == 0) fs::remove_all(dir);
  return bad == 0 ? 0 : 1;
}
