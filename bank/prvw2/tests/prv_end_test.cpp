// Ending processes the snapshot showed: a tree of processes the test
// starts ends grandchild first, then the children, then the parent; a
// process whose start time differs from the snapshot's (its id reused) is
// never signalled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>

#include "veq/kernel/process.h"
#include "veq/prvw2.h"

namespace prv_end_test {

namespace kn = veq::kernel;
using namespace prvw2;

int32_t node_of(const prv_snapshot &s, pid_t pid) {
  for (size_t i = 1; i < s.nodes.size(); ++i)
    if (s.nodes[i].pid == pid) return static_cast<int32_t>(i);
  return -1;
}

// Snapshots until the node of `pid` has `children` children with
// `grandchildren` among them, or a generous while has passed.
bool wait_tree(prv_snapshot &s, pid_t pid, int children, int grandchildren) {
  for (int i = 0; i < 2000; ++i) {
    if (prv_take_snapshot(s) == 0) {
      const int32_t n = node_of(s, pid);
      if (n >= 0 && s.nodes[static_cast<size_t>(n)].children == children) {
        int g = 0;
        for (int32_t c = s.nodes[static_cast<size_t>(n)].first_child; c >= 0; c = s.nodes[static_cast<size_t>(c)].next)
          g += s.nodes[static_cast<size_t>(c)].children;
        if (g == grandchildren) return true;
      }
    }
    kn::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(PrvEnd, TreeEndsGrandchildThenChildrenThenParent) {
  // parent: sh; children: a sleep and a subshell; grandchild: the
  // subshell's sleep.
  kn::spawn_options o;
  o.program = "/bin/sh";
  o.argv = {"sh", "-c", "sleep 300 & (sleep 300 & wait) & wait"};
  kn::child parent;
  ASSERT_EQ(kn::spawn(o, parent), kn::err::ok);
  prv_snapshot s;
  ASSERT_TRUE(wait_tree(s, parent.pid(), 2, 1));
  const int32_t p = node_of(s, parent.pid());
  const std::vector<int32_t> order = prv_tree_order(s, p);
  ASSERT_EQ(order.size(), 4u);
  const prv_node &first = s.nodes[static_cast<size_t>(order[0])];
  EXPECT_EQ(s.nodes[static_cast<size_t>(first.parent)].parent, p);  // the grandchild
  EXPECT_EQ(s.nodes[static_cast<size_t>(order[1])].parent, p);
  EXPECT_EQ(s.nodes[static_cast<size_t>(order[2])].parent, p);
  EXPECT_EQ(order[3], p);
  // A shell waiting for a child that ended may end by itself before its
  // turn: then there is nothing left to signal.
  for (size_t k = 0; k < order.size(); ++k) {
    const prv_node &n = s.nodes[static_cast<size_t>(order[k])];
    const int rc = prv_end_process(n.pid, n.start_time);
    if (k == 0)
      EXPECT_EQ(rc, 0) << n.pid;
    else
      EXPECT_TRUE(rc == 0 || rc == ESRCH) << n.pid << " " << rc;
  }
  kn::exit_status st{};
  ASSERT_EQ(parent.wait(st, std::chrono::seconds(60)), kn::err::ok);
  for (int32_t i : order) EXPECT_EQ(kn::process_wait_end(s.nodes[static_cast<size_t>(i)].pid, std::chrono::seconds(60)), kn::err::ok);
  // A node without children ends alone.
  EXPECT_EQ(prv_tree_order(s, order[1]), std::vector<int32_t>{order[1]});
}

TEST(PrvEnd, AReusedProcessIdIsNeverSignalled) {
  kn::spawn_options o;
  o.program = "/bin/sleep";
  o.argv = {"sleep", "300"};
  kn::child c;
  ASSERT_EQ(kn::spawn(o, c), kn::err::ok);
  kn::process_info info;
  ASSERT_EQ(kn::process_info_of(c.pid(), info), kn::err::ok);
  // The snapshot's process had another start time: this one is not it.
  EXPECT_EQ(prv_end_process(c.pid(), info.start_time + 1), ESRCH);
  EXPECT_TRUE(kn::process_alive(c.pid(), info.start_time));
  EXPECT_EQ(prv_end_process(c.pid(), info.start_time), 0);
  kn::exit_status st{};
  ASSERT_EQ(c.wait(st, std::chrono::seconds(60)), kn::err::ok);
  // Gone now: nothing to signal.
  EXPECT_EQ(prv_end_process(c.pid(), info.start_time), ESRCH);
  EXPECT_EQ(prv_end_process(1, 0), EINVAL);
}

}  // namespace prv_end_test
