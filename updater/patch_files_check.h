// The patch's own entries as the run takes them: a FIFO, a device or a
// socket where a file is read would hold the reader (or the tool handed
// it) for ever, so an entry that stands there as something else refuses
// the patch before anything is changed.
#pragma once

#include "boot/patch_info.h"
#include "updater/run.h"

enum class UPDTPatchEntry {
  kFile,          // a regular file
  kFileOrFolder,  // a regular file or a folder
};

// True when the patch folder holds no entry of that name, or one that
// stands as `want` (a link counts as what it leads to). Looked at without
// waiting on it; a refusal is logged.
bool UPDTPatchEntryFits(const char* name, UPDTPatchEntry want);

// The staging's sources that UPDTMoveExtractPatch moves or unpacks; with
// `firmwareToolOnly`, sas_fw_upgrade_tool alone, which a small update copies.
bool UPDTStagingEntriesFit(bool firmwareToolOnly = false);

// Every entry of the patch that this run will read or hand to a tool,
// checked before the boot device is touched: on failure the run gets the
// code and stage of the step that reads the entry and goes to the tail.
// `bootFiles`: the boot-file rows of the layout (none on raw flash, whose
// images count as absent unless they are regular files).
UPDTPhaseEnd UPDTCheckPatchEntries(UPDTRun& run, const UPDTPatchInfo* bootFiles, int rows);
