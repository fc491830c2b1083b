// A machine root for the cluster library: the package's markers, its
// configuration, host names, the cluster stack's pid files, the node
// status file, and stub cluster-manager tools that keep a little state
// beside themselves (children started with the usual fork options see
// only PATH and the working directory "/").
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/root.h"

namespace vxm::test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class HaRoot : public TestRoot {
 public:
  HaRoot();

  void Running() const { Write("/tmp/.ha.running", ""); }
  // key="value" lines, as the package writes its configuration.
  void Conf(const Pairs& pairs) const;
  void Hostname(const std::string& name) const { Write("/tmp/.ha.hostname.original", name + "\n"); }
  // This machine is `self`, the left node nodeA and the right node nodeB.
  void TwoNodes(const std::string& self = "nodeA") const;
  // Pid files naming this (live) process; a missing file is a dead one.
  void Stack(bool corosync, bool pacemaker) const;
  void NodeStatus(const std::string& text) const { Write("/tmp/ha/ha_node_status", text); }

  // cibadmin keeping location constraint ids in cib.state: --create adds
  // the id of its XML text, --delete removes the id of its XPath, any
  // other call answers 0 for a listed id and 105 for another; the is-managed query
  // answers 0 while ip.unmanaged exists. Any query exits with the code in
  // cib.rc when that file exists.
  void StubCib() const;
  // crm_resource: --locate answers as the calls of kind locate.<resource>
  // (exit 234 when nothing is set); --set-parameter is-managed creates or
  // removes ip.unmanaged beside cibadmin.
  void StubCrmResource() const;
  void Locate(const std::string& resource, const std::string& lines, int rc = 0) const;
  // crm answers as kind crm.<word> ("node online nodeA" and "-F node
  // online nodeA" are crm.online, "configure delete x" crm.configure);
  // crm_node as list (--list), mesg (--node) or remove (-R); any kind
  // without answers prints nothing and exits with 0.
  void StubCrm() const;
  void StubCrmNode() const;

  // What one call of a scripted stub does: print `out`, exit with `rc`,
  // and first replace the node status file with `status` when it is set.
  struct Answer {
    std::string out;
    int rc = 0;
    std::optional<std::string> status;
  };
  // The n-th call of a kind gets answers[n-1]; once they run out, the last
  // one stands. The stubs count the calls in files beside themselves.
  void Answers(const std::string& kind, const std::vector<Answer>& answers) const;
  // The IPaddr2 agent exits with the code in agent.<word>.rc, else 0.
  void StubAgent(int stopRc = 0, int startRc = 0) const;

  std::vector<std::vector<std::string>> Calls(const std::string& tool) const;
  // Syslog lines holding `text`.
  bool Logged(const std::string& text) const { return Contains(SyslogLines(), text); }
};

}  // namespace vxm::test
