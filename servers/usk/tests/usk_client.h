// The small servers in real processes: the ambassador (tam_fixture.h) with a
// capability file naming the servers staged beside it, and a client that
// calls them through the client call library and reads the whole reply.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../veqtam/tests/tam_fixture.h"
#include "veq/upx.h"

namespace usktest {

// Puts a FIFO in place of the one object file below dir; its path, empty
// when dir does not hold exactly one file.
inline std::string fifoInPlaceOfTheObject(const std::string &dir) {
  std::vector<std::filesystem::path> files;
  for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  if (files.size() != 1 || !std::filesystem::remove(files[0]) || ::mkfifo(files[0].c_str(), 0600) != 0) return {};
  return files[0].string();
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// One request parameter after the server name: a text, or a buffer of
// named text fields.
struct Arg {
  bool buffer = false;
  std::string text;
  Fields fields;
  Arg(const char *t) : text(t) {}
  Arg(std::string t) : text(std::move(t)) {}
  Arg(Fields f) : buffer(true), fields(std::move(f)) {}
};

struct Reply {
  int sr = 0;
  std::map<std::string, Fields> buffers;  // items of each result buffer in order
  // The value of an item, or "<none>".
  std::string get(const std::string &buffer, const std::string &name) const {
    auto b = buffers.find(buffer);
    if (b != buffers.end())
      for (const auto &kv : b->second)
        if (kv.first == name) return kv.second;
    return "<none>";
  }
  std::string retd(const std::string &name) const { return get("retd", name); }
  std::string stat(const std::string &name) const { return get("stat", name); }
  const Fields &items(const std::string &buffer) const {
    static const Fields none;
    auto b = buffers.find(buffer);
    return b == buffers.end() ? none : b->second;
  }
  // How often an item occurs in a buffer.
  int count(const std::string &buffer, const std::string &name) const {
    int n = 0;
    for (const auto &kv : items(buffer)) n += kv.first == name;
    return n;
  }
};

// Calls the server with the arguments (the first is the function name);
// named: further result buffers to read besides "retd" and "stat".
inline Reply call(const std::string &server, const std::vector<Arg> &args,
                  const std::vector<std::string> &named = {}) {
  Reply r;
  for (size_t i = 0; i < args.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    if (!args[i].buffer) {
      upx_pstr(index, args[i].text.c_str());
      continue;
    }
    for (const auto &f : args[i].fields) upx_pfld(index, f.first.c_str(), f.second.c_str());
  }
  r.sr = upx_exch(server.c_str());
  std::vector<std::string> buffers{"retd", "stat"};
  buffers.insert(buffers.end(), named.begin(), named.end());
  for (const auto &b : buffers) {
    char **list = nullptr;
    if (upx_glst(b.c_str(), &list) != 0 || !list) continue;
    Fields &out = r.buffers[b];
    for (char **p = list; *p; ++p) {
      const std::string s = *p;
      const size_t eq = s.find('=');
      out.emplace_back(s.substr(0, eq), eq == std::string::npos ? "" : s.substr(eq + 1));
    }
    std::free(list);
  }
  return r;
}

// The capability lines of the small servers: one instance per client for
// those that keep a client's state, shared for the others.
inline std::string capabilities() {
  return "veqcas : fn=veqcas : us=multi : as=all\n"
         "vequks : fn=vequks : us=multi : as=all\n"
         "veqcts : fn=veqcts : us=multi : as=all\n"
         "veqskc : fn=veqskc : us=single\n"
         "veqdoc : fn=veqdoc : us=single\n"
         "veqchart : fn=veqchart : us=single\n"
         "vequpss : fn=vequpss : us=multi : as=all\n"
         "vequpsone : fn=vequpss : us=single\n";
}

// A test with the ambassador on the small servers' capabilities (and the
// given environment); the client's connections end with the test, so that
// one instance per client does not outlive its ambassador.
class ServerTest : public ::testing::Test {
 protected:
  explicit ServerTest(const std::vector<std::pair<std::string, std::string>> &env = {}) : tam_(capabilities(), env) {}
  void SetUp() override { ASSERT_TRUE(tam_.ok()) << tam_.early(); }
  void TearDown() override { upx_end(); }
  tamtest::Tam tam_;
};

// A private folder under the run directory, emptied.
inline std::string scratch(const std::string &what) {
  const std::string d = tamtest::runDir() + "/" + what + "_" + tamtest::caseName() + "_" + std::to_string(getpid());
  std::system(("rm -rf '" + d + "' && mkdir -p '" + d + "'").c_str());
  return d;
}

// A new object directory. Object paths are short (the object-file handler
// refuses long ones), so it lies under /tmp whatever the run directory is.
inline std::string objdir(const std::string &what) {
  std::string t = "/tmp/" + what + "XXXXXX";
  return mkdtemp(t.data()) ? t : std::string();
}

// A program run to its end: its exit status and what it wrote.
inline int run(const std::string &cmd, std::string *out) {
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    if (out) out->append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace usktest
