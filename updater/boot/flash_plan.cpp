// The flash update's plan in the backup folder: recorded before the first
// change, taken up again by a rerun over a directory that it explains.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "platform/flash.h"
#include "platform/sys.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_update.h"
#include "updater/updater_globals.h"

namespace {

using vxm::flash::kFisRecordSize;

constexpr const char* kMagic = "vxm flash plan 1";

// The fields that the update changes; the rest of a record is never written.
struct Entry {
  std::string name;
  uint32_t address, size, datalen;
  bool operator==(const Entry&) const = default;
};

Entry EntryOf(const unsigned char* dir, int i) {
  return {VORNFISRecordName(dir, i), VORNFISRecordAddress(dir, i), VORNFISRecordSize(dir, i),
          VORNFISRecordDataLength(dir, i)};
}

const unsigned char* Bytes(const void* p) { return static_cast<const unsigned char*>(p); }

std::string Hex(const unsigned char* p, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

bool Unhex(const std::string& s, std::vector<unsigned char>* out) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  if (s.size() != 2 * kFisRecordSize) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = digit(s[i]), lo = digit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<unsigned char>(hi << 4 | lo));
  }
  return true;
}

// The image of a row that rewrites a partition from its backup copy.
std::string CopyName(const unsigned char* old, int idx) {
  return std::string(vxm::boot::kBackupFolder) + "/mtd_" + VORNFISRecordName(old, idx);
}

bool RegularOfSize(const std::string& path, uint64_t size) {
  struct stat st;
  return vxm::sys::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) == size;
}

// What the recorded plan says, read back.
struct Plan {
  uint32_t eraseSize = 0;
  std::vector<unsigned char> old, planned;        // the directory before and after
  std::vector<std::pair<int, std::string>> rows;  // fneedupdate and image
};

// The patch that the plan is recorded for.
std::string& PlanPatch() {
  static std::string patch;
  return patch;
}

bool Parse(const std::string& text, Plan* plan) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return false;
  while (std::getline(in, line)) {
    const size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp),
                      value = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "erasesize") {
      char* e = nullptr;
      unsigned long v = std::strtoul(value.c_str(), &e, 16);
      if (value.empty() || *e || v == 0 || v > UINT32_MAX) return false;
      plan->eraseSize = static_cast<uint32_t>(v);
    } else if (key == "old" || key == "new") {
      if (!Unhex(value, key == "old" ? &plan->old : &plan->planned)) return false;
    } else if (key == "patch") {
      // Only named to a run that does not follow the plan; older plans lack it.
      if (value.empty()) return false;
    } else if (key == "row") {
      if (value.size() < 2 || (value[0] != '0' && value[0] != '1') || value[1] != ' ') return false;
      plan->rows.emplace_back(value[0] - '0', value.substr(2));
    } else {
      return false;
    }
  }
  return plan->eraseSize && !plan->old.empty() && plan->old.size() == plan->planned.size();
}

// Names of the images the resumed rows point at, kept for the run.
std::deque<std::string>& ResumedImages() {
  static std::deque<std::string> names;
  return names;
}

}  // namespace

int UPDTFlashPlanRecord(const void* fis, int count) {
  UPDTPatchInfo* table = gBootFileTable;
  const int n = gBootFileTableCount;
  // The same planning as the write's, on a copy: the backup copies it may
  // take images from are there now.
  std::vector<UPDTPatchInfo> rows(table, table + n);
  bool shortRow = false;
  for (const UPDTPatchInfo& row : rows) shortRow |= row.balance < 0;
  if (shortRow) ErrUPDTAdjustPartitionSize(rows.data(), n);

  const unsigned char* old = Bytes(fis);
  std::vector<unsigned char> planned(old, old + static_cast<size_t>(count) * kFisRecordSize);
  std::string text = std::string(kMagic) + "\n";
  char line[64];
  std::snprintf(line, sizeof line, "erasesize %x\n", gEraseBlockSize);
  text += line;
  if (!PlanPatch().empty()) text += "patch " + PlanPatch() + "\n";
  for (const UPDTPatchInfo& row : rows) {
    const int idx = GetIdxByName(row.part, fis, count);
    if (idx < 0 || !row.file) {
      UPDT_FLASH_LOG("fail to record the flash plan: no partition [%s]", row.part ? row.part : "");
      return -1;
    }
    if (row.fneedupdate == 1) {
      unsigned char* r = planned.data() + static_cast<size_t>(idx) * kFisRecordSize;
      vxm::flash::StoreLE32(r + vxm::flash::kFisAddressOffset, row.start);
      vxm::flash::StoreLE32(r + vxm::flash::kFisSizeOffset, row.size);
      vxm::flash::StoreLE32(r + vxm::flash::kFisDataLengthOffset, row.datalen);
    }
  }
  for (int i = 0; i < count; ++i)
    text += "old " + Hex(old + i * kFisRecordSize, kFisRecordSize) + "\n";
  for (int i = 0; i < count; ++i)
    text += "new " + Hex(planned.data() + i * kFisRecordSize, kFisRecordSize) + "\n";
  for (const UPDTPatchInfo& row : rows)
    text += std::string("row ") + (row.fneedupdate == 1 ? "1 " : "0 ") + row.file + "\n";
  if (updt::boot::WriteBackupRecord(updt::boot::kFlashPlanRecord, text)) return 0;
  UPDT_FLASH_LOG("fail to record the flash plan [%m]");
  return -1;
}

void UPDTFlashPlanSetPatch(const std::string& version) {
  // A line of the record: nothing may break it.
  PlanPatch() = version.find('\n') == std::string::npos ? version : "";
}

int UPDTFlashPlanResume(const void* fis, int count, std::vector<unsigned char>* oldDir) {
  std::string text;
  Plan plan;
  using updt::boot::RecordRead;
  const RecordRead read = updt::boot::ReadBackupRecord(updt::boot::kFlashPlanRecord, &text);
  if (read == RecordRead::kAbsent) return 0;
  // A damaged plan is no plan: the boot-device phase names it and stops
  // before the backup. A whole one of another flash or another patch still
  // vouches for its copies: only the update that recorded it may go on
  // over them.
  if (read == RecordRead::kDamaged) return 0;
  auto foreign = [op = __func__, &text](const char* why) {
    VXM_LOG_OP(LOG_ERR, op, "the recorded flash plan is not followed: %s", why);
    updt::boot::ReportUnfinishedUpdate(updt::boot::kFlashPlanRecord, text);
    return -1;
  };
  if (!Parse(text, &plan)) return foreign("another form");
  const unsigned char* cur = Bytes(fis);
  const unsigned char* old = plan.old.data();
  const unsigned char* planned = plan.planned.data();
  if (plan.old.size() != static_cast<size_t>(count) * kFisRecordSize)
    return foreign("another directory");
  for (int i = 0; i < count; ++i) {
    const Entry now = EntryOf(cur, i), before = EntryOf(old, i), after = EntryOf(planned, i);
    if (before.name != now.name || after.name != now.name || (now != before && now != after))
      return foreign("another directory");
  }
  const char* device = SzUPDTGetDeviceByName("FIS directory");
  mtd_info_user info{};
  if (!device || VORNMTDGetDeviceInfo(device, &info, sizeof info) != 0 ||
      info.erasesize != plan.eraseSize)
    return foreign("another flash");
  const int n = gBootFileTableCount;
  if (plan.rows.size() != static_cast<size_t>(n)) return foreign("another table");
  std::vector<UPDTPatchInfo> rows(gBootFileTable, gBootFileTable + n);
  for (int r = 0; r < n; ++r) {
    UPDTPatchInfo& row = rows[static_cast<size_t>(r)];
    const auto& [need, file] = plan.rows[static_cast<size_t>(r)];
    const int idx = GetIdxByName(row.part, old, count);
    if (idx < 0 || !row.file) return foreign("another table");
    const Entry after = EntryOf(planned, idx), before = EntryOf(old, idx);
    const std::string copy = CopyName(old, idx);
    // The images are the patch's own, or the saved partitions; the rollback
    // needs the copy of every partition it may write.
    if (need == 1 && !RegularOfSize(vxm::boot::PatchPath(copy), before.size))
      return foreign("a saved partition is missing");
    if (file == row.file) {
      if (need == 1 && !RegularOfSize(vxm::boot::PatchPath(file), after.datalen))
        return foreign("another image");
    } else if (file == copy || file == copy + ".resized") {
      if (need != 1 ||
          !RegularOfSize(vxm::boot::PatchPath(file), file == copy ? before.size : after.size))
        return foreign("a saved partition is missing");
      row.file = ResumedImages().emplace_back(file).c_str();
    } else {
      return foreign("another image");
    }
    row.start = after.address;
    row.size = after.size;
    row.datalen = after.datalen;
    row.fneedupdate = need;
    row.nblockchange = 0;
    const uint64_t blocks = (uint64_t{row.datalen} + plan.eraseSize - 1) / plan.eraseSize;
    row.balance = static_cast<int32_t>(row.size / plan.eraseSize) - static_cast<int32_t>(blocks);
    if (row.balance < 0) return foreign("a partition too small");
  }
  gEraseBlockSize = plan.eraseSize;
  std::copy(rows.begin(), rows.end(), gBootFileTable);
  oldDir->assign(plan.old.begin(), plan.old.end());
  UPDT_FLASH_LOG("resume the flash plan that an unfinished update recorded");
  return 1;
}
