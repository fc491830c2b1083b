/*
 * Reads the volume table file into a linked list of rows, letting the caller's filter decide on
 * each row that parses. A line is split into six fields, ParseRow turns them into paths and codes,
 * and the filter's answer keeps the row, drops it, ends the scan or throws the whole list away.
 * Kept rows are pushed in front, so the list runs from the last line read back to the first. The
 * caller owns the list and frees it with VORNVolumeTableRowListFree.
 */
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {

constexpr const char* kSrc = "volume_table_enum";

struct Word {
  const char* text;
  int code;
};
constexpr Word kStatus[] = {{"crashed", VORN_VOLTAB_STATUS_CRASHED},
                            {"not_support", VORN_VOLTAB_STATUS_NOT_SUPPORT}};
constexpr Word kTask[] = {{"building", VORN_VOLTAB_TASK_BUILDING}};
constexpr Word kLocation[] = {{"loc-internal", VORN_VOLTAB_LOC_INTERNAL},
                              {"loc-eunit", VORN_VOLTAB_LOC_EUNIT},
                              {"loc-usb", VORN_VOLTAB_LOC_USB},
                              {"loc-esata", VORN_VOLTAB_LOC_ESATA}};
constexpr Word kContainer[] = {{"cnr-cross", VORN_VOLTAB_CNR_CROSS},
                               {"cnr-internal", VORN_VOLTAB_CNR_INTERNAL},
                               {"cnr-eunit", VORN_VOLTAB_CNR_EUNIT}};

// Looks a word up exactly, case included. A word that is not listed gives `other`, so each column
// chooses its own fallback.
template <size_t N>
int Code(const Word (&words)[N], const char* w, int other) {
  for (const auto& x : words)
    if (std::strcmp(x.text, w) == 0) return x.code;
  return other;
}

// A path that does not fit its column is refused: a cut path names
// another device or folder.
bool CopyPath(char (&dst)[128], const char* src) {
  size_t n = std::strlen(src);
  // The column holds 127 characters and the terminator, which the n + 1 below copies along.
  if (n >= sizeof dst) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

std::string WithoutNewline(const char* line) {
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Fills a row from the six fields; false when the row must be dropped.
bool ParseRow(const VLIBSzList* f, const std::string& line, VORNVolumeTableRow* row) {
  // Indexed by column, so the texts must stay in the order of the table's fields.
  static constexpr const char* kMissing[] = {
      "Fail to get dev path from volumetab column",
      "Fail to get mount point from volumetab column",
      "Fail to get status from volumetab column",
      "Fail to get task from volumetab column",
      "Fail to get location from volumetab column",
      "Fail to get container type from volumetab column",
  };
  const char* col[6];
  for (int i = 0; i < 6; ++i) {
    col[i] = i < f->count ? VLIBCSzListGet(f, i) : nullptr;
    if (!col[i]) {
      VXM_LOG_SRC(LOG_DEBUG, kSrc, "%s", kMissing[i]);
      goto fail;
    }
  }
  if (!CopyPath(row->szDevPath, col[0]) || !CopyPath(row->szMountPoint, col[1])) goto fail;
  // Unknown words in the status, task and container columns fall back to normal, none and other.
  // An unknown location gives 0 and drops the row: a filter that tests location bits could not
  // place it.
  row->status = Code(kStatus, col[2], VORN_VOLTAB_STATUS_NORMAL);
  row->task = Code(kTask, col[3], VORN_VOLTAB_TASK_NONE);
  row->location = Code(kLocation, col[4], 0);
  if (!row->location) {
    VXM_LOG_SRC(LOG_DEBUG, kSrc, "Invalid location [%s] in volumetab column", col[4]);
    goto fail;
  }
  row->containerType = Code(kContainer, col[5], VORN_VOLTAB_CNR_OTHER);
  return true;
fail:
  VLIBCErrSet(VLIBC_ERR_VOLUME_ENUM, kSrc);
  VXM_LOG_SRC(LOG_DEBUG, kSrc, "Fail to parse volume table column from [%s]", line.c_str());
  return false;
}

}  // namespace

void VORNVolumeTableRowListFree(VORNVolumeTableRow* list) {
  while (list) {
    VORNVolumeTableRow* next = list->pNext;
    std::free(list);
    list = next;
  }
}

int VORNVolumeTableEnum(VORNVolumeTableRow** out, const VORNVolumeTableFilter* filter) {
  // The filter decides what is kept; without one nothing sensible can be.
  if (!out || !filter || !filter->pfnFilter) {
    VXM_LOG_AT(kSrc, "Bad parameters");
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  *out = nullptr;
  // A missing table is no error: the result is an empty list and 0.
  if (VLIBCFileIsFile(VORN_VOLUME_TABLE) != 1) return 0;
  vlibc::SzList lines(512), fields(512);
  if (!lines || !fields) return -1;
  if (VLIBCFileReadLines(VORN_VOLUME_TABLE, lines.addr()) < 0) {
    VXM_LOG_SRC(LOG_DEBUG, kSrc, "Fail to open [%s]", VORN_VOLUME_TABLE);
    return -1;
  }
  VORNVolumeTableRow* kept = nullptr;
  for (int i = 0; i < lines.count(); ++i) {
    std::string line = WithoutNewline(lines[i]);
    // One field list serves all the lines, so the previous line's fields must go first.
    VLIBCSzListReset(fields.get());
    // A malformed line costs one row, not the scan. The same holds for a failed calloc and a
    // failed ParseRow.
    if (VLIBCStrTok(lines[i], " \t\n", fields.addr()) != 6) {
      VXM_LOG_SRC(LOG_DEBUG, kSrc, "Wrong volume table row format [%s]", line.c_str());
      continue;
    }
    auto* row = static_cast<VORNVolumeTableRow*>(std::calloc(1, sizeof(VORNVolumeTableRow)));
    if (!row) {
      VXM_LOG_SRC(LOG_DEBUG, kSrc, "calloc failed. %m");
      continue;
    }
    if (!ParseRow(fields.get(), line, row)) {
      std::free(row);
      continue;
    }
    // Until it is linked into kept, the row belongs to this loop, and each way out that does not
    // keep it has to free it.
    int decision = filter->pfnFilter(row, filter->arg);
    if (decision == VORN_VOLTAB_DROP) {
      std::free(row);
      continue;
    }
    // *out is still nullptr here, so an aborted scan hands back no partial list.
    if (decision == VORN_VOLTAB_ABORT) {
      std::free(row);
      VORNVolumeTableRowListFree(kept);
      return -1;
    }
    row->pNext = kept;
    kept = row;
    // The row that stops the scan is itself kept, so this test comes after the linking.
    if (decision == VORN_VOLTAB_KEEP_STOP) break;
  }
  *out = kept;
  return 0;
}
