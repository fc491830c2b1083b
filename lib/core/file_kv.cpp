#include "core/file_kv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

namespace vlibc::kv {
namespace {
constexpr char kSrc[] = "file_kv";
}  // namespace

int LineReader::Next() {
  while (true) {
    errno = 0;
    ssize_t n = ::getline(&buf_, &cap_, fp_);
    if (n >= 0) {
      len_ = static_cast<size_t>(n);
      return 1;
    }
    len_ = 0;
    if (!std::ferror(fp_)) return 0;
    if (!vxm::io::ResumeInterrupted(fp_)) return -1;
  }
}

vxm::UniqueFile OpenForRead(const char* path) {
  vxm::UniqueFile fp(vlibc::file::OpenRegularStream(path));
  if (!fp) VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
  return fp;
}

void SetReadError() { VLIBCErrSet(errno == EISDIR ? VLIBC_ERR_OPEN : VLIBC_ERR_READ, kSrc); }

std::string Trim(std::string_view text) {
  std::string s(text);
  int n = VLIBCStrTrimSpace(s.data(), nullptr);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

int PairStore::Store(const char* line, VLIBSzHash** pHash) {
  if (!pair_) return -1;
  VLIBCSzListReset(pair_.get());
  if (VLIBCStrSepPair(line, pair_.addr()) < 0)
    return VLIBCErrGet() == VLIBC_ERR_OUT_OF_MEMORY ? -1 : 0;
  return VLIBCSzHashSetValue(pHash, pair_[0], pair_[1]) < 0 ? -1 : 1;
}

bool HasLineEnd(const char* text) { return std::strchr(text, '\n') != nullptr; }

bool HasLineEnd(const VLIBSzHash* hash) {
  for (int i = 0; hash && i < hash->capacity; ++i) {
    const VLIBSzHashSlot& slot = hash->slots[i];
    if (slot.key && (HasLineEnd(slot.key) || HasLineEnd(slot.value))) return true;
  }
  return false;
}

std::string FormatLine(const char* format, std::string_view key, std::string_view value) {
  format = FormatOrDefault(format);
  std::string out;
  out.reserve(std::strlen(format) + key.size() + value.size());
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      out += conversions++ == 0 ? key : value;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

mode_t DefaultCreateMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int Rewrite::OpenOld() {
  struct stat st;
  old_ = vlibc::file::OpenRegularStream(path_.c_str(), &st);
  if (!old_) {
    // Nothing to carry over from what is not a file (a FIFO planted in
    // /tmp, say): the rename puts a file of our own in its place. A folder
    // is left alone.
    if (errno == ENOENT || errno == EINVAL) {
      mode_ = DefaultCreateMode();
      return 0;
    }
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return -1;
  }
  chown_ = true;
  uid_ = st.st_uid;
  gid_ = st.st_gid;
  mode_ = st.st_mode & 07777;
  return 1;
}

void Rewrite::NewFileOwner(uid_t uid, gid_t gid) {
  chown_ = true;
  uid_ = uid;
  gid_ = gid;
}

bool Rewrite::Create() {
  file_.emplace(path_);
  out_ = *file_ ? file_->stream() : nullptr;
  if (!out_) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return false;
  }
  return true;
}

bool Rewrite::Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
    VLIBCErrSet(VLIBC_ERR_WRITE, kSrc);
    return false;
  }
  if (!text.empty()) lastByte_ = text.back();
  return true;
}

bool Rewrite::Commit() {
  vxm::io::ReplaceOptions options;
  options.Mode(mode_);
  if (chown_) options.Owner(uid_, gid_);
  out_ = nullptr;
  if (file_->Commit(options)) return true;
  if (file_->failed() == vxm::io::ReplaceFile::Step::kRename) {
    renameErrno_ = errno;
    VLIBCErrSet(VLIBC_ERR_RENAME, kSrc);
  } else {
    VLIBCErrSet(VLIBC_ERR_WRITE, kSrc);
  }
  return false;
}

}  // namespace vlibc::kv
