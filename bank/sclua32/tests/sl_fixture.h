// The fixture of SCLUA32's tests: a host simulator of the case on loopback
// and a node table that reaches it (LU LU0A, LU0B ... on link LINKA).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "snahost_sim.h"
#include "veq/sc.h"
#include "veq/sna.h"

extern "C" {
uint16_t SC_SESS_INIT(uint32_t *, int32_t);
uint16_t SC_OPEN(uint32_t *, int32_t, const char *, const char *, int32_t, uint32_t *, uint32_t *);
uint16_t SC_CLOSE(uint32_t *, int32_t, uint32_t *);
uint16_t SC_CONTROL(uint32_t, int32_t, void **);
uint16_t SC_SET(uint32_t, int32_t, void **);
uint16_t SC_SEND(uint32_t, int32_t, void *, int32_t, uint32_t *);
uint16_t SC_RECEIVE(uint32_t, void *, int32_t *, int32_t, uint32_t *);
uint16_t SC_ASC2EB(void *, void *, int32_t, uint32_t *);
uint16_t SC_EB2ASC(void *, void *, int32_t, uint32_t *);
void SC_ERR_MESS(uint16_t, uint32_t, char *, char *);
void sclua32_set_clock(veq::kernel::clock *);
void sclua32_set_stamp(void (*)(int *));
void sclua32_set_timeout_hook(void (*)(lua_verb_record *));
}

class SlHost : public ::testing::Test {
 protected:
  void start(const std::string &script) {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());  // a case that starts again
    char tmpl[] = "/tmp/sclua32_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    // The link table is the run folder's: each case has its own.
    ::mkdir((dir_ + "/run").c_str(), 0700);
    ::setenv("VEQ_RUNDIR", (dir_ + "/run").c_str(), 1);
    host_ = std::make_unique<veq::sna::host_sim>(script);
    const int port = host_->start(0);
    ASSERT_GT(port, 0);
    const std::string node = dir_ + "/node.txt";
    std::ofstream(node) << "link LINKA 127.0.0.1 " << port << "\n"
                        << "lu LU0A LINKA\nlu LU0B LINKA\nlu LU2A LINKA\n";
    ::setenv("VEQ_SNANODE", node.c_str(), 1);
    sna_node_reload();
  }
  void TearDown() override {
    if (host_) host_->stop();
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  // The record lines whose unit (the fourth field) starts with `ru`.
  std::vector<std::string> units(const std::string &ru) {
    std::vector<std::string> out;
    for (const auto &l : host_->record()) {
      const auto p = l.rfind(' ');
      if (l.compare(p + 1, ru.size(), ru) == 0) out.push_back(l);
    }
    return out;
  }
  uint16_t open0(uint32_t &sd, const char *lu = "LU0A", const char *app = "CICSA", int type = 0) {
    uint32_t sid = 0, sec = 0;
    return SC_OPEN(&sd, type, lu, app, 5000, &sid, &sec);
  }
  std::string dir_;
  std::unique_ptr<veq::sna::host_sim> host_;
};

// "CICSA" in EBCDIC.
inline const std::string kCicsa = "C3C9C3E2C1";
