#pragma once

#include <string>

// Appends to `out` the lines of a checksum list whose name field (the third
// word) is `name`, compared whole: a name is not a pattern. The trailer is
// never a file line. Each line ends with "\n". With `folder`, the lines of
// the files below `name` ("name/...") count as its lines too. Returns grep's
// codes: 0 when a line was found, 1 when none, 2 when the list cannot be read.
int UPDTChecksumLinesFor(const char* list, const std::string& name, std::string* out,
                         bool folder = false);
