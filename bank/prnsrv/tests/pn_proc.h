// PRNSRV as a real server for the tests: a pr2sim on a pty (its control
// lines written to its standard input, each waited for), the real
// ambassador with a capability entry that starts PRNSRV on a configuration
// of the case, and calls through the client call library. The link's waits
// run 50 times faster (VEQ_PR2_TIMESCALE), the order of events unchanged.
// The configuration is V:\PRNSRV.CFG, the drive V: the case's folder
// (capability parameters are short).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/upx.h"

namespace pntest {

// pr2sim (or another simulator of the same control lines, `prog`) with
// its recording in `dir`.
class Sim {
 public:
  explicit Sim(const std::string &dir, std::vector<std::string> extra = {}, const std::string &prog = PR2SIM) {
    rec_ = dir + "/rec.txt";
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      std::vector<std::string> a{prog, "-o", rec_};
      for (auto &x : extra) a.push_back(x);
      std::vector<char *> av;
      for (auto &x : a) av.push_back(x.data());
      av.push_back(nullptr);
      execv(av[0], av.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    path_ = line();
  }
  ~Sim() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  Sim(const Sim &) = delete;
  Sim &operator=(const Sim &) = delete;
  const std::string &path() const { return path_; }
  // A control line, done when its "ok" comes.
  bool ctl(const std::string &cmd) {
    const std::string l = cmd + "\n";
    if (write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return false;
    const std::string want = "ok " + cmd.substr(0, cmd.find(' '));
    return line() == want;
  }
  // What the printer has received, one command a line.
  std::string recording() {
    ctl("sync");
    return upftest::readFile(rec_);
  }
  // The recording from here on.
  void forget() { seen_ = recording().size(); }
  std::string since() { return recording().substr(seen_); }

 private:
  std::string line() {
    for (;;) {
      const auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return l;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) return "<none>";
      char b[256];
      const ssize_t n = read(out_, b, sizeof b);
      if (n <= 0) return "<none>";
      buf_.append(b, static_cast<std::size_t>(n));
    }
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string path_, rec_, buf_;
  std::size_t seen_ = 0;
};

// A printer configuration: the list, the printer TELLER1 of `type` with
// `positions`, and the rest as given.
inline std::string config(int type, const std::string &positions, const std::string &rest) {
  return "%%PRINTER-LIST\nPrinter01 = TELLER1\n\n%%TELLER1\nType = " + std::to_string(type) + "\n" + positions +
         "\n" + rest;
}

// Forms of the tests for a type-50 printer: PLAIN prints without text
// attributes, ATTR with them; both share the layout and print sets and
// have a SPECIAL and an MSF set.
inline std::string pr2Config() {
  return config(50, "DocumentStation = YES\nMSF = YES\n",
                "%%FORM-LIST\nForm01 = PLAIN\nForm02 = ATTR\n\n"
                "%%PLAIN\nTP50FormDef = TP50_PLAIN\n\n"
                "%%TP50_PLAIN\nLayoutPar = LAY\nPrintPar = PRT\nKWEPar = KWE\nMsfPar = MSF\nUseTextAttr = NO\n\n"
                "%%ATTR\nTP50FormDef = TP50_ATTR\n\n"
                "%%TP50_ATTR\nLayoutPar = LAY\nPrintPar = PRT\nKWEPar = KWE\nMsfPar = MSF\nUseTextAttr = YES\n\n"
                "%%LAY\nLineSpacing = 40\nTopMargin = 120\nNoOfLines = 20\n\n"
                "%%PRT\nFont = 3\n\n"
                "%%KWE\nKWEPos = 4\nKWENoOfLines = 20\nKWEMessage = \"Inserte la libreta\"\n\n"
                "%%MSF\nPassbookWidth = 180\n");
}

// The ambassador starting PRNSRV on `cfg` with the printer port `port`
// (and further start options), pr2sim standing for COM1.
class Session {
 public:
  explicit Session(const std::string &cfg, const std::string &port = "COM1:9600,ODD,8,1,200",
                   const std::string &opts = "-vvvvvs5000", std::vector<std::string> simArgs = {})
      : dir_(upftest::scratch("prnsrv")), sim_(dir_, std::move(simArgs)) {
    upftest::writeFile(dir_ + "/PRNSRV.CFG", cfg);
    tam_ = std::make_unique<tamtest::Tam>(
        "PRNSRV : fn=PRNSRV : us=multi : as=all : cl=bank : p1=-c : p2=\"V:\\PRNSRV.CFG\" : p3=-l : p4=TELLER1 : p5=-p : p6=\"" +
            port + "\" : p7=" + opts + "\n",
        std::vector<std::pair<std::string, std::string>>{
            {"TMP", dir_}, {"VEQ_DRIVE_V", dir_}, {"VEQ_COM1", sim_.path()}, {"VEQ_PR2_TIMESCALE", "50"}});
    setenv("VEQ_DCTIMEOUT", ",20", 1);
  }
  ~Session() { upx_end(); }
  bool ok() const { return tam_ && tam_->ok() && !sim_.path().empty() && sim_.path() != "<none>"; }
  Sim &sim() { return sim_; }
  const std::string &dir() const { return dir_; }
  // Calls a service (parameters 1 and up); its result.
  int call(const std::vector<std::string> &params) {
    for (std::size_t i = 0; i < params.size(); ++i) upx_pstr(static_cast<int>(i + 1), params[i].c_str());
    return upx_exch("PRNSRV");
  }
  std::string get(const char *item) const { return upftest::field("retd", item); }
  std::vector<std::string> items() const { return upftest::items("retd"); }
  std::string log() const { return upftest::readFile(dir_ + "/PRNSRVTELLER1.log"); }

 private:
  std::string dir_;
  Sim sim_;
  std::unique_ptr<tamtest::Tam> tam_;
};

}  // namespace pntest
