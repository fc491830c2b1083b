// The KPTI setting carried over to the passive node, and two small tools
// the cluster hooks share.
#pragma once

#include <cstdio>

// Reads `stream` to its end into one malloc'ed, NUL-terminated buffer
// stored in *out (which must be NULL); gives the bytes read plus one, or 0.
int UPDTReadPipe(FILE* stream, char** out);
// snprintf into a 512-byte buffer; the length, or -1 when it does not fit.
int UPDTSnprintf512(char* buf, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 1 when the passive node confirmed the change, else 0.
int UPDTHASetRemoteKPTI(int enable);
