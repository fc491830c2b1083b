#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/child_stream.h"
#include "platform/root.h"
#include "updater/partition.h"
#include "vlibc/proc.h"
#include "vlibc/str.h"

namespace {

// Each argument of the tool is kept to this length; a longer one is
// refused rather than cut.
constexpr size_t kMaxArg = 63;

bool ToInt64(const char* s, int base, long long* out) {
  errno = 0;
  long long v = std::strtoll(s, nullptr, base);
  if (errno == ERANGE) return false;
  *out = v;
  return true;
}

}  // namespace

int64_t RCPartitionConfigs(int part, const char* disk, uint64_t* start, int* id) {
  if (!disk || part < 1 || !start || !id) return -1;
  if (std::strncmp(disk, "/dev/", 5) == 0) disk += 5;
  const std::string number = "-N" + std::to_string(part);
  const std::string device = std::string("/dev/") + disk;
  if (device.size() > kMaxArg || number.size() > kMaxArg) return -1;

  const std::string deviceArg = vxm::ChildArg(device);
  vlibc::ChildStream out(VLIBCPopen("/sbin/sfdisk", "r", "-l", "-uS", number.c_str(),
                                    deviceArg.c_str(), static_cast<const char*>(nullptr)));
  if (!out) return -1;
  char line[256];
  if (!VLIBCProcFgets(line, sizeof line, out.get())) return -1;

  // device, start, end, sectors, id; anything after is ignored.
  const char* field[5];
  int n = 0;
  char* cursor = line;
  while (n < 5) {
    char* tok = VLIBCStrSepNonEmpty(&cursor, " \t\n");
    if (!tok) break;
    field[n++] = tok;
  }
  if (n < 5) return -1;
  long long first = 0, size = 0, type = 0;
  if (!ToInt64(field[1], 10, &first) || !ToInt64(field[3], 10, &size) ||
      !ToInt64(field[4], 16, &type))
    return -1;
  *start = static_cast<uint64_t>(first);
  *id = static_cast<int>(type);
  return size;
}
