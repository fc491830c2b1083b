#include <sys/stat.h>
#include <syslog.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_stream.h"
#include "core/file_kv.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "vlibc/cksum.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

namespace {

constexpr char kSrc[] = "lib/cksum/cksum_check_dir";
constexpr size_t kLineMax = 511;
constexpr size_t kNumberMax = 15;
constexpr size_t kNameMax = 255;

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) break;
    size_t j = line.find_first_of(" \t", i);
    if (j == std::string_view::npos) j = line.size();
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

int64_t Number(std::string_view word) {
  return std::strtoll(std::string(word).c_str(), nullptr, 10);
}

// Sums of the trailer, kept in 32 bits as the lists carry them.
struct Sums {
  uint32_t bytes = 0, positions = 0, samples = 0;
};

// "#", blanks, "Vorncksum", then the three sums.
bool TrailerMatches(std::string_view line, const Sums& sums) {
  std::vector<std::string_view> w = Words(line.substr(1));
  if (w.size() < 4 || w[0] != "Vorncksum") return false;
  return static_cast<uint32_t>(Number(w[1])) == sums.bytes &&
         static_cast<uint32_t>(Number(w[2])) == sums.positions &&
         static_cast<uint32_t>(Number(w[3])) == sums.samples;
}

// The first two words of cksum's answer for a file: read straight from the
// tool's output.
int ToolWords(const std::string& path, std::vector<std::string>& out) {
  vlibc::ChildStream fp(
      VLIBCPopen(VLIBC_CKSUM_TOOL, "r", "-o", "3", vxm::ChildArg(path).c_str(), nullptr));
  if (!fp) return VLIBC_ERR_SYSCALL;
  int rc = 0;
  {
    vlibc::kv::LineReader lines(fp.get());
    int got = lines.Next();
    if (got < 0) rc = VLIBC_ERR_WRITE;
    if (got > 0)
      for (std::string_view w : Words(lines.body())) out.emplace_back(w);
    // Drain the rest so that the tool never blocks on a full pipe.
    while (got > 0) got = lines.Next();
    if (got < 0 && rc == 0) rc = VLIBC_ERR_WRITE;
  }
  if (fp.Close() != 0 && rc == 0) rc = VLIBC_ERR_SYSCALL;
  return rc;
}

// Checks one file line; 0 when it holds.
int CheckFileLine(const std::string& dir, std::string_view line, Sums& sums) {
  std::vector<std::string_view> f = Words(line);
  if (f.size() < 5 || f[0].size() > kNumberMax || f[1].size() > kNumberMax ||
      f[2].size() > kNameMax || f[3].size() > kNumberMax || f[4].size() > kNumberMax)
    return VLIBC_CKSUM_MISMATCH;
  const std::string path = dir + "/" + std::string(f[2]);
  const std::string dirReal = vxm::sys::realpath(dir.c_str());
  const std::string fileReal = dirReal.empty() ? "" : vxm::sys::realpath(path.c_str());
  if (dirReal.empty() || fileReal.empty()) {
    vxm::log::Syslog(LOG_ERR, "%s:%d Failed to get realpath" VLIBC_ERR_FMT, kSrc, __LINE__,
                     VLIBC_ERR_ARGS);
    return VLIBC_CKSUM_MISMATCH;
  }
  // Inside means below the folder: a sibling that shares the prefix is not.
  const std::string inside = dirReal.back() == '/' ? dirReal : dirReal + "/";
  if (fileReal.compare(0, inside.size(), inside) != 0) {
    vxm::log::Syslog(LOG_ERR, "%s:%d Realpath is not compatible with input path", kSrc, __LINE__);
    return VLIBC_CKSUM_MISMATCH;
  }
  struct stat st;
  if (vxm::sys::lstat(path.c_str(), &st) != 0) return VLIBC_ERR_STAT;
  std::vector<std::string> ref;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
    ref = {"0", "0"};
  } else if (S_ISLNK(st.st_mode)) {
    ref = {"0", std::to_string(st.st_size)};
  } else if (int rc = ToolWords(path, ref); rc != 0) {
    return rc;
  }
  int64_t position = Number(f[3]);
  sums.positions += static_cast<uint32_t>(position);
  int64_t sample = 0, size = 0;
  if (int rc = VLIBCCksumFileSample(path.c_str(), &position, &sample, &size); rc != 0) return rc;
  if (Number(f[4]) != sample || Number(f[1]) != size) return VLIBC_CKSUM_MISMATCH;
  sums.samples += static_cast<uint32_t>(sample);
  if (ref.size() < 2 || ref[0] != f[0] || ref[1] != f[1]) return VLIBC_CKSUM_MISMATCH;
  sums.bytes += static_cast<uint32_t>(size);
  return 0;
}

}  // namespace

int VORNCksumCheckDir(const char* dir, int trailerRequired) {
  if (!dir || !*dir) return VLIBC_CKSUM_NO_DIR;
  const std::string folder(dir);
  vxm::UniqueFile list(vxm::sys::fopen((folder + "/" VLIBC_CKSUM_LIST).c_str(), "r"));
  if (!list) return VLIBC_ERR_OPEN;
  vlibc::kv::LineReader lines(list.get());
  Sums sums;
  int verified = 0;
  while (true) {
    int got = lines.Next();
    if (got < 0) return VLIBC_ERR_READ;
    if (got == 0) return trailerRequired || verified == 0 ? VLIBC_CKSUM_MISMATCH : 0;
    std::string_view line = lines.body();
    if (lines.size() > kLineMax || line.empty()) return VLIBC_CKSUM_MISMATCH;
    // The trailer ends the list; nothing after it is read.
    if (line[0] == '#')
      return verified > 0 && TrailerMatches(line, sums) ? 0 : VLIBC_CKSUM_MISMATCH;
    if (int rc = CheckFileLine(folder, line, sums); rc != 0) return rc;
    ++verified;
  }
}

int VLIBCCksumCheckDir(const char* dir) {
  if (!dir || !*dir) return VLIBC_CKSUM_NO_DIR;
  return VORNCksumCheckDir(dir, 0);
}
