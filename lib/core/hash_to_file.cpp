/*
 * Writes a hash's pairs to a stream in slot order, after a "[section]" line when a section is
 * given; 0, or -1 with an error code set.
 */
#include "core/hash_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

int VLIBCSzHashToFile(FILE* fp, const char* section, const VLIBSzHash* hash, const char* format) {
  // The caller's format goes straight to fprintf with two strings, so it has to pass the check
  // first.
  if (!fp || !hash || (format && !VLIBCFileCheckFormat(format))) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "hash_to_file");
    return -1;
  }
  if (!format) format = "%s=%s\n";
  if (section && std::fprintf(fp, "[%s]\n", section) < 0) {
    VLIBCErrSet(VLIBC_ERR_WRITE, "hash_to_file");
    return -1;
  }
  for (int i = 0; i < hash->capacity; ++i) {
    const VLIBSzHashSlot& slot = hash->slots[i];
    if (slot.key && std::fprintf(fp, format, slot.key, slot.value) < 0) {
      VLIBCErrSet(VLIBC_ERR_WRITE, "hash_to_file");
      return -1;
    }
  }
  return 0;
}
