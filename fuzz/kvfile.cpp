// Key=value and section files: every reader of the core library over one
// fuzzed file, and the writers that rewrite it around a key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_root.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"
#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

namespace {

constexpr const char* kFile = "/etc/fuzz.conf";

// A buffer of exactly the size the caller claims, so a write past it is seen.
std::vector<char> Buffer(int size) { return std::vector<char>(size > 0 ? size : 1); }

// Feeds the line helpers directly, without a file, one line at a time.
void Lines(const std::string& text, const std::string& key, const std::string& section, int size) {
  std::vector<char> buf = Buffer(size);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The newline stays with its line, and a last line may lack one: "a=1\nb" gives "a=1\n" and
    // "b".
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    // Counts NUL bytes inside the line too, whereas the key match gets no length and sees a C
    // string.
    const int length = static_cast<int>(line.size());
    VLIBCFileLineKeyMatch(line.c_str(), key.c_str());
    VLIBCFileIsSectionLine(line.c_str(), length);
    VLIBCFileSectionNameGet(line.c_str(), length, buf.data(), size);
    VLIBCFileMatchSection(line.c_str(), length, section.c_str());
    at = end;
  }
}

void Readers(const std::string& key, const std::string& section, int size) {
  std::vector<char> buf = Buffer(size);
  VLIBCFileGetKeyValue(kFile, key.c_str(), buf.data(), size, 0);
  VLIBCFileGetKeyValue(kFile, key.c_str(), buf.data(), size, VLIBC_FILE_KV_LAST);
  // Also asks with no buffer at all.
  VLIBCFileGetKeyValue(kFile, key.c_str(), nullptr, 0, 0);
  VLIBCFileCheckKeyValue(kFile, key.c_str(), section.c_str(), 1);
  // Called only with a real buffer size, unlike the reads above, which also get 0 and -1.
  if (size > 0) VLIBCFileGetSectionValue(kFile, section.c_str(), key.c_str(), buf.data(), size);

  // A fresh hash for each separator set, first for all keys and then for the wanted ones, so no
  // result mixes with an earlier one.
  for (const char* sep : {"=", ": \t"}) {
    vlibc::SzHash all;
    VLIBCFileGetKeys(kFile, nullptr, all.addr(), sep);
    vlibc::SzList wanted;
    // Key and section are both asked for as keys; they may be empty or equal.
    VLIBCSzListPush(wanted.addr(), key.c_str());
    VLIBCSzListPush(wanted.addr(), section.c_str());
    vlibc::SzHash some;
    VLIBCFileGetKeys(kFile, wanted.get(), some.addr(), sep);
  }
  vlibc::SzHash pairs;
  VLIBCFileGetPair(kFile, pairs.addr());
  vlibc::SzHash inSection;
  VLIBCFileGetSection(kFile, section.c_str(), inSection.addr());
  vlibc::SzList sections;
  VLIBCFileEnumSection(kFile, sections.addr());
  vlibc::SzList lines;
  VLIBCFileReadLines(kFile, lines.addr());
  VLIBCFileReadUInt(kFile);
}

// The writers read the old file to keep what they do not change.
void Writers(const std::string& key, const std::string& section) {
  VLIBCFileSetKeyValue(kFile, key.c_str(), section.c_str(), nullptr);
  vlibc::SzHash set, remove;
  // The roles are swapped: section is the key to set and key the one to remove. If the two are
  // equal, the same name is in both tables.
  VLIBCSzHashSetValue(set.addr(), section.c_str(), key.c_str());
  VLIBCSzHashSetValue(remove.addr(), key.c_str(), "");
  VLIBCFileSetKeys(kFile, set.addr(), remove.addr(), "%s: %s\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  FuzzedDataProvider in(data, size);
  const std::string key = in.ConsumeRandomLengthString(64);
  const std::string section = in.ConsumeRandomLengthString(64);
  // Covers a negative size, zero, and buffers both shorter and longer than typical values.
  const int bufSize = in.ConsumeIntegralInRange<int>(-1, 600);
  const bool write = in.ConsumeBool();
  const std::string text = in.ConsumeRemainingBytesAsString();
  root.Write(kFile, text);
  Lines(text, key, section, bufSize);
  Readers(key, section, bufSize);
  // Comes last because it rewrites the file, and the readers must see the fuzzed text unchanged.
  if (write) Writers(key, section);
  return 0;
}
