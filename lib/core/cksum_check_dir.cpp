#include <sys/stat.h>
#include <syslog.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_stream.h"
#include "core/cksum_internal.h"
#include "core/command.h"
#include "core/file_kv.h"
#include "core/file_regular.h"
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

// The first N blank-separated words of a line and how many there are (up
// to N): a line is split once per listed file, without allocating.
template <size_t N>
struct Words {
  std::array<std::string_view, N> w;
  size_t count = 0;

  explicit Words(std::string_view line) {
    for (size_t i = 0; count < N;) {
      i = line.find_first_not_of(" \t", i);
      if (i == std::string_view::npos) break;
      size_t j = line.find_first_of(" \t", i);
      if (j == std::string_view::npos) j = line.size();
      w[count++] = line.substr(i, j - i);
      i = j;
    }
  }
  std::string_view operator[](size_t i) const { return w[i]; }
};

int64_t Number(std::string_view word) {
  char buf[32];
  if (word.size() >= sizeof buf) return std::strtoll(std::string(word).c_str(), nullptr, 10);
  word.copy(buf, word.size());
  buf[word.size()] = '\0';
  return std::strtoll(buf, nullptr, 10);
}

// Sums of the trailer, kept in 32 bits as the lists carry them.
struct Sums {
  uint32_t bytes = 0, positions = 0, samples = 0;
};

// "#", blanks, "Vorncksum", then the three sums.
bool TrailerMatches(std::string_view line, const Sums& sums) {
  Words<4> w(line.substr(1));
  if (w.count < 4 || w[0] != "Vorncksum") return false;
  return static_cast<uint32_t>(Number(w[1])) == sums.bytes &&
         static_cast<uint32_t>(Number(w[2])) == sums.positions &&
         static_cast<uint32_t>(Number(w[3])) == sums.samples;
}

// One listed file on its way through the check. Everything up to the tool's
// answer is settled when the line is read, so that one cksum can answer a
// run of lines.
struct Entry {
  int early = 0;  // the code of the checks before the tool, 0 when they held
  std::string fields[5];
  std::string path;      // folder and name, unless the check runs inside the folder
  struct stat st {};     // the entry as the line was read
  bool viaTool = false;  // a file whose words come from cksum
  bool answered = false;
  std::string refCrc, refBytes;  // the tool's two words (or the fixed ones)
  bool hasRef = false;
  bool sampled = false;
  int sampleRc = 0;
  int64_t sample = 0, size = 0;

  void SetRef(std::string crc, std::string bytes) {
    refCrc = std::move(crc);
    refBytes = std::move(bytes);
    hasRef = true;
  }
  // The name for this process's own calls.
  const std::string& local() const { return path.empty() ? fields[2] : path; }
  // And for the tool, which runs in the same folder: "./" keeps a name that
  // begins with '-' a name.
  std::string toolArg() const { return path.empty() ? "./" + fields[2] : vxm::ChildArg(path); }
};

// The file's sample at the list's position, from the entry already looked at.
void TakeSample(Entry& e) {
  if (e.sampled) return;
  int64_t position = Number(e.fields[3]);
  e.sampleRc = vlibc::cksum::SampleOf(e.local().c_str(), e.st, &position, &e.sample, &e.size);
  e.sampled = true;
}

// The first two words of cksum's answer for one file, read straight from
// the tool's output.
int ToolWords(Entry& e) {
  const std::string arg = e.toolArg();
  vlibc::ChildStream fp(VLIBCPopen(VLIBC_CKSUM_TOOL, "r", "-o", "3", arg.c_str(), nullptr));
  if (!fp) return VLIBC_ERR_SYSCALL;
  int rc = 0;
  {
    vlibc::kv::LineReader lines(fp.get());
    int got = lines.Next();
    if (got < 0) rc = VLIBC_ERR_WRITE;
    if (got > 0) {
      Words<2> w(lines.body());
      if (w.count == 2) e.SetRef(std::string(w[0]), std::string(w[1]));
    }
    // Drain the rest so that the tool never blocks on a full pipe.
    while (got > 0) got = lines.Next();
    if (got < 0 && rc == 0) rc = VLIBC_ERR_WRITE;
  }
  if (fp.Close() != 0 && rc == 0) rc = VLIBC_ERR_SYSCALL;
  return rc;
}

// One cksum for the files of a run of lines; each answer line must name its
// file, in order. When the tool fails or its lines do not line up, nothing is
// taken from it and each file is asked alone, so that every line gets its
// own words and its own failure code. The files are sampled while the tool
// reads them.
void AskTogether(std::vector<Entry>& run) {
  std::vector<std::string> argv = {VLIBC_CKSUM_TOOL, "-o", "3"};
  std::vector<Entry*> asked;
  for (Entry& e : run)
    if (e.early == 0 && e.viaTool) {
      argv.push_back(e.toolArg());
      asked.push_back(&e);
    }
  if (asked.size() < 2) return;
  vlibc::CommandReader tool(argv);
  if (!tool.started()) return;
  for (Entry& e : run)
    if (e.early == 0) TakeSample(e);
  std::vector<std::pair<std::string, std::string>> answers;
  std::string line;
  bool aligned = true;
  while (tool.ReadLine(&line)) {
    const size_t i = answers.size();
    Words<3> w(line);
    // "CRC SIZE NAME": the name is what the tool was given.
    const size_t name =
        w.count < 3 ? std::string::npos : static_cast<size_t>(w[2].data() - line.data());
    if (i >= asked.size() || name == std::string::npos ||
        line.compare(name, std::string::npos, argv[3 + i]) != 0)
      aligned = false;
    if (aligned) answers.emplace_back(w[0], w[1]);
  }
  if (!tool.Finish().ok() || !aligned || answers.size() != asked.size()) return;
  for (size_t i = 0; i < asked.size(); ++i) {
    asked[i]->SetRef(std::move(answers[i].first), std::move(answers[i].second));
    asked[i]->answered = true;
  }
}

class Checker {
 public:
  // base: how this process names the files, the folder's path or "" when
  // the check runs inside the folder.
  Checker(std::string dir, std::string base) : dir_(std::move(dir)), base_(std::move(base)) {}

  // The checks of a file line that come before the tool.
  Entry Read(std::string_view line) {
    Entry e;
    Words<5> f(line);
    if (f.count < 5 || f[0].size() > kNumberMax || f[1].size() > kNumberMax ||
        f[2].size() > kNameMax || f[3].size() > kNumberMax || f[4].size() > kNumberMax)
      return e.early = VLIBC_CKSUM_MISMATCH, e;
    for (size_t i = 0; i < 5; ++i) e.fields[i] = f[i];
    if (!base_.empty()) e.path = dir_ + "/" + e.fields[2];
    // The folder's real path is the same for every line.
    if (!dirResolved_) {
      dirReal_ = vxm::sys::realpath(dir_.c_str());
      inside_ = dirReal_.empty() || dirReal_.back() == '/' ? dirReal_ : dirReal_ + "/";
      dirResolved_ = true;
    }
    // A plain name of an entry that is no link lies where the folder's real
    // path says: no need to resolve the folder again for it.
    struct stat& st = e.st;
    bool plainInside = false;
    std::string fileReal;
    if (!dirReal_.empty()) {
      const std::string& name = e.fields[2];
      plainInside = name != "." && name != ".." && name.find('/') == std::string::npos &&
                    vxm::sys::lstat(e.local().c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
      if (!plainInside) fileReal = vxm::sys::realpath(e.local().c_str());
    }
    if (dirReal_.empty() || (!plainInside && fileReal.empty())) {
      VXM_LOG_AT(kSrc, "Failed to get realpath" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
      return e.early = VLIBC_CKSUM_MISMATCH, e;
    }
    // Inside means below the folder: a sibling that shares the prefix is not.
    if (!plainInside && fileReal.compare(0, inside_.size(), inside_) != 0) {
      VXM_LOG_AT(kSrc, "Realpath is not compatible with input path");
      return e.early = VLIBC_CKSUM_MISMATCH, e;
    }
    if (!plainInside && vxm::sys::lstat(e.local().c_str(), &st) != 0)
      return e.early = VLIBC_ERR_STAT, e;
    // The fixed words of entries that the tool does not read.
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
      e.SetRef("0", "0");
    else if (S_ISLNK(st.st_mode))
      e.SetRef("0", std::to_string(st.st_size));
    else
      e.viaTool = true;
    return e;
  }

  // The rest of the check of one line, in list order.
  int Finish(Entry& e) {
    if (e.early != 0) return e.early;
    if (e.viaTool && !e.answered)
      if (int rc = ToolWords(e); rc != 0) return rc;
    sums_.positions += static_cast<uint32_t>(Number(e.fields[3]));
    TakeSample(e);
    if (e.sampleRc != 0) return e.sampleRc;
    if (Number(e.fields[4]) != e.sample || Number(e.fields[1]) != e.size)
      return VLIBC_CKSUM_MISMATCH;
    sums_.samples += static_cast<uint32_t>(e.sample);
    if (!e.hasRef || e.refCrc != e.fields[0] || e.refBytes != e.fields[1])
      return VLIBC_CKSUM_MISMATCH;
    sums_.bytes += static_cast<uint32_t>(e.size);
    return 0;
  }

  const Sums& sums() const { return sums_; }

 private:
  std::string dir_, base_;
  bool dirResolved_ = false;
  std::string dirReal_, inside_;
  Sums sums_;
};

// Lines gathered for one cksum: bounded so that the argument list stays far
// below the system's limit.
constexpr size_t kRunFiles = 2048;
constexpr size_t kRunBytes = 256 * 1024;

}  // namespace

int VORNCksumCheckDir(const char* dir, int trailerRequired) {
  if (!dir || !*dir) return VLIBC_CKSUM_NO_DIR;
  const std::string folder(dir);
  // A FIFO in the list's place is no list, and is not waited on.
  vxm::UniqueFile list(vlibc::file::OpenRegularStream((folder + "/" VLIBC_CKSUM_LIST).c_str()));
  if (!list) return VLIBC_ERR_OPEN;
  vlibc::kv::LineReader lines(list.get());
  // Inside the folder the files are named by their short names: each call
  // then walks one name instead of the whole path.
  // A relative folder is not entered: its own name would then lead elsewhere.
  vxm::io::ScopedChdir inside(folder[0] == '/' ? dir : ".");
  Checker check(folder, inside.entered() && folder[0] == '/' ? "" : folder);
  int verified = 0;
  std::vector<Entry> run;
  while (true) {
    // File lines up to the next line that is not one, checked together.
    run.clear();
    size_t bytes = 0;
    int got;
    std::string_view line;
    bool fileLine = false;
    while ((got = lines.Next()) > 0) {
      line = lines.body();
      fileLine = lines.size() <= kLineMax && !line.empty() && line[0] != '#';
      if (!fileLine) break;
      run.push_back(check.Read(line));
      bytes += run.back().local().size() + 3;
      // A line that already failed ends the list.
      if (run.back().early != 0 || run.size() == kRunFiles || bytes >= kRunBytes) break;
    }
    AskTogether(run);
    for (Entry& e : run) {
      if (int rc = check.Finish(e); rc != 0) return rc;
      ++verified;
    }
    if (got > 0 && fileLine) continue;
    if (got < 0) return VLIBC_ERR_READ;
    if (got == 0) return trailerRequired || verified == 0 ? VLIBC_CKSUM_MISMATCH : 0;
    if (lines.size() > kLineMax || line.empty()) return VLIBC_CKSUM_MISMATCH;
    // The trailer ends the list; nothing after it is read.
    return verified > 0 && TrailerMatches(line, check.sums()) ? 0 : VLIBC_CKSUM_MISMATCH;
  }
}

int VLIBCCksumCheckDir(const char* dir) {
  if (!dir || !*dir) return VLIBC_CKSUM_NO_DIR;
  return VORNCksumCheckDir(dir, 0);
}
