// The subroutine set creator against the runtime double: its customizing
// objects, the modelling started on dialogue 1, sets built line by line,
// and what the double saw of the rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cre_double.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/crf.h"
#include "veq/tlv_levl.h"
#include "veq/zav.h"
#include "veq/zav_bed.h"

namespace zav_test {

class ZavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VEQ_OPT");
    koz_set_callback(cre::Double::callback());
    d_.customs["BSCTTL"] = {{"MODTITLE", "Basic subroutines"}, {"PRPTITLE", "Code of"}, {"STMTITLE", "Line type"}};
    d_.customs["BSCMSG"] = {{"ERR03NDEF", "No subroutine"},      {"ERR07UPOS", "Wrong level"},
                            {"ERR08SIMI", "Subroutine without name"}, {"ERR11SIXR", "Name used twice"},
                            {"ERR13EBUF", "Clipboard empty"},     {"WRN01QUIT", "Drop the set?"},
                            {"WRN03DELG", "Delete the whole set?"}, {"INFO14ICOR", "Syntax correct"}};
    d_.customs["CREMSG"] = {{"ERR01", "x"}};
    d_.customs["FILTTL"] = {{"STORE", "Store"}, {"RETRIEVE", "Open"}, {"REPLACE", "Replace"}, {"DELETE", "Delete"}};
    zav::set_date(26, 12, 18);
    zav_set_bed(nullptr);
    ASSERT_EQ(zav_s01_init_modelling(1), 0);
  }
  void TearDown() override {
    zav_s02_end_modelling();
    if (zav_ttl_bid != nullptr) tlv_close(zav_ttl_bid);
    if (zav_msg_bid != nullptr) tlv_close(zav_msg_bid);
    zav_ttl_bid = zav_msg_bid = nullptr;
    zav_set_bed(nullptr);
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
  }

  // A set with the root (a block line) and subroutines of the given names.
  void makeSet(const std::vector<std::string> &subs) {
    if (zav_model == nullptr) zav_model = zav_m98_init_model();
    zav_m9c_def_model(ZAV_CODE_BLOCK);
    for (const std::string &n : subs) addLine(n, 1, true);
    zav_model->current = &zav_model->root;
  }
  ZAV_LINE *addLine(const std::string &name, int level, bool defined) {
    ZAV_LINE *l = zav_m9a_init_step();
    ZAV_LINE *last = zav_model->root.prev;
    l->prev = last;
    l->next = &zav_model->root;
    last->next = l;
    zav_model->root.prev = l;
    l->level = uint16_t(level);
    std::snprintf(l->name, sizeof l->name, "%s", name.c_str());
    if (defined) {
      l->category = zav_category[ZAV_CODE_SUB];
      tlv_witem(l->items, 0xDC00 + ZAV_CODE_SUB, "d", 0, nullptr);
    }
    return l;
  }
  std::vector<ZAV_LINE *> lines() const {
    std::vector<ZAV_LINE *> out;
    if (zav_model == nullptr) return out;
    ZAV_LINE *l = &zav_model->root;
    do {
      out.push_back(l);
      l = l->next;
    } while (l != &zav_model->root);
    return out;
  }
  // The last value of each field written into each row.
  std::map<int, std::map<std::string, std::string>> rows() const {
    std::map<int, std::map<std::string, std::string>> out;
    int cur = 0;
    for (const auto &r : d_.requests) {
      if (r.mainFun == 0x4007 && r.subFun != 0x2803 && r.subFun != 0x40000001u) cur = r.seq;
      if (r.mainFun == 0x4007 && r.subFun == 0x2803) cur = 0;
      if (r.mainFun == 5 && r.subFun == 0x1000) {
        for (const auto &[k, v] : r.items) out[cur][k] = v;
      }
    }
    return out;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto &r : d_.of(0x1005)) out.push_back(r.text.c_str());
    return out;
  }
  void key(int t, int v, int rc = 0) { d_.keys.push_back(cre::Key{t, v, rc}); }
  cre::Double d_;
};

}  // namespace zav_test
