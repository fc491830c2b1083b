// The MSys boot-flash driver behind /dev/mtd0 when /.emu/msys describes it:
// the driver's format, partition and table requests; the partitions are
// the regular files /dev/mtd0 to /dev/mtd7 under the root
// (docs/emulation.md).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/emu.h"
#include "platform/emu_state.h"
#include "platform/io.h"
#include "platform/msys.h"
#include "platform/root.h"

namespace vxm::emu {
namespace {

constexpr const char* kState = "/.emu/msys";

std::string Join(const std::vector<uint64_t>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
  return out;
}

std::vector<uint64_t> Column(const StateFile& s, const std::string& key) {
  std::vector<uint64_t> v = s.List(key);
  v.resize(msys::kPartitions, 0);
  return v;
}

std::string PartitionDevice(int i) { return "/dev/mtd" + std::to_string(i); }

// A partition's file, erased (0xFF) at its new length.
int Lay(int i, uint64_t bytes) {
  UniqueFd fd(::open(HostPath(PartitionDevice(i)).c_str(),
                     O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) return -1;
  std::vector<unsigned char> ff(msys::kUnitSize, 0xFF);
  for (uint64_t at = 0; at < bytes; at += ff.size())
    if (::pwrite(fd.get(), ff.data(), ff.size(), static_cast<off_t>(at)) !=
        static_cast<ssize_t>(ff.size()))
      return errno = EIO, -1;
  return 0;
}

int Format(StateFile& s, uintptr_t units) {
  if (units != s.Num("units", msys::kUnits)) return errno = EINVAL, -1;
  for (int i = 0; i < msys::kPartitions; ++i)
    if (Lay(i, 0) != 0) return -1;
  const std::vector<uint64_t> zero(msys::kPartitions, 0);
  s.Set("parts", Join(zero));
  s.Set("datalen", Join(zero));
  s.Set("formatted", "1");
  s.Set("formats", std::to_string(s.Num("formats", 0) + 1));
  return s.Save();
}

int Partition(StateFile& s, const uint32_t* sizes) {
  // The driver divides only a freshly formatted device.
  if (s.Num("formatted", 0) != 1) return errno = EINVAL, -1;
  uint64_t total = 0;
  for (int i = 0; i < msys::kPartitions; ++i) total += sizes[i];
  if (total > s.Num("units", msys::kUnits)) return errno = EINVAL, -1;
  std::vector<uint64_t> parts(sizes, sizes + msys::kPartitions);
  for (int i = 0; i < msys::kPartitions; ++i)
    if (Lay(i, parts[static_cast<size_t>(i)] * msys::kUnitSize) != 0) return -1;
  s.Set("parts", Join(parts));
  s.Set("formatted", "0");
  s.Set("partitions", std::to_string(s.Num("partitions", 0) + 1));
  return s.Save();
}

int GetTable(const StateFile& s, msys::TableEntry* table) {
  const std::vector<uint64_t> parts = Column(s, "parts"), datalen = Column(s, "datalen");
  for (size_t i = 0; i < msys::kPartitions; ++i) {
    table[i].size = static_cast<uint32_t>(parts[i] * msys::kUnitSize);
    table[i].datalen = static_cast<uint32_t>(datalen[i]);
  }
  return 0;
}

}  // namespace

bool IsMsysDevice(const std::string& dev) {
  return dev == msys::kControlDevice && StateFile(kState).exists();
}

int MsysIoctl(int, const std::string&, unsigned long request, void* arg) {
  StateFile s(kState);
  if (!s.exists()) return errno = EIO, -1;
  for (uint64_t n : s.List("fail"))
    if (n == request) return errno = EIO, -1;
  switch (request) {
    case msys::kFormat:
      return Format(s, reinterpret_cast<uintptr_t>(arg));
    case msys::kPartition:
      if (!arg) return errno = EFAULT, -1;
      return Partition(s, static_cast<const uint32_t*>(arg));
    case msys::kGetTable:
      if (!arg) return errno = EFAULT, -1;
      return GetTable(s, static_cast<msys::TableEntry*>(arg));
    default:
      return errno = ENOTTY, -1;
  }
}

}  // namespace vxm::emu
