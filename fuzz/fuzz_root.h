// The machine root of a fuzz target: one folder per process under TMPDIR,
// emptied before every input so that no input sees what an earlier one
// left, and removed when the process ends.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxm::fuzz {

class Root {
 public:
  // The process's root, made and set (vxm::SetMachineRoot) on first use.
  static Root& Get();

  // Removes everything under the root but the kept top-level entries.
  void Reset();
  // A top-level entry ("usr") that Reset leaves in place: tools copied in once.
  void Keep(std::string name) { kept_.push_back(std::move(name)); }

  std::string Host(std::string_view platformPath) const;
  // Writes the bytes at a platform path, making its folders.
  void Write(std::string_view platformPath, std::string_view bytes, mode_t mode = 0644) const;
  // A sparse file of that length at a platform path, making its folders.
  void Sized(std::string_view platformPath, uint64_t length) const;
  void Mkdir(std::string_view platformPath) const;

 private:
  Root();
  std::string dir_;
  std::vector<std::string> kept_;
};

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vxm::fuzz
