#include "updater/progress.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/updt_log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {

constexpr int kLockRetries = 20;
constexpr useconds_t kLockRetrySleepUs = 337;

}  // namespace

int UPDTWriteLockedFile(const char* path, const char* text, int wait) {
  if (path == nullptr || text == nullptr) return -1;
  // Never through a link: the files live in /tmp, where anyone may plant
  // one. A link in the file's place gives way to a file of our own. Nor is
  // a FIFO waited on: one that its planter keeps full drops the record.
  vxm::UniqueFd guard(vxm::sys::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (guard && (::fstat(guard.get(), &st) != 0 || vxm::io::IsLink(st))) guard.reset();
  if (guard && S_ISREG(st.st_mode)) ::fcntl(guard.get(), F_SETFL, 0);
  if (!guard) guard.reset(vxm::io::CreateAnew(path, 0644));
  if (!guard) return -1;
  const int fd = guard.get();
  int tries = wait ? 1 + kLockRetries : 1;
  bool locked = false;
  for (int i = 0; i < tries; ++i) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      break;
    }
    if (wait) ::usleep(kLockRetrySleepUs);
  }
  if (!locked) return -2;
  // Unbuffered write: the record is in the file before the lock goes.
  int ret = vxm::io::WriteAll(fd, text, std::char_traits<char>::length(text)) ? 0 : -3;
  ::flock(fd, LOCK_UN);
  return ret;
}

namespace {

// The record that last landed in the progress file and that file's state
// right after: a record equal to it, into a file nobody has touched since,
// is not written again (the flash copy asks for one every block).
struct LastRecord {
  std::string text, host;
  struct stat st {};
  bool valid = false;

  static bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
  }
  bool Holds(const std::string& record) const {
    struct stat now;
    return valid && text == record && host == vxm::HostPath(kUPDTProgressFile) &&
           vxm::sys::lstat(kUPDTProgressFile, &now) == 0 && Same(now, st);
  }
  void Landed(const std::string& record) {
    valid = vxm::sys::lstat(kUPDTProgressFile, &st) == 0;
    text = record;
    host = vxm::HostPath(kUPDTProgressFile);
  }
};

LastRecord gLastProgress;

int ProgressWrite(char stage, int percent, bool skipUnchanged) {
  if (percent > 100) percent = 100;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c:%d:      ", stage, percent);
  if (skipUnchanged && gLastProgress.Holds(buf)) return 0;
  int ret = UPDTWriteLockedFile(kUPDTProgressFile, buf, 1);
  if (ret == 0)
    gLastProgress.Landed(buf);
  else
    gLastProgress.valid = false;
  return ret;
}

}  // namespace

int UPDTProgressWrite(char stage, int percent) { return ProgressWrite(stage, percent, true); }

int UPDTProgressWriteAlways(char stage, int percent) {
  return ProgressWrite(stage, percent, false);
}

void UPDTLogWrite(const char* text) {
  if (text == nullptr) return;
  char stamp[64] = "";
  time_t now = ::time(nullptr);
  struct tm tmv;
  if (::localtime_r(&now, &tmv) != nullptr)
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tmv);
  std::string line = std::string(stamp) + "\t" + text;
  VLIBCErrorLogSet(kUPDTLogFile, line.c_str());
}

int UPDTSetMessage(const char* key, const char* value) {
  if (key == nullptr || value == nullptr) return -1;
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s=\"%s\"", key, value);
  return UPDTWriteLockedFile(kUPDTMessageFile, buf, 1);
}

int UPDTSetExtraMsg(const char* src, const char* value) {
  int r = VLIBCFileSetKeyValue(kUPDTMessageFile, kUPDTExtraMsgKey, value, kUPDTMessageLineFormat);
  if (r < 0) UPDT_LOG(src, "Failed to VLIBCFileSetKeyValue" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
  return r;
}
