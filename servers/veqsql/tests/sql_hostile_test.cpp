// veqsql and its ambassador under careless or hostile local clients: other
// clients are still answered at once.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "../../../platform/kernel/tests/kn_raw_socket.h"
#include "sql_fixture.h"

using namespace sqltest;
using Clock = std::chrono::steady_clock;

namespace {

// The pipe name of the running veqsql of srv (empty when none).
std::string sqlPipe(SqlServer &srv) {
  for (pid_t k : srv.tam().servers()) {
    const auto env = tamtest::environOf(k);
    if (tamtest::envVal(env, "UPS_NAME") == "veqsql") return "\\PIPE" + tamtest::envVal(env, "UPS_PORT");
  }
  return {};
}

// A call of another client process through the ambassador (upxcall,
// bounded by 30 s): its seconds, and whether it succeeded.
double callFromOutside(const std::string &stmt, bool *ok) {
  const auto t0 = Clock::now();
  const std::string out = shell("timeout 30 " + std::string(UPXCALL) + " veqsql " + quoteShell(stmt) +
                                " >/dev/null 2>&1; echo $?");
  *ok = out == "0\n";
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

// 300 connections that never send, on the ambassador's pipe and on
// veqsql's: a call through both is answered within 2 s.
TEST(SqlHostile, IdleConnectionsLockNoClientOut) {
  SqlServer srv("sqlite");
  ASSERT_TRUE(srv.ok());
  setenv("VEQ_DCTIMEOUT", ",30", 1);
  ASSERT_EQ(sql("create database t").sqlcode(), "+0");
  const std::string pipe = sqlPipe(srv);
  ASSERT_FALSE(pipe.empty());
  kntest::idle_flood onTam("\\PIPE" + std::string(std::getenv("TAM_PORT")), 300);
  kntest::idle_flood onSql(pipe, 300);
  ASSERT_EQ(onTam.fds.size(), 300u);
  ASSERT_EQ(onSql.fds.size(), 300u);
  for (int round = 0; round < 3; ++round) {
    bool ok = false;
    const double took = callFromOutside("database t", &ok);
    EXPECT_TRUE(ok) << "round " << round;
    EXPECT_LT(took, 2.0) << "round " << round;
    std::printf("call under 2 x 300 idle connections: %.3f s\n", took);
  }
}
