// Mount table, statfs and mount/umount emulation.
#include <fcntl.h>
#include <mntent.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/emu.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"

namespace vxm::emu {
namespace {

struct MountLine {
  std::string device, dir, type, opts;
};

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() + 1 && IsOctal(s[i + 1]) && IsOctal(s[i + 2]) &&
        IsOctal(s[i + 3])) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<MountLine> ReadMounts() {
  std::vector<MountLine> out;
  std::ifstream in(HostPath("/proc/mounts"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    MountLine m;
    if (ls >> m.device >> m.dir >> m.type >> m.opts) {
      m.device = Unescape(m.device);
      m.dir = Unescape(m.dir);
      out.push_back(m);
    }
  }
  return out;
}

// The mount table is shared by every process on the root; edits are
// serialised with a lock file beside it.
class MountTableLock {
 public:
  MountTableLock() {
    std::string dir = HostPath(kEmuDir);
    ::mkdir(dir.c_str(), 0755);
    fd_.reset(
        ::open((dir + "/mounts.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd_) ::flock(fd_.get(), LOCK_EX);
  }
  MountTableLock(const MountTableLock&) = delete;
  MountTableLock& operator=(const MountTableLock&) = delete;

 private:
  UniqueFd fd_;
};

int WriteMounts(const std::vector<MountLine>& lines) {
  // Not HostPath("/proc"): a bare /proc is the live process table.
  std::string table = HostPath("/proc/mounts");
  std::string dir = table.substr(0, table.rfind('/'));
  ::mkdir(dir.c_str(), 0755);
  std::string text;
  for (const auto& m : lines)
    text += EscapeMountField(m.device) + ' ' + EscapeMountField(m.dir) + ' ' + m.type + ' ' +
            m.opts + " 0 0\n";
  // 0644, what the table got under the updater's umask. No sync: the table
  // has to outlive a killed process, which the rename alone gives.
  io::ReplaceFile::Step failed;
  if (io::ReplaceWhole(table.c_str(), text.data(), text.size(),
                       io::ReplaceOptions().Mode(0644).Unsynced(), &failed, io::PathKind::kHost))
    return 0;
  // A table that could not be written reads as an I/O error; a failed
  // rename keeps its own errno.
  if (failed != io::ReplaceFile::Step::kRename) errno = EIO;
  return -1;
}

// The content of an emulated block device while it is not mounted.
std::string ContentDir(const std::string& device) {
  return HostPath(std::string(kEmuDir) + "/fs" + NormalizePath(device));
}
// What a mount covers while the device's content sits at the mount point.
std::string CoveredDir(const std::string& mountPoint) {
  return HostPath(std::string(kEmuDir) + "/covered" + NormalizePath(mountPoint));
}

int MkdirParents(const std::string& hostDir) {
  for (size_t i = 1; i <= hostDir.size(); ++i) {
    if (i == hostDir.size() || hostDir[i] == '/') {
      std::string p = hostDir.substr(0, i);
      if (::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    }
  }
  return 0;
}

// The device file may say which file system it holds ("fstype=vfat").
std::string DeviceFsType(const std::string& hostDevice) {
  std::ifstream in(hostDevice);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("fstype=", 0) == 0) return line.substr(7);
  return {};
}

bool RegularFile(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string EscapeMountField(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

uint32_t FsMagic(std::string_view t) {
  struct Row {
    const char* name;
    uint32_t magic;
  };
  static constexpr Row kRows[] = {
      {"ext2", 0xEF53},      {"ext3", 0xEF53},        {"ext4", 0xEF53},
      {"btrfs", 0x9123683E}, {"tmpfs", 0x01021994},   {"devtmpfs", 0x01021994},
      {"ramfs", 0x858458F6}, {"vfat", 0x4D44},        {"msdos", 0x4D44},
      {"xfs", 0x58465342},   {"proc", 0x9FA0},        {"sysfs", 0x62656572},
      {"nfs", 0x6969},       {"cifs", 0xFF534D42},    {"squashfs", 0x73717368},
      {"iso9660", 0x9660},   {"ntfs", 0x5346544E},    {"fuseblk", 0x65735546},
      {"fuse", 0x65735546},  {"hfsplus", 0x482B},     {"exfat", 0x2011BAB0},
      {"ecryptfs", 0xF15F},  {"overlay", 0x794C7630}, {"rootfs", 0x01021994},
      {"udf", 0x15013346},   {"jffs2", 0x72B6},       {"ubifs", 0x24051905},
  };
  for (const auto& r : kRows)
    if (t == r.name) return r.magic;
  return 0;
}

int AddMountLine(const std::string& device, const std::string& mountPoint, const std::string& type,
                 const std::string& options) {
  MountTableLock lock;
  auto lines = ReadMounts();
  lines.push_back({device, NormalizePath(mountPoint), type, options});
  return WriteMounts(lines);
}

int RemoveMountLine(const std::string& mountPoint) {
  MountTableLock lock;
  auto lines = ReadMounts();
  std::string mp = NormalizePath(mountPoint);
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].dir == mp) {
      lines.erase(lines.begin() + static_cast<long>(i));
      return WriteMounts(lines);
    }
  }
  return errno = EINVAL, -1;
}

int Statfs(const char* path, struct statfs* st) {
  std::string p = path[0] == '/' ? NormalizePath(path) : NormalizePath(sys::getcwd() + "/" + path);
  std::string host = HostPath(p);
  struct stat sb;
  if (::stat(host.c_str(), &sb) != 0) return -1;
  std::string resolved = sys::realpath(p.c_str());
  if (!resolved.empty()) p = resolved;

  std::ifstream in(HostPath(std::string(kEmuDir) + "/statfs"));
  std::string line, best;
  struct statfs answer {};
  bool found = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string mp, type;
    long long bsize, blocks, bfree, bavail;
    if (!(ls >> mp >> type >> bsize >> blocks >> bfree >> bavail)) continue;
    mp = NormalizePath(mp);
    bool under = p == mp || mp == "/" ||
                 (p.size() > mp.size() && p.compare(0, mp.size(), mp) == 0 && p[mp.size()] == '/');
    if (!under || (found && mp.size() < best.size())) continue;
    found = true;
    best = mp;
    answer = {};
    answer.f_type = static_cast<decltype(answer.f_type)>(FsMagic(type));
    answer.f_bsize = bsize;
    answer.f_frsize = bsize;
    answer.f_blocks = static_cast<fsblkcnt_t>(blocks);
    answer.f_bfree = static_cast<fsblkcnt_t>(bfree);
    answer.f_bavail = static_cast<fsblkcnt_t>(bavail);
    answer.f_namelen = 255;
  }
  if (!found) return ::statfs(host.c_str(), st);
  *st = answer;
  return 0;
}

namespace {

bool Present(const std::string& host) {
  struct stat sb;
  return ::lstat(host.c_str(), &sb) == 0;
}

// The device's files back in their folder, leaving the mount point's place
// to what it covered. Where they are back already (a call killed half
// way), an empty mount point made since gives way.
bool FilesBackFromMountPoint(const std::string& hostMp, const std::string& content) {
  if (Present(content)) return !Present(hostMp) || ::rmdir(hostMp.c_str()) == 0;
  return ::rename(hostMp.c_str(), content.c_str()) == 0;
}

// The kernel mounts and unmounts at once; here each is two renames and a
// line, and a process killed between them leaves what no kernel shows. A
// mount point moved aside with no line in the table was being mounted:
// the device's files go back and the mount point comes back.
void UndoHalfMount(const std::string& mp, const std::string& dev,
                   const std::vector<MountLine>& lines) {
  const std::string covered = CoveredDir(mp), hostMp = HostPath(mp);
  if (!Present(covered)) return;
  for (const auto& m : lines)
    if (m.dir == mp) return;
  if (FilesBackFromMountPoint(hostMp, ContentDir(dev))) ::rename(covered.c_str(), hostMp.c_str());
}

}  // namespace

int Mount(const char* source, const char* target, const char* fstype, unsigned long flags,
          const char* data) {
  std::string mp = NormalizePath(target);
  std::string hostMp = HostPath(mp);
  std::string dev = source ? source : "none";
  UndoHalfMount(mp, dev, ReadMounts());
  struct stat sb;
  if (::stat(hostMp.c_str(), &sb) != 0) return -1;
  if (!S_ISDIR(sb.st_mode)) return errno = ENOTDIR, -1;
  std::string opts = (flags & MS_RDONLY) ? "ro" : "rw";
  if (data && *data) opts += std::string(",") + data;
  auto lines = ReadMounts();

  if (flags & MS_REMOUNT) {
    for (const auto& m : lines)
      if (m.dir == mp) {
        std::string type = m.type, device = m.device;
        RemoveMountLine(mp);
        return AddMountLine(device, mp, type, opts);
      }
    return errno = EINVAL, -1;
  }
  for (const auto& m : lines)
    if (m.dir == mp || (m.device == dev && dev.rfind("/dev/", 0) == 0)) return errno = EBUSY, -1;

  std::string hostDev = HostPath(dev);
  if (dev[0] == '/' && RegularFile(hostDev)) {
    std::string want = DeviceFsType(hostDev);
    if (fstype && *fstype && !want.empty() && want != fstype) return errno = EINVAL, -1;
    std::string content = ContentDir(dev), covered = CoveredDir(mp);
    if (MkdirParents(content) != 0) return -1;
    std::string coveredParent = covered.substr(0, covered.rfind('/'));
    if (MkdirParents(coveredParent) != 0) return -1;
    if (::rename(hostMp.c_str(), covered.c_str()) != 0) return -1;
    if (::rename(content.c_str(), hostMp.c_str()) != 0) {
      int e = errno;
      ::rename(covered.c_str(), hostMp.c_str());
      return errno = e, -1;
    }
    return AddMountLine(dev, mp, fstype && *fstype ? fstype : (want.empty() ? "ext4" : want), opts);
  }
  if (dev[0] == '/' && !(flags & MS_BIND)) {
    if (::stat(hostDev.c_str(), &sb) != 0) return errno = ENOENT, -1;
    if (!S_ISBLK(sb.st_mode)) return errno = ENOTBLK, -1;
  }
  // A virtual file system or a bind: only the table changes.
  return AddMountLine(dev, mp, fstype && *fstype ? fstype : "none", opts);
}

int Umount(const char* target, int /*flags*/) {
  std::string mp = NormalizePath(target);
  auto lines = ReadMounts();
  const MountLine* hit = nullptr;
  for (const auto& m : lines)
    if (m.dir == mp) hit = &m;
  if (!hit) return errno = EINVAL, -1;
  std::string dev = hit->device;
  std::string content = ContentDir(dev), covered = CoveredDir(mp), hostMp = HostPath(mp);
  struct stat sb;
  if (dev[0] == '/' && ::stat(covered.c_str(), &sb) == 0) {
    if (!FilesBackFromMountPoint(hostMp, content)) return -1;
    if (::rename(covered.c_str(), hostMp.c_str()) != 0) return -1;
  }
  return RemoveMountLine(mp);
}

}  // namespace vxm::emu
