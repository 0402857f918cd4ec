// Sessions of two veqrepos processes on one dictionary: each client of the
// ambassador's single-usage service has a veqrepos process of its own, and
// both clients run on this node, so only the session number tells their
// session rows apart.
#include "repos_dict_fixture.h"

using namespace sqltest;
using namespace rdict;

namespace {

class TwoProcesses : public Dict {
 protected:
  std::string usage() const override { return "single"; }
  std::string rows() { return sql("select sess_id || ' ' || oper_id from %sess order by sess_id"); }
};

TEST_P(TwoProcesses, SessionsOfTwoProcessesSeeEachOtherAndKeepTheirRows) {
  // The second client is forked before this one connects, so that it makes
  // a connection, and gets a veqrepos process, of its own.
  Child other;
  create();
  ok({"type_put", "doc"});
  ok({"dict_release"});
  const RReply mine = ok({"obje_get_lock_soft", "retd", "doc", "x", "mine"});
  EXPECT_EQ(mine.r("sess_cnt"), "0");
  const std::string id = mine.r("objeID");
  std::string node = sql("select node_name from %sess");
  while (!node.empty() && (node.back() == '\n' || node.back() == ' ')) node.pop_back();
  ASSERT_EQ(rows(), "1 mine\n");

  // A row of this node left behind before the host's last boot: no process
  // can still serve it.
  sql("insert into %sess ( sess_id, node_name, st_time, obje_id, ol_time, dl_time, user_id, oper_id ) values ( 40, '" +
      node + "', 5, " + id + ", 5, 0, ' ', 'gone' )");

  // The second client starts the second process: its clean-up removes the
  // gone row but not the first client's live one, and its session gets a
  // number of its own.
  EXPECT_EQ(other.ask({"obje_get_lock_soft", "retd", "doc", "x", "theirs"}).substr(0, 2), "0 ");
  EXPECT_EQ(other.r("objeID"), id);
  EXPECT_EQ(other.r("sess_cnt"), "1");
  EXPECT_NE(other.r("sessions").find("reserved for: mine"), std::string::npos) << other.r("sessions");
  EXPECT_EQ(rows(), "1 mine\n2 theirs\n");

  // Each client sees the other's soft lock, and neither sees its own.
  const RReply again = ok({"obje_get_lock_soft", "retd", "doc", "x", "mine"});
  EXPECT_EQ(again.r("sess_cnt"), "1");
  EXPECT_NE(again.r("sessions").find("session 2 on " + node), std::string::npos) << again.r("sessions");
  EXPECT_NE(again.r("sessions").find("reserved for: theirs"), std::string::npos) << again.r("sessions");
  EXPECT_EQ(again.r("sessions").find("reserved for: mine"), std::string::npos) << again.r("sessions");

  // The soft lock of the other process's session blocks a remove here.
  ok({"obje_release_soft"});
  EXPECT_EQ(repos({"obje_remove", "doc", "x"}).sr, 217);
}

SQL_BACKENDS(TwoProcesses);

}  // namespace
