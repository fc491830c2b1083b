// Key=value and section files, and the small file helpers.
#pragma once

#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

// Flag of VLIBCFileGetKeyValue: take the last valued match.
#define VLIBC_FILE_KV_LAST 0x01

// Readers (a folder, FIFO or other entry that is no regular file reads as a missing one, 0x0900)
// Bytes of the key's value with its NUL (copied when value is given). The first line that holds
// the key decides, with VLIBC_FILE_KV_LAST the last that gives it a value; 0 with 0x2000 when it
// gives none (none does); -1 with 0x0D00, 0x0900 (open), 0x0A00 (read) or 0x0100 (value too small).
int VLIBCFileGetKeyValue(const char* path, const char* key, char* value, int size, int flags);
// 1 when the key's value equals expected ignoring case, def when it has none, else 0 (a failed
// read too, logged); no code of its own.
int VLIBCFileCheckKeyValue(const char* path, const char* key, const char* expected, int def);
// Adds the pairs split at sep of the wanted keys (first line wins; NULL or empty: every key, last
// line wins) to the hash; its key count, or -1 with 0x0D00, 0x0900, 0x0A00 or 0x0200.
int VLIBCFileGetKeys(const char* path, const VLIBSzList* keys, VLIBSzHash** pHash, const char* sep);
// Adds the key=value pairs of the file's lines to the hash; its key count, or -1 with 0x0D00,
// 0x0900, 0x0A00 or 0x0200.
int VLIBCFileGetPair(const char* path, VLIBSzHash** pHash);
// Adds the pairs of the first "[section]" to the hash; its key count (0: no such section), or -1
// with 0x0D00, 0x0900, 0x0A00 or 0x0200.
int VLIBCFileGetSection(const char* path, const char* section, VLIBSzHash** pHash);
// 0 with the key's value of the section, cut to size; -1 with 0x0D00 (logged), 0x0200 (no memory
// for the hash), 0x2200 (no section, an empty one, no file or a failed read) or 0x2000 (no such
// key).
int VLIBCFileGetSectionValue(const char* path, const char* section, const char* key, char* value,
                             int size);
// Pushes the section names in file order; the list's count, or -1 with 0x0D00, 0x0900, 0x0A00 or
// 0x0200 (a section line of 1024 bytes or more fails without a code).
int VLIBCFileEnumSection(const char* path, VLIBSzList** pList);
// 1 when a line that is no comment holds key, trimmed, before its first '='; else 0. No code.
int VLIBCFileLineKeyMatch(const char* line, const char* key);
// 1 when the line starts with '[' and has only blanks after its last ']'; else 0. No code.
int VLIBCFileIsSectionLine(const char* line, int length);
// 1 with the section line's name in buf; 0 for another line or a buf too small. No code.
int VLIBCFileSectionNameGet(const char* line, int length, char* buf, int size);
// 1 for a section line of that name, 0 for any other line, -1 for a NULL argument. No code.
int VLIBCFileMatchSection(const char* line, int length, const char* section);

// Writers
// Replaces the key's first line (later ones dropped) or appends one, through a synced temporary
// file that keeps owner and mode (a FIFO or other non-file gives way to a new file); 1, or -1 with
// 0x0D00 (bad argument, a line end), 0x4000, 0x0900 (also a folder, a failed stat), 0x0B00, 0x2800.
int VLIBCFileSetKeyValue(const char* path, const char* key, const char* value, const char* format);
// Replaces or appends the keys of *pSet and drops those of *pRemove, each leaving its hash when
// done, as VLIBCFileSetKeyValue writes (a new file 0644); lines changed, or -1 with its codes.
int VLIBCFileSetKeys(const char* path, VLIBSzHash** pSet, VLIBSzHash** pRemove, const char* format);
// Replaces the whole file by the hash's pairs, as VLIBCFileSetKeyValue writes; 0, or -1 with its
// codes.
int VLIBCFileSetPair(const char* path, const VLIBSzHash* hash, const char* format);
// 1 for NULL or a format of "%s", '=', "%s", "\n" in that order and no other conversion; 0 with
// 0x4000.
int VLIBCFileCheckFormat(const char* format);

// Small file helpers
enum {
  VLIBC_MATCH_PREFIX = 0x02,
  VLIBC_MATCH_SUFFIX = 0x04,
  VLIBC_ENUM_DIRS = 0x40,
  VLIBC_ENUM_FILES = 0x80,
  VLIBC_MATCH_UPPER = 0x400,
};
// 1 when the path, links followed, is a regular file; else 0. No code.
int VLIBCFileIsFile(const char* path);
// 1 for a directory, else 0: with 0x0D00 for a path not absolute or too short, 0x2700 when stat
// fails other than for a missing path.
int VLIBCFileCheckDir(const char* path);
// 0 when a regular file is there or was created (never through a link); -1 logged: with 0x0D00
// for NULL, without a code when it cannot be had.
int VLIBCFileTouch(const char* path);
// Appends text and a line end in one write to a regular file (created if missing), synced; 0, or
// -1 with 0x0D00, 0x0900 or 0x0B00.
int VLIBCErrorLogSet(const char* path, const char* text);
// Pushes the names of dir's folders and/or files (flags) that match pattern; the list's count, or
// -1 with 0x0D00, 0x0900 or 0x0200.
int VLIBCFileEnumDir(const char* dir, const char* pattern, VLIBSzList** pList, int flags);
// 1 when a line that is no comment holds, begins or ends (before its line end) with pattern, as the
// flags say; else 0: with 0x0D00 for a bad argument, a Unicode code when upper-casing fails.
int VLIBCFileLineMatch(const char* line, const char* pattern, int flags);
// Pushes each line, its line end kept (longer than 1023 bytes: several items); 0, or -1 with
// 0x0D00, 0x0900, 0x0200, or no code after a read error.
int VLIBCFileReadLines(const char* path, VLIBSzList** pList);
// Sets the line to 9600 baud, 8N1, raw; 0, or -1: with 0x0D00 for a negative fd, without a code
// when the settings do not take.
int VLIBCSerialPortSetup(int fd);
// Runs the system-status dump tool ("DState"); 0 for any exit but 255, else -1 (logged): with
// VLIBCExecl's code when it did not start, none for 255.
int VORNSysStatusDump(void);
// Prints the copyright line to stdout; no code.
void VLIBCBannerPrint(void);
