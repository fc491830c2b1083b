// The three report files the user interface reads: the progress record,
// the message file and the time-stamped update log.
#pragma once

inline constexpr const char* kUPDTProgressFile = "/tmp/update.progress";
inline constexpr const char* kUPDTMessageFile = "/tmp/update.message";
inline constexpr const char* kUPDTLogFile = "/var/log/vornupdate.log";
// Key of the text shown to the user, and the line form its writers use.
inline constexpr const char* kUPDTExtraMsgKey = "extramsg";
inline constexpr const char* kUPDTMessageLineFormat = "%s=\"%s\"\n";

// 0; -1 the file cannot be opened or created; -2 no lock; -3 write failed.
int UPDTWriteLockedFile(const char* path, const char* text, int wait);
// Writes "%c:%d:      " (percent capped at 100) over the progress file; a
// record equal to the one that last landed, into a file untouched since, is
// skipped (the flash copy asks for one every block).
int UPDTProgressWrite(char stage, int percent);
// The same record, written even when it equals the last one: the outcome's.
int UPDTProgressWriteAlways(char stage, int percent);
// Appends "TIME\tTEXT" to the update log.
void UPDTLogWrite(const char* text);
// Writes key="value" over the start of the message file.
int UPDTSetMessage(const char* key, const char* value);
// Sets "extramsg" through the key=value writer; logs a failure.
int UPDTSetExtraMsg(const char* src, const char* value);
