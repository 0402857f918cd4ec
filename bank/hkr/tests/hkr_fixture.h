// HKR as a real server process for the tests: the test ambassador names a
// pipe, HKR starts on it with libscsim.so as its session library (playing
// the host from a script of the case) and a TMP folder of the case, which
// also stands for drive C: (so "c:\tmp" is <case>/tmp).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "upf_proc.h"

namespace hkrtest {

using namespace upftest;

// The lines of a text.
inline std::vector<std::string> textLines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) out.push_back(s);
  return out;
}

class Hkr : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tam_.ok());
    dir_ = scratch("hkr");
    tmp_ = dir_ + "/tmp";
    ::mkdir(tmp_.c_str(), 0700);
    tmpEnv_ = "TMP=" + tmp_;
  }
  // Starts HKR on the pipe of `name` with the script's text.
  void start(const std::vector<std::string> &args, const std::string &script = "", const std::string &name = "h1") {
    writeFile(dir_ + "/" + name + ".sim", script);
    clearCalls(name);
    servers_.push_back(std::make_unique<Server>(
        "HKR", name, args,
        std::vector<std::string>{tmpEnv_, "VEQ_DRIVE_C=" + dir_, "VEQ_LIBPATH=" + std::string(SCSIM_DIR),
                                 "SCSIM_SCRIPT=" + dir_ + "/" + name + ".sim", "SCSIM_LOG=" + simLog(name)}));
  }
  std::string simLog(const std::string &name = "h1") const { return dir_ + "/" + name + ".calls"; }
  std::vector<std::string> calls(const std::string &name = "h1") const { return lines(simLog(name)); }
  // The calls of the session library that start with `what`.
  std::vector<std::string> callsOf(const std::string &what, const std::string &name = "h1") const {
    std::vector<std::string> out;
    for (const auto &l : calls(name))
      if (l.rfind(what, 0) == 0) out.push_back(l);
    return out;
  }
  void clearCalls(const std::string &name = "h1") const { std::remove(simLog(name).c_str()); }
  std::string trace(const std::string &lname = "HKRT") const { return readFile(tmp_ + "/" + lname + ".log"); }
  std::string errors(const std::string &lname = "HKRT") const { return readFile(tmp_ + "/" + lname + ".err"); }
  int call(const std::string &fn, const std::vector<Param> &params = {}, const std::string &name = "h1") {
    return callWith(name, fn, params);
  }
  // allocate with names given.
  int allocate(const std::string &name = "h1") {
    return call("allocate", {Param{{"alloc_luname", "LU01"}, {"alloc_hostname", "HOSTAPP"}}}, name);
  }
  std::vector<std::string> conf(const std::string &section, const std::string &body) {
    writeFile(dir_ + "/hkr.cfg", "%%" + section + "\n" + body);
    return {"-c", dir_ + "/hkr.cfg"};
  }

  Ambassador tam_{{"h1", "h2"}};
  std::string dir_, tmp_;
  std::string tmpEnv_ = "TMP=";  // set to this case's folder in SetUp
  std::vector<std::unique_ptr<Server>> servers_;
};

// Start arguments of the usual case: trace HKRT.log at level 5, the stand-in
// library.
inline std::vector<std::string> args(std::vector<std::string> more = {}) {
  std::vector<std::string> a{"-vvvvv", "-l", "HKRT", "-mSCSIM"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

}  // namespace hkrtest
