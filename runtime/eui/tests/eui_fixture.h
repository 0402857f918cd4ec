// The system-dialogue tests: the runtime root with a dialogue open (the
// section manager's fixture, the real editors of data and ruler sections),
// customizing texts named after their keys, keys given beforehand (a read
// past them ends with 3/0) and a filing service answering from a table.
#pragma once

#include "../../ssm/tests/ssm_fixture.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "veq/eui.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/vth_key.h"

namespace euitest {

// The filing service's answers by (command type, flags); 2 when absent.
inline std::map<std::pair<int, int>, int> g_answers;
inline std::vector<std::pair<int, int>> g_asked;
inline int answer(int type, int flags, EUI_SRH *) {
  g_asked.emplace_back(type, flags);
  const auto it = g_answers.find({type, flags});
  return it != g_answers.end() ? it->second : 2;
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
    euitest::g_asked.clear();
    eui_setsrh(euitest::answer);
    eui_setexit(nullptr);
    eui_setcancel(nullptr);
    eui_xcheck(1);
    hoi_cddr()->background = 1;
  }
  void TearDown() override {
    while (mlh_count() > 0 && mlh_erase() == 0) {
    }
    hoi_cddr()->background = 0;
    eui_setsrh(nullptr);
    SsmTest::TearDown();
  }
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
