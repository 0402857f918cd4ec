// FILECOPY through the library loaded by module name: copies into files,
// into a test server's pipe (blocks as messages, a busy pipe), and into a
// pipe of another host by its node-form name through two gateways on
// loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kn_test_util.h"
#include "veq/kernel/pipe.h"
#include "veq/osd.h"

extern char **environ;

namespace fc_copy_test {

namespace fs = std::filesystem;
namespace k = veq::kernel;
using kn_test::patience;

std::string slurp(const std::string &path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// Serves clients one after another, as a server does, until the listener
// stops: the messages of each connection. A client that gave up waiting for
// its greeting (CopiaFichero's first open does not wait) may still have been
// taken by the instance, which then sees it close without a message; the
// client's next open is the following connection.
std::vector<std::vector<std::string>> serve(k::pipe_listener &lis) {
  std::vector<std::vector<std::string>> conns;
  for (;;) {
    k::pipe_instance inst;
    if (lis.new_instance(inst) != k::err::ok || inst.connect(patience) != k::err::ok) return conns;
    std::vector<std::string> &got = conns.emplace_back();
    for (bool open = true; open;) {
      std::string msg;
      bool more = true;
      while (open && more) {
        char buf[4096];
        std::size_t n = 0;
        open = inst.read(buf, sizeof buf, n, &more, patience) == k::err::ok && n > 0;
        msg.append(buf, open ? n : 0);
      }
      if (open) got.push_back(msg);
    }
  }
}

// The messages of the one connection that carried any; a failure when more
// than one did.
std::vector<std::string> one_client(const std::vector<std::vector<std::string>> &conns) {
  std::vector<std::string> got;
  std::size_t with = 0;
  for (const std::vector<std::string> &c : conns)
    if (!c.empty()) ++with, got = c;
  EXPECT_LE(with, 1u) << conns.size() << " connections";
  return got;
}

class Filecopy : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/fc_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("TMP", dir_.c_str(), 1);
    mod_ = osd_lib_load("FILECOPY");
    ASSERT_NE(mod_, nullptr);
    copy_ = reinterpret_cast<int32_t (*)(const char *, const char *)>(osd_lib_getFunc(mod_, "CopiaFichero"));
    ASSERT_NE(copy_, nullptr);
  }
  void TearDown() override {
    if (mod_) osd_lib_free(mod_);
    fs::remove_all(dir_);
  }
  std::string put(const std::string &name, const std::string &bytes) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string pipe_name(const char *what) { return std::string("\\PIPE\\FCTEST\\") + what + std::to_string(getpid()); }
  std::string log() { return slurp(dir_ + "/FILECOPY.LOG"); }

  std::string dir_;
  OSD_HMODULE mod_ = nullptr;
  int32_t (*copy_)(const char *, const char *) = nullptr;
};

TEST_F(Filecopy, IntoFiles) {
  struct row {
    const char *name, *source, *before;
    bool source_missing, dest_missing;
    int rc;
    const char *after;
  } rows[] = {
      {"empty source", "", "0123456789", false, false, 0, "0123456789"},
      {"longer file keeps its tail", "abc", "0123456789", false, false, 0, "abc3456789"},
      {"missing source", "", "0123456789", true, false, 5, "0123456789"},
      {"missing destination", "abc", nullptr, false, true, 10, nullptr},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    const std::string src = r.source_missing ? dir_ + "/none.src" : put("in.src", r.source);
    const std::string dst = dir_ + "/out.dst";
    fs::remove(dst);
    if (!r.dest_missing) put("out.dst", r.before);
    EXPECT_EQ(copy_(src.c_str(), dst.c_str()), r.rc);
    if (r.after) {
      EXPECT_EQ(slurp(dst), r.after);
    } else {
      EXPECT_FALSE(fs::exists(dst));  // never created
    }
  }
  // A folder is no source; a big file goes whole.
  EXPECT_EQ(copy_(dir_.c_str(), put("x.dst", "").c_str()), 5);
  std::string big(100000, 'q');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
  put("big.dst", "");
  EXPECT_EQ(copy_(put("big.src", big).c_str(), (dir_ + "/big.dst").c_str()), 0);
  EXPECT_EQ(slurp(dir_ + "/big.dst"), big);
  EXPECT_EQ(copy_(nullptr, (dir_ + "/big.dst").c_str()), 5);
  EXPECT_EQ(copy_(put("y.src", "y").c_str(), nullptr), 10);
}

TEST_F(Filecopy, IntoAServersPipeInMessagesOfAtMost2048Bytes) {
  const std::string name = pipe_name("copy");
  for (std::size_t size : {std::size_t{0}, std::size_t{2048}, std::size_t{5000}}) {
    SCOPED_TRACE(size);
    std::string data(size, 'd');
    for (std::size_t i = 0; i < size; i += 13) data[i] = static_cast<char>('A' + i % 26);
    // One instance, as the copy needs no more.
    k::pipe_listener lis;
    ASSERT_EQ(k::pipe_listener::create(name, 1, lis), k::err::ok);
    auto server = std::async(std::launch::async, [&] { return serve(lis); });
    EXPECT_EQ(copy_(put("p.src", data).c_str(), name.c_str()), 0);
    // The copy returns once the server has read every byte.
    lis.stop();
    const std::vector<std::string> got = one_client(server.get());
    std::string joined;
    for (const std::string &m : got) {
      EXPECT_LE(m.size(), 2048u);
      EXPECT_GT(m.size(), 0u);
      joined += m;
    }
    EXPECT_EQ(got.size(), (size + 2047) / 2048);
    EXPECT_EQ(joined, data);
  }
  // No server: 10.
  EXPECT_EQ(copy_(put("q.src", "q").c_str(), pipe_name("nobody").c_str()), 10);
}

TEST_F(Filecopy, APipeBusyFourTimesGives10AfterThreeWaits) {
  const std::string name = pipe_name("busy");
  k::pipe_listener lis;
  ASSERT_EQ(k::pipe_listener::create(name, 1, lis), k::err::ok);
  // The one instance serves another client for the whole test.
  k::pipe_instance inst;
  ASSERT_EQ(lis.new_instance(inst), k::err::ok);
  auto served = std::async(std::launch::async, [&] { return inst.connect(patience); });
  k::pipe_end other;
  ASSERT_EQ(k::pipe_open(name, other, patience), k::err::ok);
  ASSERT_EQ(served.get(), k::err::ok);
  // The busy lines are written from level 2 on.
  reinterpret_cast<void (*)(int, int)>(osd_lib_getFunc(mod_, "ChangeVerbose"))(0, 2);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(copy_(put("b.src", "busy").c_str(), name.c_str()), 10);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(6000));
  const std::string l = log();
  std::size_t waits = 0;
  for (std::size_t at = l.find("OCUPADA"); at != std::string::npos; at = l.find("OCUPADA", at + 1)) ++waits;
  EXPECT_EQ(waits, 3u) << l;
  EXPECT_NE(l.find("No se pudo abrir la pipe"), std::string::npos) << l;
}

// A program started with extra environment entries, its output on a pipe.
kn_test::helper start(const std::string &program, const std::vector<std::string> &args,
                      const std::map<std::string, std::string> &env) {
  std::map<std::string, std::string> all;
  for (char **e = environ; *e; ++e) {
    const std::string kv = *e;
    if (const auto eq = kv.find('='); eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto &[n, v] : env) all[n] = v;
  kn_test::helper h;
  int o[2];
  EXPECT_EQ(pipe2(o, O_CLOEXEC), 0);
  k::spawn_options so;
  so.program = program;
  so.argv = {program};
  so.argv.insert(so.argv.end(), args.begin(), args.end());
  for (const auto &[n, v] : all) so.env.push_back(n + "=" + v);
  so.stdout_fd = o[1];
  EXPECT_EQ(k::spawn(so, h.proc), k::err::ok);
  close(o[1]);
  h.out.reset(o[0]);
  return h;
}

TEST_F(Filecopy, IntoAPipeOfAnotherHostThroughTheGateways) {
  // Host A is this process's run directory, host B a second one; each has
  // its gateway on loopback. The copy runs on host B (bankcall) into the
  // node-form name of a pipe served here on host A.
  std::string run_a;
  ASSERT_EQ(k::rundir(run_a), k::err::ok);
  const std::string run_b = run_a + ".fc" + std::to_string(getpid());
  const std::string secret = put("secret", "a shared secret of this test, 40 bytes!!");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  std::string ports[2];
  std::vector<kn_test::helper> gateways;
  for (int i = 0; i < 2; ++i) {
    gateways.push_back(start(KN_PIPED, {},
                             {{"VEQ_RUNDIR", i == 0 ? run_a : run_b},
                              {"VEQ_PIPED_LISTEN", "127.0.0.1:0"},
                              {"VEQ_PIPED_SECRET_FILE", secret}}));
    const std::string l = gateways.back().line();
    ASSERT_EQ(l.rfind("veqpiped: listening on 127.0.0.1:", 0), 0u) << l;
    ports[i] = l.substr(l.rfind(':') + 1);
  }
  const std::string local = pipe_name("net");
  k::pipe_listener lis;
  ASSERT_EQ(k::pipe_listener::create(local, 1, lis), k::err::ok);
  auto server = std::async(std::launch::async, [&] { return serve(lis); });
  const std::string data(5000, 'n');
  const std::string remote = "\\node\\HOSTA\\FCTEST\\net" + std::to_string(getpid());
  kn_test::helper copy = start(BANKCALL, {"FILECOPY", "CopiaFichero", put("n.src", data), remote},
                               {{"VEQ_RUNDIR", run_b},
                                {"VEQ_PIPED_NODES", "HOSTA=127.0.0.1:" + ports[0] + ",HOSTB=127.0.0.1:" + ports[1]},
                                {"VEQ_PIPED_SECRET_FILE", secret}});
  EXPECT_EQ(copy.line(), "CopiaFichero = 0");
  k::exit_status st;
  ASSERT_EQ(copy.proc.wait(st, patience), k::err::ok);
  EXPECT_EQ(st.code, 0);
  lis.stop();
  const std::vector<std::string> got = one_client(server.get());
  std::string joined;
  for (const std::string &m : got) {
    EXPECT_LE(m.size(), 2048u);
    joined += m;
  }
  EXPECT_EQ(joined, data);
  for (kn_test::helper &g : gateways) g.kill();
  fs::remove_all(run_b);
}

}  // namespace fc_copy_test
