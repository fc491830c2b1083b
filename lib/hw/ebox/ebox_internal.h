// Pieces the chip families and the unit dispatchers share: the model
// table, the error-processing check, the chip lock around a sequence.
#pragma once

#include <syslog.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "hw/hw.h"
#include "platform/log.h"
#include "vlibc/errstate.h"

namespace vxm::ebox {

inline constexpr const char* kInfoFile = "vorn_pm_info";
inline constexpr const char* kGpioFile = "vorn_pm_gpio";
inline constexpr const char* kModelPrefix = "Vornimax-";
inline constexpr const char* kUnknown = "Unknown";
inline constexpr size_t kAttrSize = 32;

enum class Family { k3xxx, k9705 };

struct Model {
  const char* code;
  const char* name;  // the constant model name
  Family family;
  bool furtherChips;  // may report chips with an EMID other than "0"
};

inline constexpr Model kModels[] = {
    {"Amsel", "Vornimax-Amsel", Family::k3xxx, false},
    {"Brenna", "Vornimax-Brenna", Family::k3xxx, false},
    {"Calvo", "Vornimax-Calvo", Family::k3xxx, false},
    {"Fennick", "Vornimax-Fennick", Family::k3xxx, false},
    {"Gorsa", "Vornimax-Gorsa", Family::k3xxx, false},
    {"Halvet", "Vornimax-Halvet", Family::k3xxx, true},
    {"Ilmar", "Vornimax-Ilmar", Family::k3xxx, true},
    {"Kessa", "Vornimax-Kessa", Family::k3xxx, true},
    {"Lunto", "Vornimax-Lunto", Family::k3xxx, false},
    {"Morvel", "Vornimax-Morvel", Family::k3xxx, false},
    {"Nissa", "Vornimax-Nissa", Family::k9705, false},
    {"Ostra", "Vornimax-Ostra", Family::k9705, true},
    {"Pelko", "Vornimax-Pelko", Family::k9705, true},
    {"Quista", "Vornimax-Quista", Family::k9705, true},
    {"Sundal", "Vornimax-Sundal", Family::k9705, true},
    {"Tivra", "Vornimax-Tivra", Family::k9705, true},
    {"Umbel", "Vornimax-Umbel", Family::k9705, false},
    {"Velko", "Vornimax-Velko", Family::k9705, false},
    {"Wenna", "Vornimax-Wenna", Family::k9705, true},
    {"Yarrin", "Vornimax-Yarrin", Family::k9705, true},
};

// The model of a family whose code equals `code` exactly, or null.
inline const Model* FindModel(Family family, const char* code) {
  if (!code) return nullptr;
  for (const auto& m : kModels)
    if (m.family == family && std::strcmp(m.code, code) == 0) return &m;
  return nullptr;
}

// `text` equals `whole` or is a leading part of it.
inline bool LeadingPart(const char* text, const char* whole) {
  return std::strncmp(text, whole, std::strlen(text)) == 0;
}

// What the error-processing query says before an operation touches the chip.
enum class Check { kGo, kFailed, kInError };

inline Check ErrorCheck(VORNEBoxHandle* h) {
  if (!h->ErrorProcessGet) return Check::kGo;
  int inError = 0;
  if (!h->ErrorProcessGet(h, &inError)) return Check::kFailed;
  return inError ? Check::kInError : Check::kGo;
}

// An operation's answer when it may not touch the chip: its failure value
// when the check fails, its error-processing value during error processing.
inline std::optional<int> CheckFirst(VORNEBoxHandle* h, int failure, int inError) {
  switch (ErrorCheck(h)) {
    case Check::kFailed:
      return failure;
    case Check::kInError:
      return inError;
    case Check::kGo:
      break;
  }
  return std::nullopt;
}

// How a family reports a failed Wait or Signal.
enum class Report { kSyslog, kErrState };

// The chip's lock for one sequence of accesses: Take() runs Wait when the
// slot is set; the scope's end runs Signal when it was taken. A failing
// Signal is reported and changes no result.
class ChipLock {
 public:
  ChipLock(VORNEBoxHandle* h, const char* src, Report report) : h_(h), src_(src), report_(report) {}
  ~ChipLock() {
    if (taken_ && h_->Signal && !h_->Signal(h_)) Fail("Signal fail", line_);
  }
  ChipLock(const ChipLock&) = delete;
  ChipLock& operator=(const ChipLock&) = delete;

  bool Take(int line) {
    line_ = line;
    if (h_->Wait && !h_->Wait(h_)) {
      Fail("Wait fail", line);
      return false;
    }
    taken_ = true;
    return true;
  }

 private:
  void Fail(const char* what, int line) const {
    if (report_ == Report::kSyslog)
      VXM_LOG_SRC_LINE(LOG_ERR, src_, line, "%s", what);
    else
      VLIBCErrSetEx(VLIBC_ERR_CHILD, src_, line);
  }

  VORNEBoxHandle* h_;
  const char* src_;
  Report report_;
  bool taken_ = false;
  int line_ = 0;
};

// Reads a 32-byte attribute of the handle's info file into a string.
bool InfoAttr(VORNEBoxHandle* h, const char* key, char (&buf)[kAttrSize]);

// Fills the slots of a model handle for its family, EMID and model code.
void FillModelSlots(VORNEBoxHandle* h, Family family, const char* emid, const char* code);

// Paths (host directory + attribute names), unit number and lock; false
// when a path does not fit.
bool SetCommonMembers(VORNEBoxHandle* h, const char* dir, int unit, const char* src, int line);

// Reads the "gpio" key of the handle's gpio file as a hex number.
bool ReadGpioValue(VORNEBoxHandle* h, uint32_t* value);

}  // namespace vxm::ebox
