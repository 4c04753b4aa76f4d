// The hostile tester's run, as a tool of our own: mutated scene files, mutated scenario files
// and damaged preference stores, each tried against the game. What counts as a failure:
//   - a crash (the game killed by a signal, or an exit status that is none of its own 0-3),
//   - a hang (no exit within the time limit),
//   - an error without FILE:LINE (an invalid file or a game that could not start must say where),
//   - a damaged store read as data (values that differ from what was saved, with no word said).
//
//   stopline_mutate --game build/stopline [--sample N] [--seed S] [--keep DIR]
//
// The same seed gives the same mutations. ./test runs a small fixed sample; a longer one is for
// by hand (--sample 2000). Prints one line per kind and a total; exit 1 when anything failed.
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

extern char** environ;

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

}  // namespace

int main(int argc, char** argv) {
  fs::path game;
  int sample = 30;
  unsigned seed = 20261230;
  std::optional<fs::path> keep;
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
    else {
      std::cerr << "usage: stopline_mutate --game PATH [--sample N] [--seed S] [--keep DIR]\n";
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

  Outcome sceneRuns, scenarioRuns, storeRuns;
  for (int i = 0; i < sample; ++i) {
    const fs::path& source = scenes[static_cast<std::size_t>(i) % scenes.size()];
    const fs::path mutated = dir / ("scene" + std::to_string(i) + ".yaml");
    writeFile(mutated, mutateText(readFile(source), rng));
    Run r = runGame({gameExe, "--headless", "--scene", mutated.string(), "--scenario", shortRun.string()},
                    dir / "err.txt", 30);
    judge(sceneRuns, r, "scene " + source.filename().string(), mutated);
  }
  for (int i = 0; i < sample; ++i) {
    const fs::path& source = scenarios[static_cast<std::size_t>(i * 7) % scenarios.size()];
    const fs::path mutated = dir / ("scenario" + std::to_string(i) + ".yaml");
    writeFile(mutated, mutateText(readFile(source), rng));
    Run r = runGame({gameExe, "--headless", "--scenario", mutated.string()}, dir / "err.txt", 60);
    judge(scenarioRuns, r, "scenario " + source.filename().string(), mutated);
  }
  damageStores(storeRuns, rng, sample, dir);

  int bad = 0;
  auto report = [&](const char* kind, const Outcome& o) {
    std::printf("%-10s %4d runs: %d crashes, %d hangs, %d errors without FILE:LINE, %d damaged stores read as data\n", kind,
                o.runs, o.crashes, o.hangs, o.unplaced, o.readAsData);
    for (const auto& f : o.failures) std::printf("  %s\n", f.c_str());
    bad += o.crashes + o.hangs + o.unplaced + o.readAsData;
  };
  report("scenes", sceneRuns);
  report("scenarios", scenarioRuns);
  report("stores", storeRuns);
  if (!keep && bad == 0) fs::remove_all(dir);
  return bad == 0 ? 0 : 1;
}
