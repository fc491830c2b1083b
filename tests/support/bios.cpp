#include "support/bios.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace vxm::test {

void MakeBios(const TestRoot& root, const KeyValues& state) {
  root.Write("/dev/vornbios", "");
  root.WriteKeyValues("/.emu/vornbios", state);
}

std::vector<BiosRequest> BiosRequests(const TestRoot& root) {
  std::vector<BiosRequest> out;
  if (!root.Exists("/.emu/vornbios.log")) return out;
  std::istringstream in(root.Read("/.emu/vornbios.log"));
  std::string number, hex;
  while (in >> number >> hex) {
    BiosRequest r;
    r.number = std::stoul(number, nullptr, 0);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      r.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    out.push_back(r);
  }
  return out;
}

SerialLine::SerialLine(const TestRoot& root, std::string_view platformPath) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  const char* name = ::ptsname(master_);
  if (!name) throw std::runtime_error("no pseudo-terminal name");
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::string link = root.Host(platformPath);
  std::filesystem::create_directories(std::filesystem::path(link).parent_path());
  std::filesystem::remove(link);
  std::filesystem::create_symlink(name, link);
}

SerialLine::~SerialLine() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

std::string SerialLine::Received() {
  std::string out;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) return out;
    char buf[256];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace vxm::test
