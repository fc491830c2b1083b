// The machine root: every path the code names is a platform path
// ("/etc.defaults/VERSION"); this layer maps it under the root where the
// operating system is called. The root is "" on the real machine.
#pragma once

#include <string>
#include <string_view>

namespace vxm {

// The root as a host path without a trailing slash, "" for the real machine.
// Read once from VXM_ROOT (unset, empty or "/" mean the real machine).
const std::string& MachineRoot();

// Tests set their own root; the value is exported as VXM_ROOT so children
// see the same machine.
void SetMachineRoot(std::string_view root);

inline bool OnRealMachine() { return MachineRoot().empty(); }

// 0 when the root can hold a machine (the real machine, or a folder); else
// an errno value that says why not (ENOENT, ENOTDIR, ...).
int MachineRootError();

// VXM_ROOT as the environment holds it when that is a relative path (set,
// not empty and not beginning with '/'), else "". The root itself is then
// taken from the working directory of its first use, but every child reads
// the relative value from its own: a program refuses to run with it.
std::string RelativeMachineRoot();

// Paths of live processes and the kernel's own nodes are never redirected.
bool IsPassThroughPath(std::string_view platformPath);

// Platform path -> host path. Relative paths are left alone (they follow
// the working directory, which is itself a host path).
std::string HostPath(std::string_view platformPath);

// Host path -> platform path (strips the root again).
std::string PlatformPath(std::string_view hostPath);

// A path handed to a child process as an argument.
inline std::string ChildArg(std::string_view platformPath) { return HostPath(platformPath); }

// "/a/./b/../c" -> "/a/c"; never climbs above "/".
std::string NormalizePath(std::string_view path);

}  // namespace vxm
