// SCRNSRV as it runs: hostsim3270 hosts on the loopback, the real
// ambassador starting SCRNSRV from a capability line with the hosts in its
// environment, and requests through the client call library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hl_sim.h"
#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/kernel/process.h"

namespace sctest {

// The test host: sign-on, menu, a screen that clears its notice after two
// seconds, and a sign-on the host sits on for a minute.
inline const char *kScript = R"(screen signon
text 1 2 "SIGN ON"
text 3 2 "USER:"
field 3 10 8 user
text 5 2 "PROTECTED"
field 24 80 1 corner
on ENTER user=STUCK goto signon delay 60
on ENTER user=SLOW goto notice delay 2
on ENTER goto menu
end
screen menu
text 1 2 "MAIN MENU {user}"
text 6 2 "BALANCE: 100"
field 2 2 5 opt
cursor 2 2
on PF3 goto signon
end
screen notice
text 1 2 "NOTICE WAIT"
field 2 2 5 opt
after 2 goto menu
end
)";

inline const char *kOtherScript = R"(screen other
text 1 2 "OTHER HOST"
field 2 2 5 opt
end
)";

using Fields = std::vector<std::pair<std::string, std::string>>;

class Session {
 public:
  explicit Session(const std::string &opts = "p1=-v : p2=vvvvv",
                   std::vector<std::pair<std::string, std::string>> env = {})
      : dir_(upftest::scratch("scrnsrv")), a_(dir_ + "/a", withDir(dir_ + "/a", kScript)),
        b_(dir_ + "/b", withDir(dir_ + "/b", kOtherScript)) {
    std::vector<std::pair<std::string, std::string>> e{
        {"TMP", dir_}, {"VEQ_HLLAPI_A", a_.addr()}, {"VEQ_HLLAPI_B", a_.addr()}, {"VEQ_HLLAPI_C", b_.addr()}};
    e.insert(e.end(), env.begin(), env.end());
    tam_ = std::make_unique<tamtest::Tam>("SCRNSRV : fn=SCRNSRV : us=multi : as=all : cl=bank : " + opts + "\n", e);
    setenv("VEQ_DCTIMEOUT", ",20", 1);
  }
  ~Session() { upx_end(); }
  bool ok() const { return tam_ && tam_->ok() && !a_.addr().empty() && !b_.addr().empty(); }
  const std::string &dir() const { return dir_; }
  tamtest::Tam &tam() { return *tam_; }
  // Calls command `code` with the fields as its buffer; "ret_lu2".
  std::string call(const std::string &code, const Fields &fields) {
    upx_pstr(1, code.c_str());
    if (fields.empty()) upx_pfld(2, "#\x01", "");  // a buffer without parameters
    for (const auto &[n, v] : fields) upx_pfld(2, n.c_str(), v.c_str());
    upx_exch("SCRNSRV");
    return upftest::field("stat", "ret_lu2");
  }
  std::string log() const { return upftest::readFile(dir_ + "/LU2.LOG"); }
  // The s3270 processes the server has started.
  std::vector<pid_t> emulators() const {
    std::vector<pid_t> kids, out;
    veq::kernel::process_descendants(tam_->pid(), kids);
    for (pid_t k : kids) {
      veq::kernel::process_info i;
      if (veq::kernel::process_info_of(k, i) == veq::kernel::err::ok && i.name == "s3270") out.push_back(k);
    }
    return out;
  }

 private:
  static std::string withDir(const std::string &d, const char *script) {
    std::system(("mkdir -p '" + d + "'").c_str());
    return script;
  }
  std::string dir_;
  hltest::HostSim a_, b_;
  std::unique_ptr<tamtest::Tam> tam_;
};

inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

inline std::size_t count(const std::string &text, const std::string &part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace sctest
