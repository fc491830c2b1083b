// Digests of the machine's identity (serial number, MAC addresses,
// processor) that bind the PKI vault's key and nonce to this machine. Each
// writes an unkeyed BLAKE2b digest of `length` bytes (16 to 64) into `out`
// and gives 1, or 0.
#pragma once

#include <cstddef>

int VORNMachineSerialDigest(unsigned char* out, size_t length);
int VORNMachineSerialDigestKey(unsigned char* out, size_t length);
int VORNMachineSerialDigestNonce(unsigned char* out, size_t length);
int VORNMachineMacDigest(unsigned char* out, size_t length);
int VORNMachineCpuDigest(unsigned char* out, size_t length);
