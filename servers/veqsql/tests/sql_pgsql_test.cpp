// What only the PostgreSQL back end has: the private cluster of the test
// run, a connection the server drops, and where a connect statement's
// password goes.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <thread>

#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlPgsql : public SqlTest {};

TEST_P(SqlPgsql, ClusterIsPrivate) {
  // No TCP port; one socket in a directory that only the cluster's owner
  // (and root) can enter; trust for local socket connections and nothing else.
  EXPECT_EQ(psql("postgres", "show listen_addresses"), "\n");
  EXPECT_EQ(psql("postgres", "show unix_socket_directories"), pgCluster() + "\n");
  EXPECT_EQ(psql("postgres", "select type, database, user_name, auth_method from pg_hba_file_rules"),
            "local|{all}|{all}|trust\n");
  struct stat st {};
  ASSERT_EQ(::stat(pgCluster().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_NE(st.st_uid, 0u);  // the server never runs as root
  // The databases veqsql makes are UTF-8 and sort byte by byte.
  EXPECT_EQ(srv().tool("t", "select pg_encoding_to_char(encoding), datcollate, datctype from pg_database "
                            "where datname = current_database()"),
            "UTF8|C|C\n");
}

TEST_P(SqlPgsql, DroppedConnectionIsReported) {
  ok("create table k (a int)");
  ok("insert into k values (1)");
  ok("commit");
  // The server ends veqsql's connection (as when it stops).
  const std::string killed = psql("postgres", "select pg_terminate_backend(pid) from pg_stat_activity where datname = '" +
                                                  srv().dbName("t") + "' and application_name = 'veqsql'");
  ASSERT_EQ(killed, "t\n");
  Reply r = sql("select count(*) into n from k");
  EXPECT_EQ(r.sr, 0);
  EXPECT_LT(std::stoi(r.sqlcode()), 0) << r.sqlcode();
  EXPECT_FALSE(r.sqlerrm().empty());
  // veqsql serves on: the use goes on failing until a database statement
  // connects again.
  EXPECT_LT(std::stoi(sql("insert into k values (2)").sqlcode()), 0);
  ok("database t");
  EXPECT_EQ(sql("select count(*) into n from k").val("n"), "+1");
}

// The processes whose environment or command line hold `text` (of those this
// user can read).
std::vector<std::string> processesHolding(const std::string &text) {
  std::vector<std::string> found;
  DIR *d = ::opendir("/proc");
  if (!d) return found;
  while (dirent *e = ::readdir(d)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    for (const char *f : {"environ", "cmdline"}) {
      // A process may end while it is read: what was read so far counts.
      const int fd = ::open((std::string("/proc/") + e->d_name + "/" + f).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      std::string all;
      char buf[4096];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
      ::close(fd);
      if (all.find(text) != std::string::npos) found.push_back(std::string(e->d_name) + "/" + f);
    }
  }
  ::closedir(d);
  return found;
}

TEST_P(SqlPgsql, ConnectPasswordGoesToTheConnectionOnly) {
  // veqsql was started with a PGPASSWORD in its environment: libpq never
  // takes it, and a client cannot read it through a host variable.
  start({{}, {{"PGPASSWORD", "fromTheEnvironment"}}});
  const std::string pw = "Pw" + std::to_string(::getpid()) + "x";
  ok("connect someone identified by " + pw + " using t");
  ok("create table p (a varchar(40))");
  ok("insert into p values (:$PGPASSWORD)");
  EXPECT_EQ(sql("select a from p").val("a"), "");
  EXPECT_EQ(processesHolding(pw), std::vector<std::string>{});
}

// A server that asks for a password in clear text and refuses every login:
// it records the passwords it is sent.
class PasswordServer {
 public:
  PasswordServer() {
    char tmpl[] = "/tmp/veqpw.XXXXXX";
    dir_ = ::mkdtemp(tmpl) ? tmpl : "";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = dir_ + "/.s.PGSQL.5432";
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ok_ = !dir_.empty() && fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
          ::listen(fd_, 8) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  ~PasswordServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    ::unlink((dir_ + "/.s.PGSQL.5432").c_str());
    ::rmdir(dir_.c_str());
  }
  bool ok() const { return ok_; }
  const std::string &dir() const { return dir_; }
  std::vector<std::string> passwords() {
    std::lock_guard<std::mutex> l(m_);
    return passwords_;
  }

 private:
  static bool readAll(int c, void *p, std::size_t n) {
    auto *b = static_cast<char *>(p);
    while (n > 0) {
      pollfd pf{c, POLLIN, 0};
      if (::poll(&pf, 1, 10000) <= 0) return false;
      const ssize_t got = ::read(c, b, n);
      if (got <= 0) return false;
      b += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  static uint32_t be32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
  }
  static void send(int c, char type, const std::string &body) {
    std::string m(1, type);
    const uint32_t n = static_cast<uint32_t>(body.size() + 4);
    for (int s = 24; s >= 0; s -= 8) m += static_cast<char>(n >> s & 0xFF);
    m += body;
    (void)!::write(c, m.data(), m.size());
  }
  void session(int c) {
    // The start-up message; a request for encryption is refused first.
    for (;;) {
      unsigned char len[4];
      if (!readAll(c, len, 4)) return;
      const uint32_t n = be32(len);
      if (n < 8 || n > 10000) return;
      std::string body(n - 4, '\0');
      if (!readAll(c, body.data(), body.size())) return;
      const uint32_t code = be32(reinterpret_cast<const unsigned char *>(body.data()));
      if (code == 80877103 || code == 80877104) {
        (void)!::write(c, "N", 1);
        continue;
      }
      break;
    }
    send(c, 'R', std::string("\0\0\0\3", 4));  // a clear-text password, please
    unsigned char head[5];
    if (!readAll(c, head, 5) || head[0] != 'p') return;
    const uint32_t n = be32(head + 1);
    if (n < 5 || n > 10000) return;
    std::string pw(n - 4, '\0');
    if (!readAll(c, pw.data(), pw.size())) return;
    if (!pw.empty() && pw.back() == '\0') pw.pop_back();
    {
      std::lock_guard<std::mutex> l(m_);
      passwords_.push_back(pw);
    }
    send(c, 'E', std::string("SFATAL\0C28P01\0Mpassword authentication failed\0\0", 47));
  }
  void serve() {
    while (!stop_) {
      pollfd pf{fd_, POLLIN, 0};
      if (::poll(&pf, 1, 100) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      session(c);
      ::close(c);
    }
  }
  std::string dir_;
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> passwords_;
};

TEST_P(SqlPgsql, ConnectPasswordReachesTheServer) {
  PasswordServer fake;
  ASSERT_TRUE(fake.ok());
  start({{}, {{"PGHOST", fake.dir()}}, {}, {}}, false);
  const Reply r = sql("connect someone identified by S3cret using t");
  EXPECT_EQ(r.sqlcode(), "-1");
  EXPECT_NE(r.sqlerrm().find("password authentication failed"), std::string::npos) << r.sqlerrm();
  const std::vector<std::string> got = fake.passwords();
  ASSERT_FALSE(got.empty());
  for (const std::string &p : got) EXPECT_EQ(p, "S3cret");
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlPgsql, ::testing::Values("pgsql"), sqltest::backendName);

}  // namespace
