// The cluster's node-status file (/tmp/ha/ha_node_status) on a running
// two-node cluster: the words of a named node and of the configured ones,
// and the node and cluster states made from them.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_root.h"
#include "ha/ha.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  const std::string pid = std::to_string(::getpid()) + "\n";
  root.Write(HA_RUNNING_MARKER, "");
  root.Write(HA_HOSTNAME_FILE_TMP, "nodeA\n");
  root.Write(HA_CONF_FILE, "host0=\"nodeA\"\nhost1=\"nodeB\"\n");
  root.Write(HA_COROSYNC_PID, pid);
  root.Write(HA_PACEMAKER_PID, pid);
  FuzzedDataProvider in(data, size);
  const std::string host = in.ConsumeRandomLengthString(HA_HOSTNAME_SIZE * 2);
  root.Write(HA_NODE_STATUS_FILE, in.ConsumeRemainingBytesAsString());

  for (const char* name : {host.c_str(), "nodeA", "nodeB", ""}) HANodeStatusRead(name);
  for (int type = 0; type <= HA_NODE_RIGHT + 1; ++type) HANodeStateGet(type);
  HAClusterStateGet();
  return 0;
}
