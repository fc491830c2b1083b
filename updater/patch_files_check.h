// The patch's own entries as the run takes them: a FIFO, a device or a
// socket where a file is read would hold the reader (or the tool handed
// it) for ever, so an entry that stands there as something else refuses
// the patch before anything is changed.
#pragma once

#include "boot/patch_info.h"
#include "updater/run.h"
#include "updater/staging.h"

enum class UPDTPatchEntry {
  kFile,          // a regular file
  kFileOrFolder,  // a regular file or a folder
};

// True when the patch folder holds no entry of that name, or one that
// stands as `want` (a link counts as what it leads to). Looked at without
// waiting on it; a refusal is logged.
bool UPDTPatchEntryFits(const char* name, UPDTPatchEntry want);

// True when each of the staging's `sources` fits, as UPDTPatchEntryFits
// tells; false at the first that does not (none: true).
bool UPDTStagingEntriesFit(UPDTStagedSources sources = UPDTStagedSources::kArchives);

// Every entry of the patch that this run will read or hand to a tool,
// checked before the boot device is touched. kGoOn when all fit; kTail at
// the first that does not, the run given the code and stage of the step
// that reads it. `bootFiles`: the boot-file rows of the layout (none on raw
// flash, whose images count as absent unless they are regular files).
UPDTPhaseEnd UPDTCheckPatchEntries(UPDTRun& run, const UPDTPatchInfo* bootFiles, int rows);
