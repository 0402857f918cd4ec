// The system-dialogue tests: the runtime root with a dialogue open (the
// section manager's fixture, the real editors of data and ruler sections),
// customizing texts named after their keys, keys given beforehand (a read
// past them ends with 3/0) and the real filing handler, whose subroutine
// "VEQDOC.filing" is a stand-in answering from a table: the request's
// function and flags as the handler's block holds them give the answer's
// "rc" and its further items. Other subroutines may be stood in for by
// name (euitest::g_subs).
#pragma once

#include "../../ssm/tests/ssm_fixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/eui.h"
#include "veq/srh.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/vth_key.h"

namespace euitest {

using Request = std::pair<int, int>;  // function, flags
// The answers' "rc" by request (g_missing when absent; "init" and "open"
// answer 0), their further items ("KOZ_B06", "mode", "dp" ...).
inline std::map<Request, int> g_answers;
inline std::map<Request, std::map<std::string, std::string>> g_items;
inline int g_missing = 2;
// The requests that reached the subroutine, "init" and "open" left out,
// and the document name of each.
inline std::vector<Request> g_asked;
inline std::vector<std::string> g_docs;
inline int g_token = 0;
inline TLV_ADM *g_veqdoc = nullptr;
inline COM_RTBRIDGE g_real{};
// Further stand-ins by subroutine name: each gets the dialogue, section and
// step buffers it was run with and answers the interpreter's end state (0
// a good end).
using Sub = std::function<int(TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step)>;
inline std::map<std::string, Sub> g_subs;
struct SubRun {
  const Sub *sub;
  TLV_ADM *dial, *sect, *step;
  int state;
};
inline SubRun g_run{};

inline void put(TLV_ADM *h, const char *name, const std::string &v) {
  tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}

// The stand-in: "VEQDOC.filing" is ours, every other subroutine the
// runtime's.
inline void *newSubr(const char *name) {
  if (std::string(name) == "VEQDOC.filing") return &g_token;
  if (const auto it = g_subs.find(name); it != g_subs.end()) {
    g_run = {&it->second, nullptr, nullptr, nullptr, 0};
    return &g_run;
  }
  return g_real.basNewSubr != nullptr ? g_real.basNewSubr(name) : nullptr;
}
inline void fillPb(void *pb, const char *file, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step, int *kt, int *kv, int dbg,
                   void *user) {
  if (pb == &g_token) {
    g_veqdoc = dial;
  } else if (pb == &g_run) {
    g_run.dial = dial;
    g_run.sect = sect;
    g_run.step = step;
  } else if (g_real.basFillPb != nullptr) g_real.basFillPb(pb, file, dial, sect, step, kt, kv, dbg, user);
}
inline int ip(void *pb) {
  if (pb == &g_run) return g_run.state = (*g_run.sub)(g_run.dial, g_run.sect, g_run.step);
  if (pb != &g_token) return g_real.basIp != nullptr ? g_real.basIp(pb) : 0;
  const uint8_t *block = *eui_srhpb();
  const Request r{srh_u16(block, SRH_FUNCTION), srh_u16(block, SRH_FLAGS)};
  const bool setUp = r.first == SRH_INIT || r.first == SRH_OPEN;
  if (!setUp) {
    g_asked.push_back(r);
    char doc[SRH_DO_SIZE + 1];
    srh_text(block, SRH_DO, doc, sizeof doc);
    g_docs.emplace_back(doc);
  }
  const auto it = g_answers.find(r);
  put(g_veqdoc, "rc", std::to_string(it != g_answers.end() ? it->second : setUp ? 0 : g_missing));
  if (const auto items = g_items.find(r); items != g_items.end())
    for (const auto &[name, value] : items->second) put(g_veqdoc, name.c_str(), value);
  return 0;
}
inline int state(void *pb) {
  if (pb == &g_run) return g_run.state;
  return pb == &g_token ? 0 : g_real.basState != nullptr ? g_real.basState(pb) : 0;
}
inline void deleteSubr(void *pb) {
  if (pb != &g_token && pb != &g_run && g_real.basDeleteSubr != nullptr) g_real.basDeleteSubr(pb);
}

}  // namespace euitest

class EuiTest : public SsmTest {
 protected:
  void SetUp() override {
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    for (int t = 0; t < SSM_ESIZ; ++t) ssm_esetrow(t, nullptr);
    for (const char *k : {"eu3",  "eu5",  "eu6",  "eu7",  "eu8",  "eu9",  "eu25", "eu33", "eu34", "eu35", "eu36",
                          "eu53", "eu55", "eu56", "eu57", "eu58", "eu64", "eu74", "eu75", "eu76", "eu77", "eu78",
                          "eu83", "eu85", "eu86"}) {
      const std::string t = std::string("text of ") + k;
      tlv_witem(cust_, TLV_TEXT, k, static_cast<int32_t>(t.size() + 1), t.c_str());
    }
    euitest::g_answers.clear();
    euitest::g_items.clear();
    euitest::g_asked.clear();
    euitest::g_docs.clear();
    euitest::g_subs.clear();
    euitest::g_missing = 2;
    euitest::g_real = bridge_;
    bridge_.basNewSubr = euitest::newSubr;
    bridge_.basFillPb = euitest::fillPb;
    bridge_.basIp = euitest::ip;
    bridge_.basState = euitest::state;
    bridge_.basDeleteSubr = euitest::deleteSubr;
    if (tlv_gbid("veqdoc", 0, 0) == nullptr) ownVeqdoc_ = tlv_openUsr("veqdoc", 0, 4096);
    ASSERT_NE(tlv_gbid("veqdoc", 0, 0), nullptr);
    std::memset(eui_srhrec(), 0, sizeof(EUI_SRH));
    ASSERT_EQ(eui_isrh(), 0);
    eui_setexit(nullptr);
    eui_setcancel(nullptr);
    eui_xcheck(1);
    hoi_cddr()->background = 1;
  }
  void TearDown() override {
    while (mlh_count() > 0 && mlh_erase() == 0) {
    }
    hoi_cddr()->background = 0;
    if (uint8_t **block = eui_srhpb(); *block != nullptr) {
      srh_func(SRH_KILL, 0, block);
      srh_sr(2, nullptr, block);
      *block = nullptr;
    }
    if (ownVeqdoc_ != nullptr) tlv_close(ownVeqdoc_);
    SsmTest::TearDown();
  }
  TLV_ADM *ownVeqdoc_ = nullptr;  // "veqdoc" when the interpreter made none
  static std::string t(const char *key) { return std::string("text of ") + key; }
  static std::string str(const char *s) { return s != nullptr ? s : "<none>"; }
  static void keys(std::initializer_list<std::pair<int, int>> list) {
    for (const auto &k : list) vth_keybuf(nullptr, k.first, k.second);
  }
  // Whether keys given are still unread (they are dropped).
  static int waiting() {
    const int left = vth_keybufCount() > 0 ? 1 : 0;
    vth_kbclr();
    return left;
  }
};
