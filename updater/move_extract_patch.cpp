#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/child_stream.h"
#include "core/command.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/checksum_lines.h"
#include "updater/patch_files_check.h"
#include "updater/progress.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "vlibc/cksum.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = kSrcUtil;
constexpr int64_t kMarginKB = 10240;

bool Exists(const std::string& path) {
  struct stat st;
  return vxm::sys::lstat(path.c_str(), &st) == 0;
}

int Move(const std::string& from, const std::string& to) {
  // mv would follow a link planted at the staged name (into the folder it
  // names): the link goes first.
  struct stat st;
  if (vxm::sys::lstat(to.c_str(), &st) == 0 && vxm::io::IsLink(st)) vxm::sys::unlink(to.c_str());
  return UPDTExecute({"/bin/mv", "-f", vxm::ChildArg(from), vxm::ChildArg(to)});
}

// The decompressed archive fits when the four extract sizes and the margin
// are below the volume's free space. The sizes come from the patch, so a
// sum that does not fit 64 bits counts as bad and the archive is moved.
bool DecompressionFits(const UPDTPatchVersion& p, const std::string& vol) {
  int64_t total = 0;
  bool overflow = false;
  for (int64_t s :
       {p.extractsize, p.packageextractsize, p.indexdbextractsize, p.vornhdpackimgextractsize})
    overflow |= __builtin_add_overflow(total, s, &total);
  int64_t need = 0;
  if (overflow || total <= 0 || __builtin_add_overflow(total, kMarginKB, &need)) {
    UPDT_LOG(kSrc, "Bad parameters %lld",
             overflow ? static_cast<long long>(INT64_MAX) : static_cast<long long>(total));
    return false;
  }
  struct statfs st;
  if (vxm::sys::statfs(vol.c_str(), &st) != 0) {
    UPDT_LOG(kSrc, "Failed to statfs %s [%m]", vol.c_str());
    return false;
  }
  const unsigned __int128 bytes =
      static_cast<unsigned __int128>(st.f_bsize) * static_cast<uint64_t>(st.f_bavail);
  const uint64_t freeKB =
      bytes / 1024 > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(bytes / 1024);
  if (static_cast<uint64_t>(need) <= freeKB) return true;
  UPDT_LOG(kSrc, "Require %llu KB > free space %llu KB", static_cast<unsigned long long>(need),
           static_cast<unsigned long long>(freeKB));
  return false;
}

// Child side of the decompression: xz writes the archive itself, as its
// standard output, so that its output is not copied once more on the way.
int DecompressChild(const std::string& src, const std::string& out) {
  const std::string cmd = "/usr/bin/xz -cd " + src + " > " + out;
  bool ok = false;
  int ret = -1;  // as UPDTExecute reports it: xz's exit code, or -1
  vxm::UniqueFd fd(vxm::io::CreateAnew(out.c_str(), 0644));
  if (fd) {
    if (::dup2(fd.get(), STDOUT_FILENO) == STDOUT_FILENO) {
      ret = vlibc::RunCommand({"/usr/bin/xz", "-cd", vxm::ChildArg(src)}, 0).exitCode();
      ok = ret == 0 && ::close(STDOUT_FILENO) == 0;
    }
    if (fd.Close() != 0) ok = false;
  }
  if (!ok) {
    // A failed write ends xz with 1 when it writes the file itself.
    UPDTLogExecuteFailure(cmd, ret == 0 ? 1 : ret);
    UPDT_LOG(kSrc, "UPDTExecute(%s) fail.", cmd.c_str());
    return 1;
  }
  return 0;
}

// Writes progress while the decompression runs.
void DecompressionProgress(const std::string& out, int64_t extractsize) {
  struct stat st;
  int64_t kb = 0;
  if (vxm::sys::stat(out.c_str(), &st) == 0)
    kb = st.st_size / 1024;
  else if (errno != ENOENT)
    UPDT_LOG(kSrc, "failed to stat %s, err=%m", out.c_str());
  int percent = 0;
  if (extractsize > 0)
    percent = static_cast<int>(static_cast<double>(kb * 100 / extractsize) * 0.7);
  UPDTProgressWrite('C', percent);
}

// True when the child ended with status 0; a child whose status is lost
// says nothing of success.
bool Decompress(const std::string& src, const std::string& out, int64_t extractsize) {
  UPDT_LOG(kSrc, "Decompress hda1.tgz to VornUpgrade.tar");
  vlibc::CommandResult r =
      vlibc::RunInChild([&] { return DecompressChild(src, out); }, VLIBC_FORK_NULL_STDIO,
                        [&] { DecompressionProgress(out, extractsize); });
  if (!r.started) {
    UPDT_LOG(kSrc, "VLIBCProcFork fail" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return false;
  }
  return r.ok();
}

// Reads whole lines of a child's output and keeps the last one.
bool LastLine(FILE* fp, std::string* last) {
  std::string line;
  bool any = false;
  char buf[512];
  while (VLIBCProcFgets(buf, sizeof buf, fp)) {
    line += buf;
    if (line.back() != '\n') continue;
    line.pop_back();
    *last = line;
    line.clear();
    any = true;
  }
  if (!line.empty()) {
    *last = line;
    any = true;
  }
  return any;
}

bool WriteListFile(const std::string& path, const std::string& text) {
  vxm::UniqueFd fd(vxm::io::CreateAnew(path.c_str(), 0644));
  vxm::UniqueFile fp(fd ? ::fdopen(fd.get(), "w") : nullptr);
  if (fp) fd.release();
  if (!fp) {
    UPDT_LOG(kSrc, "Failed to open file %s", path.c_str());
    return false;
  }
  bool ok = true;
  if (std::fwrite(text.data(), 1, text.size(), fp.get()) != text.size()) {
    UPDT_LOG(kSrc, "writing unequal bytes to file");
    ok = false;
  } else if (std::fflush(fp.get()) != 0) {
    UPDT_LOG(kSrc, "Failed to flush file: %m");
    ok = false;
  } else if (::fsync(::fileno(fp.get())) != 0) {
    UPDT_LOG(kSrc, "Failed to sync file: %m");
    ok = false;
  }
  if (std::fclose(fp.release()) != 0 && ok) {
    UPDT_LOG(kSrc, "Failed to close file: %m");
    ok = false;
  }
  return ok;
}

// The archive's line in its folder's checksum.vorn, computed inside that
// folder so that the list names the archive by its own name.
bool ChecksumInFolder(const std::string& dir, const std::string& name, const std::string& archive) {
  if (VLIBCFileIsFile(name.c_str()) != 1) {
    UPDT_LOG(kSrc, "%s not exists!", archive.c_str());
    return false;
  }
  vlibc::ChildStream cksum(VLIBCPopen(VLIBC_CKSUM_TOOL, "r", "-o", "3", name.c_str(),
                                      static_cast<const char*>(nullptr)));
  if (!cksum) {
    UPDT_LOG(kSrc, "cksum popen failed!");
    return false;
  }
  std::string sum;
  bool got = LastLine(cksum.get(), &sum);
  int status = cksum.Close();
  // Without the tool's own line the list would hold a line for nothing.
  if (!got || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    UPDT_LOG(kSrc, "cksum popen failed!");
    return false;
  }
  int64_t position = -1, sample = 0, size = 0;
  if (VLIBCCksumFileSample(name.c_str(), &position, &sample, &size) != 0) {
    UPDT_LOG(kSrc, "Failed to calculate checksum of %s", archive.c_str());
    return false;
  }
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %" PRId64 " %" PRId64 "\n", position + size, sample);
  return WriteListFile(dir + "/" VLIBC_CKSUM_LIST, sum + numbers);
}

bool WriteChecksum(const std::string& archive) {
  // Held open, so that the way back does not depend on the name.
  vxm::io::ScopedChdir folder;
  if (!folder.held()) {
    UPDT_LOG(kSrc, "Failed to getcwd [%m]");
    return false;
  }
  const size_t slash = archive.rfind('/');
  const std::string dir = slash == 0 ? "/" : archive.substr(0, slash);
  const std::string name = archive.substr(slash + 1);
  bool ok = false;
  if (!folder.Enter(dir.c_str())) {
    UPDT_LOG(kSrc, "Failed to chdir [%m]");
  } else {
    ok = ChecksumInFolder(dir, name, archive);
    if (!folder.Return()) {
      UPDT_LOG(kSrc, "Failed to chdir back to %s [%m]", vxm::sys::getcwd().c_str());
      ok = false;
    }
  }
  if (ok) UPDT_LOG(kSrc, "checksum of %s is written", archive.c_str());
  return ok;
}

bool ChecksumLine(const std::string& archive, const std::string& vol) {
  if (WriteChecksum(archive)) return true;
  UPDT_LOG(kSrc, "Failed to write checksum file");
  UPDT_LOG(kSrc, "Failed to write checksum of %s under %s", archive.c_str(), vol.c_str());
  return false;
}

// Stages hda1.tgz as VornUpgrade.tar.gz or VornUpgrade.tar with its line
// in the volume's checksum list.
bool StageSystemArchive(const UPDTPatchVersion& patch, int extract, const std::string& dir,
                        const std::string& vol) {
  const std::string src = dir + "/hda1.tgz";
  std::string archive;
  if (extract == 1 || DecompressionFits(patch, vol)) {
    archive = vol + "/VornUpgrade.tar";
    if (!Decompress(src, archive, patch.extractsize)) return false;
  } else {
    UPDT_LOG(kSrc, "Move hda1.tgz to %s", "VornUpgrade.tar.gz");
    archive = vol + "/VornUpgrade.tar.gz";
    // After a failure the clean-up moves the archive back.
    if (Move(src, archive) != 0) {
      UPDT_LOG(kSrc, "UPDTExecute(%s) fail.",
               UPDTCommandText({"/bin/mv", "-f", src, archive}).c_str());
      return false;
    }
  }
  return ChecksumLine(archive, vol);
}

void StageSideArchives(const std::string& dir, const std::string& vol) {
  struct Side {
    const char* source;
    const char* staged;
  };
  static constexpr Side kSides[] = {
      {"packages", "VornUpgradePackages"},
      {"indexdb.txz", "VornUpgradeIndexdb.txz"},
      {"vornhdpack_img.txz", "VornUpgradeVornhdpackImg.txz"},
  };
  for (const auto& s : kSides) {
    const std::string from = dir + "/" + s.source;
    if (!Exists(from)) continue;
    if (Move(from, vol + "/" + s.staged) != 0)
      UPDT_LOG(kSrc, "mv %s to %s/%s fail.", s.source, vol.c_str(), s.staged);
  }
  const std::string tool = dir + "/sas_fw_upgrade_tool";
  if (!Exists(tool)) return;
  const std::string dst = vol + "/sas_fw_upgrade_tool";
  // Replaced, not merged into an older copy.
  if (Exists(dst)) {
    const std::string arg = vxm::ChildArg(dst);
    if (VLIBCExeclDetached("/bin/rm", "-rf", arg.c_str(), static_cast<const char*>(nullptr)) != 0)
      UPDT_LOG(kSrc, "remove %s fail [%m]", dst.c_str());
  }
  if (Move(tool, dst) != 0)
    UPDT_LOG(kSrc, "%s fail.", UPDTCommandText({"/bin/mv", "-f", tool, dst}).c_str());
}

// A run ended while staging leaves the patch without hda1.tgz and the
// volume with an archive that the list may not name yet. hda1.tgz is gone
// only once mv has finished (a rename is atomic; across file systems the
// source goes after the copy), so a moved archive is whole: once the
// decompressor's test passes, its line is written. A decompressed one
// cannot be told from a part of it: only a freshly unpacked patch can
// stage it again.
bool FinishStaging(const std::string& dir, const std::string& vol) {
  const std::string list = vol + "/" VLIBC_CKSUM_LIST;
  for (const char* name : {"VornUpgrade.tar", "VornUpgrade.tar.gz"}) {
    const std::string archive = vol + "/" + name;
    std::string lines;
    if (!Exists(archive) || UPDTChecksumLinesFor(list.c_str(), name, &lines) == 0) continue;
    if (std::string(name) == "VornUpgrade.tar.gz" && VLIBCFileIsFile(archive.c_str()) == 1) {
      UPDT_LOG(kSrc, "%s/hda1.tgz is gone and %s has no checksum: testing it", dir.c_str(),
               archive.c_str());
      if (UPDTExecute({"/usr/bin/xz", "-t", vxm::ChildArg(archive)}) == 0)
        return ChecksumLine(archive, vol);
      UPDT_LOG(kSrc, "%s fails its integrity test", archive.c_str());
      return false;
    }
    UPDT_LOG(kSrc,
             "%s/hda1.tgz is gone and %s/%s has no checksum: the patch must be unpacked again",
             dir.c_str(), vol.c_str(), name);
    UPDTSetExtraMsg(kSrc, "The patch must be unpacked again.");
    return false;
  }
  return true;
}

}  // namespace

int UPDTMoveExtractPatch(const UPDTPatchVersion* patch, int extract) {
  if (!patch) return -1;
  const std::string dir = gszPatchDir, vol = gszVolumePath;
  // Also where the boot-device phase, which checks them first, was skipped.
  if (!UPDTStagingEntriesFit()) return -1;
  const bool archive = Exists(dir + "/hda1.tgz");
  if (archive ? !StageSystemArchive(*patch, extract, dir, vol) : !FinishStaging(dir, vol)) {
    UPDTCleanUpgradeFiles();
    return -1;
  }
  UPDTProgressWrite('C', 70);
  StageSideArchives(dir, vol);
  return 0;
}
