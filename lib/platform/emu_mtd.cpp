// NOR flash behind /dev/mtdN when the device is a regular file under a test
// root: the file holds the partition's bytes, /.emu/mtdN describes the
// partition and keeps its state (docs/emulation.md).
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/emu.h"
#include "platform/emu_state.h"
#include "platform/flash.h"
#include "platform/io.h"
#include "platform/root.h"

namespace vxm::emu {
namespace {

constexpr size_t kChunk = 1024 * 1024;

bool IsMtdName(const std::string& dev) {
  constexpr std::string_view kPrefix = "/dev/mtd";
  if (dev.size() <= kPrefix.size() || dev.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  return std::all_of(dev.begin() + static_cast<long>(kPrefix.size()), dev.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string DescriptionPath(const std::string& dev) {
  return std::string(kEmuDir) + "/" + dev.substr(dev.rfind('/') + 1);
}

// getpid() without a system call on every block: the value is taken again
// in a forked child.
pid_t Self() {
  static pid_t pid = [] {
    ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
    return ::getpid();
  }();
  return pid;
}

// The description's host path names a regular file.
bool StatDescription(const std::string& host, struct stat* st) {
  return ::stat(host.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// The partition's description as this process holds it. It is read again
// only when the file is no longer the one read or saved last (another
// process or a test replaced it), and saved only when a value changed:
// whole, into a temporary file renamed over the old one, so that a process
// killed while saving leaves the old description or the new one. The write
// count alone goes out with the next save, at once while a knob depends on
// it, and when the process ends.
class Description {
 public:
  bool valid() const { return loaded_ && valid_; }
  uint64_t size() const { return size_; }
  uint64_t eraseSize() const { return eraseSize_; }
  uint64_t blocks() const { return size_ / eraseSize_; }

  // Reads the description at a host path; false when it cannot be read.
  bool Load(const std::string& host) {
    host_ = host;
    loaded_ = false;
    dirty_ = false;
    unsavedWrites_ = 0;
    owner_ = Self();
    kv_ = KeyValues();
    UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || ::fstat(fd.get(), &st_) != 0) return false;
    std::string text;
    if (!ReadAll(fd.get(), &text)) return false;
    kv_ = KeyValues(text);
    size_ = Num("size", 0);
    eraseSize_ = Num("erasesize", 0);
    valid_ = Get("type") == "nor" && size_ > 0 && size_ <= UINT32_MAX && eraseSize_ > 0 &&
             size_ % eraseSize_ == 0;
    loaded_ = true;
    return true;
  }

  // The file, as it stands now, is still the one read or saved last.
  bool Current(const std::string& host, const struct stat& now) const {
    return loaded_ && host == host_ && now.st_dev == st_.st_dev && now.st_ino == st_.st_ino &&
           now.st_size == st_.st_size && now.st_mtim.tv_sec == st_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == st_.st_mtim.tv_nsec;
  }

  bool Has(const std::string& key) const { return kv_.Has(key); }
  std::string Get(const std::string& key) const { return kv_.Get(key); }
  uint64_t Num(const std::string& key, uint64_t dflt) const { return kv_.Num(key, dflt); }
  void Set(const std::string& key, const std::string& value) {
    if (kv_.Set(key, value)) dirty_ = true;
  }
  void SetSize(uint64_t size) {
    size_ = size;
    Set("size", Hex(size));
  }

  bool Locked(uint64_t block) const {
    std::string bits = Get("locked");
    return block < bits.size() && bits[block] == '1';
  }
  // Any block of [start, start + len) locked.
  bool AnyLocked(uint64_t start, uint64_t len) const {
    for (uint64_t b = start / eraseSize_; b * eraseSize_ < start + len; ++b)
      if (Locked(b)) return true;
    return false;
  }
  void SetLocked(uint64_t start, uint64_t len, bool locked) {
    std::string bits = Get("locked");
    bits.resize(blocks(), '0');
    for (uint64_t b = start / eraseSize_; b * eraseSize_ < start + len && b < bits.size(); ++b)
      bits[b] = locked ? '1' : '0';
    Set("locked", bits);
  }
  void ResizeLocks() {
    std::string bits = Get("locked");
    if (bits.empty()) return;
    bits.resize(blocks(), '0');
    Set("locked", bits);
  }

  // The count alone does not make the description dirty.
  void CountWrite() {
    kv_.Set("writes", std::to_string(Num("writes", 0) + 1));
    ++unsavedWrites_;
  }
  uint64_t unsavedWrites() const { return unsavedWrites_; }
  pid_t owner() const { return owner_; }
  // The next Save() writes even when no value but the count changed.
  void Touch() { dirty_ = dirty_ || unsavedWrites_ > 0; }

  // Writes the description when a value changed since it was read.
  int Save() {
    if (!dirty_) return 0;
    const std::string text = kv_.Text();
    // A save that fails leaves the old description in place. No sync: a
    // test root's state has to outlive a killed process, which the rename
    // alone gives, and the description is saved often.
    if (!io::ReplaceWhole(host_.c_str(), text.data(), text.size(),
                          io::ReplaceOptions().Mode(0644).Unsynced(), nullptr, io::PathKind::kHost,
                          &st_)) {
      loaded_ = false;  // read again next time: the file is what it was
      return errno = EIO, -1;
    }
    dirty_ = false;
    unsavedWrites_ = 0;
    return 0;
  }

 private:
  std::string host_;
  struct stat st_ {};
  bool loaded_ = false, valid_ = false, dirty_ = false;
  uint64_t unsavedWrites_ = 0;
  pid_t owner_ = 0;
  uint64_t size_ = 0, eraseSize_ = 0;
  KeyValues kv_;
};

// The flash devices this process has used, newest first: the description,
// and a descriptor for reading the cells of the device file (the writer may
// hold it write-only).
struct Device {
  std::string host;  // the description's host path
  Description desc;
  UniqueFd cells;
  dev_t cellsDev = 0;
  ino_t cellsIno = 0;
  std::vector<unsigned char> program;  // the block being programmed, kept for the next
};
constexpr size_t kDevicesKept = 16;
std::mutex gDevicesMutex;
std::deque<Device> gDevices;

// Reads the description again when it was replaced, keeping this process's
// writes that it does not hold yet. now: the file as it stands, when the
// caller has just looked.
void Refresh(Description& d, const std::string& host, const struct stat* now = nullptr) {
  // A forked child starts from the file, not from its parent's count.
  if (d.owner() != Self()) d.Load(host);
  struct stat st;
  if (!now && ::stat(host.c_str(), &st) == 0) now = &st;
  if (now && d.Current(host, *now)) return;
  const uint64_t unsaved = d.unsavedWrites();
  if (!d.Load(host) || unsaved == 0) return;
  d.Set("writes", std::to_string(d.Num("writes", 0) + unsaved));
  d.Save();
}

// Saves the writes not yet in the file; a forked child leaves its parent's.
void Flush(Device& dev) {
  if (dev.desc.owner() != Self() || dev.desc.unsavedWrites() == 0) return;
  Refresh(dev.desc, dev.host);
  dev.desc.Touch();
  dev.desc.Save();
}

// The device whose description is at a host path; call with gDevicesMutex
// held.
Device& DeviceFor(const std::string& host, const struct stat* now = nullptr) {
  auto it = std::find_if(gDevices.begin(), gDevices.end(),
                         [&](const Device& d) { return d.host == host; });
  if (it == gDevices.end()) {
    if (gDevices.size() >= kDevicesKept) {
      Flush(gDevices.back());
      gDevices.pop_back();
    }
    gDevices.emplace_front();
    it = gDevices.begin();
    it->host = host;
  }
  Refresh(it->desc, host, now);
  return *it;
}

// The process ends: the write counts go out.
struct FlushAtExit {
  ~FlushAtExit() {
    std::lock_guard<std::mutex> lock(gDevicesMutex);
    for (Device& d : gDevices) Flush(d);
  }
} gFlushAtExit;

// Reads the cells that a write programs, through a descriptor kept for the
// device file that fd is open on (st).
ssize_t ReadCells(Device& dev, const struct stat& st, const std::string& name, void* buf, size_t n,
                  off_t at) {
  if (!dev.cells || dev.cellsDev != st.st_dev || dev.cellsIno != st.st_ino) {
    dev.cells.reset(::open(HostPath(name).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat cst;
    if (!dev.cells || ::fstat(dev.cells.get(), &cst) != 0) return dev.cells.reset(), -1;
    // The name leads to another file than the one being written: the cells
    // are read from the named one, as always, but it is not kept.
    if (cst.st_dev != st.st_dev || cst.st_ino != st.st_ino) {
      ssize_t got = ::pread(dev.cells.get(), buf, n, at);
      dev.cells.reset();
      return got;
    }
    dev.cellsDev = st.st_dev;
    dev.cellsIno = st.st_ino;
  }
  return ::pread(dev.cells.get(), buf, n, at);
}

// A flash program is on the chip when the request returns; the file that
// stands for the chip is sent to the disk in the background as it is
// programmed, so that a later sync of the file system does not wait for it.
// (An erase is left to the program that follows it.)
void StartWriteback(int fd, uint64_t from, uint64_t to) {
  const uint64_t first = from / kChunk, last = to / kChunk;
  if (first != last)
    ::sync_file_range(fd, static_cast<off_t>(first * kChunk),
                      static_cast<off_t>((last - first) * kChunk), SYNC_FILE_RANGE_WRITE);
}

int FillErased(int fd, uint64_t start, uint64_t len) {
  std::vector<unsigned char> ff(std::min<uint64_t>(len, kChunk), 0xFF);
  for (uint64_t done = 0; done < len;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(len - done, ff.size()));
    if (::pwrite(fd, ff.data(), n, static_cast<off_t>(start + done)) != static_cast<ssize_t>(n))
      return errno = EIO, -1;
    done += n;
  }
  return 0;
}

int GetInfo(const Description& d, mtd_info_user* info) {
  *info = {};
  info->type = MTD_NORFLASH;
  info->flags = MTD_CAP_NORFLASH;
  info->size = static_cast<uint32_t>(d.size());
  info->erasesize = static_cast<uint32_t>(d.eraseSize());
  info->writesize = 1;
  return 0;
}

int Erase(int fd, Description& d, const erase_info_user* e) {
  uint64_t start = e->start, len = e->length;
  if (start % d.eraseSize() || len % d.eraseSize() || start + len > d.size())
    return errno = EINVAL, -1;
  if (len == 0) return 0;
  if (d.AnyLocked(start, len)) return errno = EROFS, -1;
  if (d.Has("fail_erase_at")) {
    uint64_t bad = d.Num("fail_erase_at", 0) / d.eraseSize() * d.eraseSize();
    if (bad >= start && bad < start + len) {
      // The blocks before the bad one are erased, as the chip goes in order.
      if (FillErased(fd, start, bad - start) != 0) return -1;
      return errno = EIO, -1;
    }
  }
  return FillErased(fd, start, len);
}

int Lock(Description& d, const erase_info_user* e, bool locked) {
  uint64_t start = e->start, len = e->length;
  if (start >= d.size() || start + len > d.size()) return errno = EINVAL, -1;
  if (len == 0) return 0;
  d.SetLocked(start, len, locked);
  return d.Save();
}

int SetPartitionSize(int fd, Description& d, const flash::PartitionSizeRecord* r) {
  if (r->size == 0 || r->size % d.eraseSize() || r->address % d.eraseSize())
    return errno = EINVAL, -1;
  // Bytes that a grown partition takes over held the neighbour's data: they
  // read as 0x00 (never erased) until the partition is erased.
  if (::ftruncate(fd, static_cast<off_t>(r->size)) != 0) return -1;
  d.SetSize(r->size);
  d.Set("offset", Hex(r->address));
  d.ResizeLocks();
  return d.Save();
}

int SetFisEntry(int fd, const flash::FisEntryRecord* r) {
  using namespace flash;
  unsigned char rec[kFisRecordSize];
  for (off_t at = 0;; at += kFisRecordSize) {
    if (::pread(fd, rec, sizeof rec, at) != static_cast<ssize_t>(sizeof rec) || rec[0] == 0xFF)
      return errno = ENOENT, -1;
    if (::strncasecmp(reinterpret_cast<const char*>(rec), r->name, kFisNameSize) != 0) continue;
    StoreLE32(rec + kFisAddressOffset, r->address);
    StoreLE32(rec + kFisSizeOffset, r->size);
    StoreLE32(rec + kFisDataLengthOffset, r->datalen);
    // The driver rewrites the directory block itself: no NOR rule here.
    if (::pwrite(fd, rec, sizeof rec, at) != static_cast<ssize_t>(sizeof rec))
      return errno = EIO, -1;
    return 0;
  }
}

// /.emu/power: every change of the flash counts in `changes`; with
// cut_after=N the power goes before the change after the Nth, and the
// process stops dead where it stood, as the machine would.
void PowerCheck() {
  // The knob is set before the run: a root without it is not asked again
  // on every block the process writes.
  static thread_local std::string withoutKnob;
  if (withoutKnob == MachineRoot()) return;
  StateFile power(std::string(kEmuDir) + "/power");
  if (!power.exists()) {
    withoutKnob = MachineRoot();
    return;
  }
  const uint64_t changes = power.Num("changes", 0);
  if (power.Has("cut_after") && changes >= power.Num("cut_after", 0)) ::kill(Self(), SIGKILL);
  power.Set("changes", std::to_string(changes + 1));
  power.Save();
}

// Writes at the descriptor's offset; a stored byte becomes old AND new.
ssize_t Program(int fd, const struct stat& st, const std::string& dev, Device& device,
                const void* buf, size_t n) {
  Description& d = device.desc;
  if (!d.valid()) return errno = EIO, -1;
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return -1;
  if (n == 0) return 0;
  PowerCheck();
  uint64_t at = static_cast<uint64_t>(pos);
  if (at >= d.size()) return errno = ENOSPC, -1;
  size_t count = static_cast<size_t>(std::min<uint64_t>(n, d.size() - at));

  uint64_t writes = d.Num("writes", 0);
  if (d.Has("fail_write_after") && writes >= d.Num("fail_write_after", 0)) return errno = EIO, -1;
  if (d.AnyLocked(at, count)) return errno = EROFS, -1;

  // A NOR program can only clear bits; cells past the end of the file read
  // as erased.
  std::vector<unsigned char>& cell = device.program;
  cell.resize(count);
  const ssize_t got = ReadCells(device, st, dev, cell.data(), count, pos);
  if (got < 0) return -1;
  std::fill(cell.begin() + got, cell.end(), 0xFF);
  const auto* in = static_cast<const unsigned char*>(buf);
  unsigned char* out = cell.data();  // a local pointer: the loop runs in vectors
  for (size_t i = 0; i < count; ++i) out[i] &= in[i];

  if (d.Has("corrupt_at")) {
    uint64_t bad = d.Num("corrupt_at", 0);
    bool left = !d.Has("corrupt_times") || d.Num("corrupt_times", 0) > 0;
    if (left && bad >= at && bad < at + count) {
      cell[bad - at] ^= 0x01;
      if (d.Has("corrupt_times"))
        d.Set("corrupt_times", std::to_string(d.Num("corrupt_times", 0) - 1));
    }
  }
  // At the descriptor's offset, which moves past the data as a write does.
  if (::write(fd, cell.data(), count) != static_cast<ssize_t>(count)) return errno = EIO, -1;
  StartWriteback(fd, at, at + count);
  // A block is kept for the next write; one of a large write is not.
  if (cell.capacity() > kChunk) std::vector<unsigned char>().swap(cell);
  d.CountWrite();
  if (d.Has("fail_write_after")) d.Touch();
  if (d.Save() != 0) return -1;
  return static_cast<ssize_t>(count);
}

}  // namespace

bool IsFlashDevice(const std::string& dev) {
  struct stat st;
  return IsMtdName(dev) && StatDescription(HostPath(DescriptionPath(dev)), &st);
}

int FlashIoctl(int fd, const std::string& dev, unsigned long request, void* arg) {
  if (!arg) return errno = EFAULT, -1;
  std::lock_guard<std::mutex> lock(gDevicesMutex);
  Description& d = DeviceFor(HostPath(DescriptionPath(dev))).desc;
  if (!d.valid()) return errno = EIO, -1;
  if (request != MEMGETINFO) PowerCheck();
  switch (request) {
    case MEMGETINFO:
      return GetInfo(d, static_cast<mtd_info_user*>(arg));
    case MEMERASE:
      return Erase(fd, d, static_cast<erase_info_user*>(arg));
    case MEMLOCK:
      return Lock(d, static_cast<erase_info_user*>(arg), true);
    case MEMUNLOCK:
      return Lock(d, static_cast<erase_info_user*>(arg), false);
    case flash::kSetPartitionSize:
      return SetPartitionSize(fd, d, static_cast<flash::PartitionSizeRecord*>(arg));
    case flash::kSetFisEntry:
      return SetFisEntry(fd, static_cast<flash::FisEntryRecord*>(arg));
    default:
      return errno = ENOTTY, -1;
  }
}

bool FlashWrite(int fd, const struct stat& st, const std::string& dev, const void* buf, size_t n,
                ssize_t* result) {
  if (!IsMtdName(dev)) return false;
  // One look at the description tells both that the device is flash and
  // whether the description held is still the file's.
  const std::string host = HostPath(DescriptionPath(dev));
  struct stat now;
  if (!StatDescription(host, &now)) return false;
  std::lock_guard<std::mutex> lock(gDevicesMutex);
  *result = Program(fd, st, dev, DeviceFor(host, &now), buf, n);
  return true;
}

}  // namespace vxm::emu
