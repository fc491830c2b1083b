// Per-thread error state: the code, source file and line of the last
// failure a library call recorded. Nothing clears it.
#pragma once

// Callers append the triple to their log lines in this form.
#define VLIBC_ERR_FMT "[0x%04X %s:%d]"
#define VLIBC_ERR_ARGS VLIBCErrGet(), VLIBCErrGetFile(), VLIBCErrGetLine()

enum {
  VLIBC_ERR_BUFFER_SMALL = 0x0100,
  VLIBC_ERR_OUT_OF_MEMORY = 0x0200,
  VLIBC_ERR_LOCK_TIMEOUT = 0x0400,
  VLIBC_ERR_UNLOCK = 0x0500,
  VLIBC_ERR_NO_FILE = 0x0700,
  VLIBC_ERR_OPEN = 0x0900,
  VLIBC_ERR_READ = 0x0A00,
  VLIBC_ERR_WRITE = 0x0B00,
  VLIBC_ERR_BAD_PARAM = 0x0D00,
  VLIBC_ERR_NOT_FOUND = 0x2000,
  VLIBC_ERR_NO_SECTION = 0x2200,
  VLIBC_ERR_STAT = 0x2700,
  VLIBC_ERR_RENAME = 0x2800,
  VLIBC_ERR_CHILD = 0x2A00,
  VLIBC_ERR_NO_ACTION = 0x2B00,
  VLIBC_ERR_NO_SLOT = 0x2D00,
  VLIBC_ERR_FORMAT = 0x4000,
  VLIBC_ERR_ATA_CMD = 0x6C00,
  VLIBC_ERR_UNICODE = 0x8000,
  VLIBC_ERR_SYSCALL = 0x8100,
  VLIBC_ERR_FORK = 0x9700,
  VLIBC_ERR_PORT_BUFFER = 0xBE00,
  VLIBC_ERR_JOIN_TOO_LONG = 0xBF00,
  VLIBC_ERR_IFNAME = 0xD900,
  VLIBC_ERR_CLOSE = 0xE300,
  VLIBC_ERR_VOLUME_ENUM = 0xF100,
};

// Records code, file and line as this thread's error state; cannot fail.
void VLIBCErrSetEx(int code, const char* file, int line);
// This thread's last recorded code, 0 when none was.
int VLIBCErrGet();
// Its source file, "" when none was recorded.
const char* VLIBCErrGetFile();
// Its line, 0 when none was recorded.
int VLIBCErrGetLine();

// Each setting site names its own source file (without directory for the
// core library, "disk/disk_is_ssd" for the hardware library).
#define VLIBCErrSet(code, file) VLIBCErrSetEx((code), (file), __LINE__)
