// A runtime root (vth_fixture.h) started through hoi_func as the runtime
// host does (init, a primary window on the headless window manager, an open
// dialogue), with a test editor in the rows of the section editors that
// come later: it records its calls and paints its rows through ssm_geds as
// "<seq>.<row>".
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/pm.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"
#include "../../vth/tests/vth_fixture.h"

namespace ssmtest {

struct Config {
  int newsec = 0;      // result of newsec
  int oldsec = 0;      // result of oldsec
  int displ = 0;       // result of displ
  int rulerOffset = 0; // the ruler's left offset (receive without a block)
  int rows = -1;       // rows newsec sets (-1: keeps them)
};

inline std::array<Config, SSM_ESIZ> g_cfg{};
inline std::vector<std::string> g_calls;

inline void note(const char *op, const SSM_SD *sd, const std::string &more = "") {
  g_calls.push_back(std::string(op) + " " + std::to_string(sd != nullptr ? sd->seq_no : 0) + more);
}

inline int init() { return 0; }
inline int newsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *) {
  note("newsec", sd);
  const Config &c = g_cfg[sd->type];
  if (c.rows >= 0) sd->rows = static_cast<uint16_t>(c.rows);
  return c.newsec;
}
inline int deatt(SSM_SD *sd, TLV_ADM *) {
  note("deatt", sd);
  return 0;
}
inline int oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd) {
  note("oldsec", sd);
  return g_cfg[sd->type].oldsec;
}
inline int displ(SSM_SD *sd, int first, int count) {
  note("displ", sd, " " + std::to_string(first) + " " + std::to_string(count));
  for (int r = first; r < first + count; ++r) {
    const std::string text = std::to_string(sd->seq_no) + "." + std::to_string(r);
    ssm_geds(sd, r, 0, text.c_str(), 0);
  }
  return g_cfg[sd->type].displ;
}
inline int receiv(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd, TLV_ADM *) {
  if (pb == nullptr) return g_cfg[sd->type].rulerOffset;
  note("receiv", sd);
  return 0;
}
inline int send(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd, TLV_ADM *) {
  note("send", sd, " " + std::to_string(hoi_pbu32(pb, HOI_SUB_FUN)) + " " + std::to_string(hoi_pbu16(pb, HOI_SEC_WIDTH)));
  return 0;
}
inline int del(SSM_SD *sd) {
  note("delete", sd);
  return 0;
}
inline int buf(SSM_SD *, TLV_ADM *) { return 0; }
inline int ptunit(SSM_SD *, TLV_ADM *, uint16_t, const char *, int) { return 0; }

inline const SSM_EOPS kOps{init, init, init, init, newsec, deatt, oldsec, displ,
                           receiv, send, del, buf, buf, ptunit, buf};
inline const std::array<SSM_EROW, 5> kRows{{
    {&kOps, 1, 1, 0, 0}, {&kOps, 1, 1, 100, 78}, {&kOps, 1, 1, 0, 0}, {&kOps, 1, 1, 180, 78}, {&kOps, 0, 0, 0, 0}}};

}  // namespace ssmtest

class SsmTest : public VthRootTest {
 protected:
  void SetUp() override {
    setenv("VEQ_OPT", "W", 1);  // the tests call a model dialogue's operations from outside
    VthRootTest::SetUp();
    if (HasFatalFailure()) return;
    hoi_cddr()->globalCurr = curr_;
    ssmtest::g_cfg = {};
    ssmtest::g_calls.clear();
    for (int t = 0; t < 5; ++t) ssm_esetrow(t, &ssmtest::kRows[static_cast<size_t>(t)]);
    hoi_rtbridge(&bridge_);
    comSetRtBridge(&bridge_);
    ASSERT_EQ(vth_pmin(), 1);
    ASSERT_EQ(call(0, 0), 0);
    vth_opwi_resetCascade();
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr);
  }
  void TearDown() override {
    call(1, 0);
    comSetRtBridge(nullptr);
    for (int t = 0; t < SSM_ESIZ; ++t) ssm_esetrow(t, nullptr);
    VthRootTest::TearDown();
  }

  int call(uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &main_); }

  // Opens a dialogue: plain (caller-driven) or with a model.
  void openDialogue(bool model = false) {
    ASSERT_EQ(call(2, model ? 0x80 : 0), 0);
    dd()->mode = model ? HOI_DD_MODEL : HOI_DD_CALLER;
  }

  // Attaches a new section: mode 1 append, 2 replace, 3 after, 4 before.
  int attach(int mode, int type, int rows, int place = 17, int form = 1, uint32_t more = 0, int width = 0,
             int maxRows = 0, const char *name = "") {
    if (form == 1 && ssm_fdsrch(dd(), 1) == nullptr) form = -1;  // the first section makes form 1
    hoi_pbput16(main_, HOI_FORM_NO, static_cast<uint16_t>(form));
    hoi_pbput16(main_, HOI_SEC_LEN, static_cast<uint16_t>(rows));
    hoi_pbput16(main_, HOI_SEC_WIDTH, static_cast<uint16_t>(width));
    hoi_pbput16(main_, HOI_SEC_MLEN, static_cast<uint16_t>(maxRows));
    main_->bytes[HOI_SEC_PLACE] = static_cast<uint8_t>(place);
    main_->bytes[HOI_SEC_EXP] = static_cast<uint8_t>(exp_);
    std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(main_->bytes + HOI_SEC, name, std::min<size_t>(std::strlen(name), HOI_SEC_SIZE));
    return call(0x4007, static_cast<uint32_t>(mode) | static_cast<uint32_t>(type) << 8 | more);
  }
  // Attaches an existing section by selector.
  int select(uint32_t sub, int seq = 0, int form = 1) {
    hoi_pbput16(main_, HOI_SEC_SEQ_NO, static_cast<uint16_t>(seq));
    hoi_pbput16(main_, HOI_FORM_NO, static_cast<uint16_t>(form));
    return call(0x4007, sub);
  }
  SSM_SD *sect(int seq) { return ssm_sdsrch(dd(), seq); }
  SSM_SD *attached() {
    SSM_SD *sd = nullptr;
    ssm_cfps(dd(), nullptr, nullptr, &sd);
    return sd;
  }
  SSM_FD *form() { return static_cast<SSM_FD *>(dd()->curForm); }
  SSM_PD *page() { return form() != nullptr ? form()->cur_page : nullptr; }
  // The seq numbers of the current page's sections in order.
  std::vector<int> order() {
    std::vector<int> seqs;
    for (SSM_SD *sd = ssm_first(&page()->sects); sd != nullptr; sd = ssm_next(sd)) seqs.push_back(sd->seq_no);
    return seqs;
  }
  // The text of a line of a list window (cell copy), blanks cut at the end.
  static std::string line(VTH_LS *ls, int l, int n = 12) {
    char text[256] = {};
    pm_cellGridRead(ls->client, l, 0, n, text, nullptr);
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  VTH_LS *prim_ = nullptr;
  int exp_ = 0;  // sec_exp of the next attach
  COM_RTBRIDGE bridge_{};
};
