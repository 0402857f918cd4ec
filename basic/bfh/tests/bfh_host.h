// The test host of the form handler: loads the staged plug-in by name
// through osd_lib_load, as the graph editor's plug-in loader does, looks
// its entries up by name, and calls them as the editor and the "format"
// operation of its dialogues do (node data, step buffer, two values not
// used). Step buffers are TLV buffers of the host's own context.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "veq/bfh.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/osd.h"

class BfhHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    lib = osd_lib_load("veqbfh$$");
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(comOpenDll(), nullptr);
  }
  static void TearDownTestSuite() {
    if (lib) osd_lib_free(lib);
    lib = nullptr;
  }
  void TearDown() override {
    for (BFH_FORM *f : forms_) sym<decltype(frmRemove)>("frmRemove")(f, 0);
    for (TLV_ADM *b : bufs_) tlv_close(b);
  }

  template <class F>
  static F *sym(const char *name) {
    void *p = osd_lib_getFunc(lib, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F *>(p);
  }

  // A dialogue entry called by name.
  static int call(const char *entry, BFH_FORM *f, TLV_ADM *buf) { return sym<BFH_ENTRY>(entry)(f, buf, 7, 9); }

  // New node data of a type, freed after the test.
  BFH_FORM *create(uint16_t type) {
    BFH_FORM *f = sym<decltype(frmCreate)>("frmCreate")(42, type);
    if (f) forms_.push_back(f);
    return f;
  }
  BFH_FORM *own(BFH_FORM *f) {
    if (f) forms_.push_back(f);
    return f;
  }

  // A step buffer with the compiler's items (a subroutine, no fields) and
  // the given items.
  TLV_ADM *step(std::vector<std::pair<const char *, std::string>> items = {}, bool compiler = true) {
    TLV_ADM *b = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    EXPECT_NE(b, nullptr);
    bufs_.push_back(b);
    if (compiler) {
      tlv_witem(b, TLV_TEXT, "syntax", 0, "5");
      tlv_witem(b, TLV_NUMBER, "formatno", 0, "+1");
      tlv_witem(b, TLV_TEXT, "fieldtable", 0, "");
      tlv_witem(b, TLV_TEXT, "fieldtype", 0, "-1");
    }
    for (auto &[name, value] : items) set(b, name, value);
    return b;
  }
  static void set(TLV_ADM *b, const char *name, const std::string &value) {
    tlv_witem(b, TLV_TEXT, name, 0, value.c_str());
  }
  // The text of an item; "<none>" when it is absent.
  static std::string get(TLV_ADM *b, const char *name) {
    TLV_ITEMREF *ref = tlv_sitem(b, TLV_BYTES, name);
    return ref ? std::string(reinterpret_cast<const char *>(ref->value)) : "<none>";
  }

  static OSD_HMODULE lib;

 private:
  std::vector<BFH_FORM *> forms_;
  std::vector<TLV_ADM *> bufs_;
};

inline OSD_HMODULE BfhHost::lib = nullptr;
