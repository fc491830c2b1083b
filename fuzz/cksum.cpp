// The checksum-list checker over a patch folder of fixed files with a
// fuzzed checksum.vorn, and the updater's picking of a file's lines. The list's CRC words come from
// /usr/bin/cksum: the root holds a small stand-in that answers "-o 3 FILE" with the host's tool.
#include "vlibc/cksum.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_root.h"
#include "updater/checksum_lines.h"

namespace {

constexpr const char* kDir = "/volume1/upd@te";

void Machine(vxm::fuzz::Root& root) {
  static bool tools = false;
  if (!tools) {
    const char* host = ::access("/usr/bin/cksum", X_OK) == 0 ? "/usr/bin/cksum" : "/bin/cksum";
    root.Write(VLIBC_CKSUM_TOOL, std::string("#!/bin/sh\nexec ") + host + " \"$3\"\n", 0755);
    root.Keep("usr");
    tools = true;
  }
  const std::string dir = kDir;
  root.Write(dir + "/hda1.tgz", "system archive\n");
  root.Write(dir + "/packages/base.spk", std::string(300, 'p'));
  root.Write(dir + "/empty", "");
  std::filesystem::create_symlink("hda1.tgz", root.Host(dir + "/link"));
  ::mkfifo(root.Host(dir + "/fifo").c_str(), 0644);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  Machine(root);
  root.Write(std::string(kDir) + "/" VLIBC_CKSUM_LIST, vxm::fuzz::Bytes(data, size));
  if (VORNCksumCheckDir(kDir, 0) == 0) VORNCksumCheckDir(kDir, 1);
  const std::string list = std::string(kDir) + "/" VLIBC_CKSUM_LIST;
  std::string lines;
  UPDTChecksumLinesFor(list.c_str(), "hda1.tgz", &lines);
  UPDTChecksumLinesFor(list.c_str(), "packages", &lines, true);
  return 0;
}
