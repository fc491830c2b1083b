#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/file_regular.h"
#include "platform/io.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

int VLIBCErrorLogSet(const char* path, const char* text) {
  constexpr const char* kSrc = "error_log_set";
  if (!path || !text) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vxm::UniqueFd fd(vlibc::file::OpenRegularAppend(path));
  if (!fd) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return -1;
  }
  // One write keeps the line whole beside other appenders.
  std::string line(text);
  line.push_back('\n');
  bool ok = true;
  for (size_t done = 0; ok && done < line.size();) {
    ssize_t n = VLIBCProcWrite(fd.get(), line.data() + done, line.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) ok = false;
  if (fd.Close() != 0) ok = false;
  if (!ok) {
    VLIBCErrSet(VLIBC_ERR_WRITE, kSrc);
    return -1;
  }
  return 0;
}
