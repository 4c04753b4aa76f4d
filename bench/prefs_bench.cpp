// The preference store on the frame loop's hot paths: reads and unchanged writes (several per
// frame) and a changed, durable write.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/engine/prefs.h"

namespace {

namespace fs = std::filesystem;
using stopline::engine::PreferenceStore;

// A store in a fresh folder, removed with the folder when done.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (fs::temp_directory_path() / "stopline-prefs-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    store_ = PreferenceStore::open(dir_ / "prefs.db");
    // About what a player's store holds after a while.
    for (const char* key : {"CoinNo", "lifeline", "levelType", "Enumtype", "panelonnxt",
                            "UnlockLevel1", "UnlockLevel2", "UnlockLevel3", "UnlockLevel4",
                            "busnextbutton", "nextbutton", "BusLocked", "TaxiLocked"}) {
      store_->setInt(key, 1);
    }
    for (int i = 0; i < 30; ++i) store_->setInt("isBusPurchased" + std::to_string(i), 1);
    store_->setFloat("musicvolume", 1.0f);
  }
  ~BenchStore() {
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;
  PreferenceStore& operator*() { return *store_; }

 private:
  fs::path dir_;
  std::unique_ptr<PreferenceStore> store_;
};

void BM_PrefsGetInt(benchmark::State& state) {
  BenchStore store;
  for (auto _ : state) {
    benchmark::DoNotOptimize((*store).getInt("CoinNo", 500));
  }
}
BENCHMARK(BM_PrefsGetInt);

void BM_PrefsSetIntUnchanged(benchmark::State& state) {
  BenchStore store;
  for (auto _ : state) {
    (*store).setInt("BusLocked", 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrefsSetIntUnchanged);

// Each iteration is one committed, crash-safe write to the file.
void BM_PrefsSetIntChanged(benchmark::State& state) {
  BenchStore store;
  int coins = 0;
  for (auto _ : state) {
    (*store).setInt("CoinNo", ++coins);
  }
}
BENCHMARK(BM_PrefsSetIntChanged);

}  // namespace
