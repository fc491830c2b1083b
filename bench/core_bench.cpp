// The core library's settings file, string list and string hash, each
// beside the obvious standard-library way of doing the same work. Pairs
// share a name up to the last '/': "<Work>/vxm" and "<Work>/std".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "vlibc/file.h"
#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

namespace {

// Writing and probing both take their index below this count, so a probed key is present in a
// freshly reset file.
constexpr int kLines = 2000;
constexpr int kItems = 100000;

// Distinct i below the prime 1000003 give distinct keys in scrambled order: Key(1) is key_7919,
// and Key(127) is 1005713 % 1000003, so key_5710.
std::string Key(int i) { return "key_" + std::to_string(i * 7919 % 1000003); }

// A 2,000-line settings file in a private folder, removed at exit.
class SettingsFile {
 public:
  SettingsFile() {
    // mkdtemp fills in the X's in place, so the template must be a writable array; dir_ keeps its
    // own copy.
    char tmpl[] = "/tmp/vxm-bench-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/settings.conf";
    Reset();
  }
  ~SettingsFile() {
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  // Const because it changes the file and not the object, so callers can reset through the const
  // reference from Settings().
  void Reset() const {
    std::ofstream out(path_, std::ios::trunc);
    for (int i = 0; i < kLines; ++i) out << Key(i) << "=\"value " << i << "\"\n";
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

// Made on first use and shared by the four KeyValue benchmarks, so what a set benchmark writes
// stays until the next Reset.
const SettingsFile& Settings() {
  static SettingsFile f;
  return f;
}

// Keys spread over the file, so that a get reads half of it on average.
std::string ProbeKey(int n) { return Key(n * 331 % kLines); }

void KeyValueGet_vxm(benchmark::State& state) {
  const std::string& path = Settings().path();
  char value[256];
  int n = 0;
  for (auto _ : state) {
    const std::string key = ProbeKey(n++);
    benchmark::DoNotOptimize(
        VLIBCFileGetKeyValue(path.c_str(), key.c_str(), value, sizeof value, 0));
  }
}

void KeyValueGet_std(benchmark::State& state) {
  const std::string& path = Settings().path();
  int n = 0;
  for (auto _ : state) {
    // With the "=" the prefix test cannot take key_79190 for key_7919.
    const std::string key = ProbeKey(n++) + "=";
    std::ifstream in(path);
    std::string line, value;
    while (std::getline(in, line))
      if (line.compare(0, key.size(), key) == 0) {
        value = line.substr(key.size());
        break;
      }
    benchmark::DoNotOptimize(value);
  }
}

void KeyValueSet_vxm(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; each
  // call starts from the same file.
  Settings().Reset();
  const std::string& path = Settings().path();
  int n = 0;
  for (auto _ : state) {
    // The two declarators are evaluated in order, so ProbeKey sees n before the increment: the
    // first pass sets key_0 to "new 0".
    const std::string key = ProbeKey(n), value = "new " + std::to_string(n++);
    benchmark::DoNotOptimize(
        VLIBCFileSetKeyValue(path.c_str(), key.c_str(), value.c_str(), "%s=\"%s\"\n"));
  }
}

// Read the lines, replace the key's line, write a temporary file and rename
// it over the old one: what a careful writer does without the library.
void KeyValueSet_std(benchmark::State& state) {
  Settings().Reset();
  const std::string& path = Settings().path();
  // In the same folder, hence the same file system, which rename needs to replace the old file in
  // one step.
  const std::string tmp = path + ".new";
  int n = 0;
  for (auto _ : state) {
    const std::string key = ProbeKey(n) + "=", value = "new " + std::to_string(n++);
    {
      // The inner scope closes both streams before the rename, so that buffered output has reached
      // the temporary file.
      std::ifstream in(path);
      std::ofstream out(tmp, std::ios::trunc);
      std::string line;
      bool done = false;
      while (std::getline(in, line)) {
        // Replaces the first matching line only; later ones are copied as they are.
        if (!done && line.compare(0, key.size(), key) == 0) {
          out << key << '"' << value << "\"\n";
          done = true;
        } else {
          out << line << '\n';
        }
      }
      // A key that was not found is appended, so a set also works as an insert.
      if (!done) out << key << '"' << value << "\"\n";
    }
    std::rename(tmp.c_str(), path.c_str());
  }
}

std::vector<std::string> Items() {
  std::vector<std::string> items;
  items.reserve(kItems);
  // The fixed seed gives the same items in each run. Numbers can repeat, so the hashes may end
  // with fewer than kItems entries.
  std::mt19937 rng(42);
  for (int i = 0; i < kItems; ++i) items.push_back("item-" + std::to_string(rng() % 10000000));
  return items;
}

const std::vector<std::string>& TheItems() {
  static const std::vector<std::string> items = Items();
  return items;
}

void ListPush_vxm(benchmark::State& state) {
  for (auto _ : state) {
    VLIBSzList* list = VLIBCSzListAlloc(1024);
    // Push gets the address of the pointer and can change it, so use list afterwards and not a
    // copy taken before the loop.
    for (const std::string& s : TheItems()) VLIBCSzListPush(&list, s.c_str());
    benchmark::DoNotOptimize(list);
    VLIBCSzListFree(list);
  }
}

void ListPush_std(benchmark::State& state) {
  for (auto _ : state) {
    // No reserve, so growth is part of the measured work, as is freeing the vector at the end of
    // the pass.
    std::vector<std::string> list;
    for (const std::string& s : TheItems()) list.push_back(s);
    benchmark::DoNotOptimize(list.data());
  }
}

// 100 finds of items spread over the list (linear search, as both do).
void ListFind_vxm(benchmark::State& state) {
  // Filled before the timing loop, so that only the finds are measured.
  VLIBSzList* list = VLIBCSzListAlloc(1024);
  for (const std::string& s : TheItems()) VLIBCSzListPush(&list, s.c_str());
  for (auto _ : state)
    for (int i = 0; i < 100; ++i)
      benchmark::DoNotOptimize(VLIBCSzListFind(list, TheItems()[i * 997 % kItems].c_str()));
  VLIBCSzListFree(list);
}

void ListFind_std(benchmark::State& state) {
  const std::vector<std::string>& list = TheItems();
  // Positions run from 0 to 99 * 997 = 98703, so a find walks about half the list on average, less
  // where an equal item stands earlier.
  for (auto _ : state)
    for (int i = 0; i < 100; ++i)
      benchmark::DoNotOptimize(std::find(list.begin(), list.end(), list[i * 997 % kItems]));
}

// The sort works in place, so each pass needs a fresh unsorted copy of base, made and freed with
// the clock stopped.
void ListSort_vxm(benchmark::State& state) {
  VLIBSzList* base = VLIBCSzListAlloc(1024);
  for (const std::string& s : TheItems()) VLIBCSzListPush(&base, s.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    // The list is copied as one flat block of base->size bytes. The copy comes from malloc and
    // therefore goes back through std::free, not VLIBCSzListFree.
    VLIBSzList* list = static_cast<VLIBSzList*>(std::malloc(static_cast<size_t>(base->size)));
    std::copy_n(reinterpret_cast<const char*>(base), base->size, reinterpret_cast<char*>(list));
    state.ResumeTiming();
    VLIBCSzListSort(list, VLIBC_SZLIST_SORT_STRCMP);
    benchmark::DoNotOptimize(list);
    state.PauseTiming();
    std::free(list);
    state.ResumeTiming();
  }
  VLIBCSzListFree(base);
}

void ListSort_std(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> list = TheItems();
    state.ResumeTiming();
    // operator< compares the strings bytewise as unsigned characters, which for these items is the
    // order strcmp gives.
    std::sort(list.begin(), list.end());
    benchmark::DoNotOptimize(list.data());
  }
}

void HashSet_vxm(benchmark::State& state) {
  for (auto _ : state) {
    VLIBSzHash* hash = VLIBCSzHashAlloc(1024);
    // A repeated item sets a key that is already there, so inserts and overwrites are both timed.
    for (const std::string& s : TheItems()) VLIBCSzHashSetValue(&hash, s.c_str(), "value");
    benchmark::DoNotOptimize(hash);
    VLIBCSzHashFree(hash);
  }
}

void HashSet_std(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> hash;
    for (const std::string& s : TheItems()) hash[s] = "value";
    benchmark::DoNotOptimize(hash.size());
  }
}

void HashGet_vxm(benchmark::State& state) {
  VLIBSzHash* hash = VLIBCSzHashAlloc(1024);
  for (const std::string& s : TheItems()) VLIBCSzHashSetValue(&hash, s.c_str(), "value");
  // One iteration looks up all 100000 items, and each was stored above, so misses are not
  // measured.
  for (auto _ : state)
    for (const std::string& s : TheItems())
      benchmark::DoNotOptimize(VLIBCSzHashGet(hash, s.c_str()));
  VLIBCSzHashFree(hash);
}

void HashGet_std(benchmark::State& state) {
  std::unordered_map<std::string, std::string> hash;
  for (const std::string& s : TheItems()) hash[s] = "value";
  for (auto _ : state)
    for (const std::string& s : TheItems()) benchmark::DoNotOptimize(hash.find(s));
}

}  // namespace

// Benchmarks that handle the whole item list per iteration report in milliseconds; the others keep
// the default nanoseconds.
BENCHMARK(KeyValueGet_vxm)->Name("KeyValueGet/vxm");
BENCHMARK(KeyValueGet_std)->Name("KeyValueGet/std");
BENCHMARK(KeyValueSet_vxm)->Name("KeyValueSet/vxm");
BENCHMARK(KeyValueSet_std)->Name("KeyValueSet/std");
BENCHMARK(ListPush_vxm)->Name("ListPush/vxm")->Unit(benchmark::kMillisecond);
BENCHMARK(ListPush_std)->Name("ListPush/std")->Unit(benchmark::kMillisecond);
BENCHMARK(ListFind_vxm)->Name("ListFind100/vxm");
BENCHMARK(ListFind_std)->Name("ListFind100/std");
BENCHMARK(ListSort_vxm)->Name("ListSort/vxm")->Unit(benchmark::kMillisecond);
BENCHMARK(ListSort_std)->Name("ListSort/std")->Unit(benchmark::kMillisecond);
BENCHMARK(HashSet_vxm)->Name("HashSet/vxm")->Unit(benchmark::kMillisecond);
BENCHMARK(HashSet_std)->Name("HashSet/std")->Unit(benchmark::kMillisecond);
BENCHMARK(HashGet_vxm)->Name("HashGet/vxm")->Unit(benchmark::kMillisecond);
BENCHMARK(HashGet_std)->Name("HashGet/std")->Unit(benchmark::kMillisecond);

// Defines main, which also reads the library's flags: --benchmark_filter=ListSort runs just that
// pair.
BENCHMARK_MAIN();
