// Runs a piece of a test in a forked child: for code that changes the
// process itself (credentials) or must be seen from another process
// (locks). gtest cannot report from the child, so the body hands back a
// description of what went wrong, or "" when all was well.
#pragma once

#include <functional>
#include <string>

namespace vxm::test {

std::string RunInChild(const std::function<std::string()>& body);

}  // namespace vxm::test
