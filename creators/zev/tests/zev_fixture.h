// The dialogue-model creator against the runtime double: its customizing
// objects and attribute forms, the graph started on the model screen,
// chains and steps built directly, and what the double saw of the rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cre_double.h"
#include "veq/awi.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/wcu_cust.h"
#include "veq/zev.h"

namespace zev_test {

// The close-down code of a call, -1 when it returned.
inline int closeCode(const std::function<void()> &f) {
  try {
    f();
  } catch (const ZEV_CLOSE &c) {
    return c.code;
  }
  return -1;
}

class ZevTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A fresh double for each case of a table (SetUp runs again).
    d_.requests.clear();
    d_.buffers.clear();
    d_.blobs.clear();
    d_.sectionInput.clear();
    d_.keys.clear();
    d_.choices.clear();
    d_.fail.clear();
    d_.hook = nullptr;
    d_.model = nullptr;
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
    koz_set_callback(cre::Double::callback());
    d_.customs["DMCTTL"] = {{"MODTITLE", "Dialogue models"}, {"STMTITLE", "Step type"}, {"GUPTITLE", "Guard of"},
                            {"PRPTITLE", "Pre-processing of"}, {"SCPTITLE", "Step processing of"},
                            {"POPTITLE", "Post-processing of"}, {"DSTITLE", "Data section step"}};
    d_.customs["DMCMSG"] = {{"ERR13EBUF", "Clipboard empty"}, {"WRN03DELG", "Delete the model?"},
                            {"WRN04DELS", "Delete lines at the edge?"}, {"INFO14ICOR", "Syntax correct"}};
    d_.customs["DMCCAT"] = {{"cat", "1"}};
    d_.customs["DATATT"] = {{"ob", ""}, {"dm", "no"}, {"ui", ""}, {"ks", "yes"}};
    d_.customs["SDIATT"] = {{"ui", ""}, {"dd", "do"}, {"ex", "no"}};
    for (const char *f : {"EDIATT", "SELATT", "REPATT", "GPHATT", "SEQATT", "CALATT", "TXTATT", "PRSATT", "EXEATT",
                          "RULATT", "SLOATT", "PAGATT", "FRMATT", "INCATT", "FNKATT", "SUSATT", "BGRATT", "HOKATT",
                          "LSTATT", "DBXATT", "CREATT"}) {
      d_.customs[f] = {{"xx", "1"}};
    }
    zev::set_date(26, 12, 18);
    zev::set_bed(nullptr);
  }
  void TearDown() override {
    zev::reset();
    zev::set_bed(nullptr);
    int res = 0;
    while (awi_level() > 0) awi(&res, 16);
    zev_awi_open = 0;
    zev_pb = nullptr;
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
  }

  // The window interface, the customizing objects, the defaults and the
  // model screen, as the start leaves them.
  void start(bool guidance = false) {
    int res = 0;
    ASSERT_EQ(awi(&res, 1, nullptr, zev_03_koz_term, 0), 0);
    zev_awi_open = 1;
    zev_pb = awi_pb();
    ASSERT_EQ(wcu_get_cust("DMCMSG", &zev_msg, &zev_pb), 0);
    ASSERT_EQ(wcu_get_cust("DMCTTL", &zev_ttl, &zev_pb), 0);
    ASSERT_EQ(dma_defa(&zev_pb), 0);
    zev_guidance = guidance ? 1 : 0;
    ASSERT_EQ(closeCode([] { dmm_05_init("zev.koz"); }), -1);
  }

  // A chain of a kind appended at the end, its head defined and named.
  DMM_CHAIN *chain(uint16_t kind, const char *name = "") {
    DMM_CHAIN *c = dmm_99_init_model();
    if (dmm_first == nullptr) {
      dmm_first = c;
    } else {
      DMM_CHAIN *last = dmm_first->prev;
      c->prev = last;
      c->next = dmm_first;
      last->next = c;
      dmm_first->prev = c;
    }
    dmm_curr = c;
    c->kind = kind;
    c->head.kind = dmm_types[kind].kind;
    c->head.undef = 0;
    std::snprintf(c->head.name, sizeof c->head.name, "%s", name);
    tlv_witem(c->head.attr, uint16_t(0xDC00 + kind), "d", 0, nullptr);
    if (kind == DMM_DIALOGUE) setAttr(&c->head, "dd", "do");
    return c;
  }
  // A step of a type appended to the chain, with its symbol at its level.
  DMM_STEP *step(DMM_CHAIN *c, int type, int level, const char *name = "") {
    DMM_STEP *s = dmm_9b_init_step();
    append(c, s);
    s->kind = dmm_types[type].kind;
    s->level = uint16_t(level);
    s->undef = 0;
    std::snprintf(s->name, sizeof s->name, "%s", name);
    tlv_witem(s->attr, uint16_t(0xDC00 + type), "d", 0, nullptr);
    return s;
  }
  DMM_STEP *comment(DMM_CHAIN *c, const char *text) {
    DMM_STEP *s = dmm_9b_init_step();
    append(c, s);
    s->kind = DMM_COMMENT;
    s->level = DMM_COMMENT_LEVEL;
    s->undef = 0;
    tlv_witem(s->attr, TLV_TEXT, "c", 0, text);
    return s;
  }
  void append(DMM_CHAIN *c, DMM_STEP *s) {
    DMM_STEP *last = c->head.prev;
    s->prev = last;
    s->next = &c->head;
    last->next = s;
    c->head.prev = s;
  }
  // Writes a text into a step's "d".
  void setAttr(DMM_STEP *s, const char *name, const char *value) {
    TLV_ITEMREF *d = tlv_sitem(s->attr, TLV_BYTES, "d");
    TLV_ADM *dl = tlv_low(s->attr, tlv_typeGet(d->item), "d", nullptr);
    tlv_witem(dl, TLV_TEXT, name, 0, value);
    tlv_lcl(dl);
  }
  std::vector<DMM_STEP *> lines(DMM_CHAIN *c) const {
    std::vector<DMM_STEP *> out;
    DMM_STEP *s = &c->head;
    do {
      out.push_back(s);
      s = s->next;
    } while (s != &c->head);
    return out;
  }
  int chains() const {
    if (dmm_first == nullptr) return 0;
    int n = 0;
    DMM_CHAIN *c = dmm_first;
    do {
      ++n;
      c = c->next;
    } while (c != dmm_first);
    return n;
  }
  std::string sym(const DMM_STEP *s) const { return std::string(s->sym, DMM_COLS); }
  // The last value of each field written into each row (section number).
  std::map<int, std::map<std::string, std::string>> rows() const {
    std::map<int, std::map<std::string, std::string>> out;
    int cur = 0;
    for (const auto &r : d_.requests) {
      if (r.mainFun == 0x4007 && r.subFun != 0x2803 && r.subFun != 0x40000001u) cur = r.seq;
      if (r.mainFun == 5 && r.subFun == 0x1000) {
        for (const auto &[k, v] : r.items) out[cur][k] = v;
      }
    }
    return out;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto &r : d_.of(0x1005)) {
      if (!r.text.empty()) out.push_back(r.text.c_str());
    }
    return out;
  }
  void key(int t, int v, int rc = 0) { d_.keys.push_back(cre::Key{t, v, rc}); }
  cre::Double d_;
};

}  // namespace zev_test
