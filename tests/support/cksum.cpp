#include "support/cksum.h"

#include <sys/stat.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "vlibc/cksum.h"

namespace vxm::test {
namespace {

const char* HostCksum() {
  for (const char* p : {"/usr/bin/cksum", "/bin/cksum"}) {
    struct stat st;
    if (::stat(p, &st) == 0) return p;
  }
  throw std::runtime_error("no cksum on this host");
}

}  // namespace

void StubCksum(const TestRoot& root, int exitCode) {
  TestRoot::Stub stub;
  stub.script = std::string(
                    "[ \"$#\" -ge 3 ] && [ \"$1\" = -o ] && [ \"$2\" = 3 ] || "
                    "{ echo 'cksum: unexpected arguments' >&2; exit 2; }\n"
                    "shift 2\n") +
                (exitCode ? "" : "exec ") + HostCksum() + " \"$@\"";
  stub.exitCode = exitCode;
  root.StubTool(VLIBC_CKSUM_TOOL, stub);
}

void WriteChecksumList(const TestRoot& root, const std::string& dir,
                       const std::vector<std::string>& names, bool trailer) {
  std::string list;
  uint32_t bytes = 0, positions = 0, samples = 0;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    struct stat st;
    if (::lstat(root.Host(path).c_str(), &st) != 0) throw std::runtime_error("cannot list " + path);
    std::string crc = "0", size = "0";
    if (S_ISLNK(st.st_mode)) {
      size = std::to_string(st.st_size);
    } else if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode)) {
      UpdaterRun r = RunCommand({HostCksum(), root.Host(path)});
      std::istringstream words(r.out);
      if (r.rc != 0 || !(words >> crc >> size)) throw std::runtime_error("cksum of " + path);
    }
    int64_t position = -1, sample = 0, sampled = 0;
    if (VLIBCCksumFileSample(path.c_str(), &position, &sample, &sampled) != 0)
      throw std::runtime_error("cannot sample " + path);
    position += sampled;
    list += crc + " " + size + " " + name + " " + std::to_string(position) + " " +
            std::to_string(sample) + "\n";
    bytes += static_cast<uint32_t>(sampled);
    positions += static_cast<uint32_t>(position);
    samples += static_cast<uint32_t>(sample);
  }
  if (trailer)
    list += "#Vorncksum " + std::to_string(bytes) + " " + std::to_string(positions) + " " +
            std::to_string(samples) + "\n";
  root.Write(dir + "/" VLIBC_CKSUM_LIST, list);
}

}  // namespace vxm::test
