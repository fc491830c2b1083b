/*
 * Keeps one temporary folder per process and maps platform paths into it. Get() creates the folder
 * and makes it the machine root; Reset() then empties it between inputs, and the writers fill it
 * again through Host(). Failed writes throw, so a target never runs on half a setup.
 */
#include "fuzz_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/io.h"
#include "platform/root.h"

namespace fs = std::filesystem;

namespace vxm::fuzz {

Root& Root::Get() {
  static Root root;
  return root;
}

Root::Root() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxm-fuzz.XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a root under " + tmpl);
  dir_ = tmpl;
  vxm::SetMachineRoot(dir_);
  // A handler for atexit cannot capture, so the path is static. It is constructed before the
  // handler is registered and so still exists when that runs.
  static std::string removeAtExit;
  removeAtExit = dir_;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(removeAtExit, ec);
  });
}

void Root::Reset() {
  for (const auto& entry : fs::directory_iterator(dir_)) {
    std::string name = entry.path().filename();
    if (std::find(kept_.begin(), kept_.end(), name) == kept_.end()) fs::remove_all(entry.path());
  }
}

std::string Root::Host(std::string_view platformPath) const {
  return dir_ + vxm::NormalizePath(platformPath);
}

void Root::Mkdir(std::string_view platformPath) const {
  fs::create_directories(Host(platformPath));
}

void Root::Write(std::string_view platformPath, std::string_view bytes, mode_t mode) const {
  std::string host = Host(platformPath);
  fs::create_directories(fs::path(host).parent_path());
  // open masks the mode with the umask and ignores it for an existing file, hence the fchmod after
  // writing.
  vxm::UniqueFd fd(::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0 || !vxm::io::WriteAll(fd.get(), bytes.data(), bytes.size()))
    throw std::runtime_error("cannot write " + host);
  ::fchmod(fd.get(), mode);
}

// Extending an empty file leaves a hole that reads as zeros, so a 64 MiB image costs almost no
// disk space.
void Root::Sized(std::string_view platformPath, uint64_t length) const {
  Write(platformPath, "");
  if (::truncate(Host(platformPath).c_str(), static_cast<off_t>(length)) != 0)
    throw std::runtime_error("cannot size " + Host(platformPath));
}

}  // namespace vxm::fuzz
