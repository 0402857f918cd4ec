// The Data Section Creator run against the runtime double: an object path
// in a private folder with the creator's file "rez" and a work file, the
// creator's message texts in the dialogue buffer, scripted keys.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cre_double.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/pcconv.h"
#include "veq/rez.h"

namespace fs = std::filesystem;

class RezTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    // One folder a process: the object-file layer keeps the search path it
    // read first.
    root_ = fs::path(run ? run : "/tmp") / ("rez-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "rez");
    fs::create_directories(root_ / "work");
    short_ = veq_short_path(root_.c_str());
    setenv("VEQ_PATH", short_.c_str(), 1);
    setenv("VEQ_SYSPATH", short_.c_str(), 1);
    for (const char *v : {"VEQ_PRIVATE", "VEQ_DIR", "VEQ_VCTRL", "VEQ_REPOS", "REZ_FNAME", "REZ_OPT"}) unsetenv(v);
    auto &dial = d_.buffers["dial"];
    for (const char *k : {"ERR01MAXFLD", "ERR02BLANK", "ERR03MAXDEC", "ERR04MULTDEC", "WRN01QUIT", "WRN02DIVFLD",
                          "WRN03DELFLD", "WRN04DELREF", "ERR24NOFILE", "ERR25INTF", "ERR29OBJVERS", "ERR32MAXOBJ",
                          "ERR43REAC", "ERR44WRAC", "ERR45OBPR", "ERR06SEC2LONG", "ERR07FIL2LONG"}) {
      dial[k] = std::string("text of ") + k;
    }
    dial["ERR25DISKERR"] = "disk error %d";
    dial["FIELDEXIT"] = "exit %d of field %s";
    dial["KEYTYPEVAL"] = "rc %d ext %d exit %d cf %s key %d/%d";
    dial["STATIC"] = "STATIC";
    dial["DYNAMIC"] = "DYNAMIC";
    dial["MODTAB"] = "8";
  }
  void TearDown() override {
    fih_Close();
    fs::remove_all(root_);
  }

  // Runs the creator with the arguments behind its name; its result.
  int run(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "veqdscp2");
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return koz_dll_main(int(args.size()), argv.data(), cre::Double::callback());
  }

  // Keys: characters of a text, then keys of (type, value).
  void type(const std::string &text) {
    for (unsigned char c : text) d_.keys.push_back(cre::Key{0, c});
  }
  void key(int t, int v, int rc = 0) { d_.keys.push_back(cre::Key{t, v, rc}); }
  // Answers of messages: yes (8/5) or no (8/7).
  void yes() { key(8, 5); }
  void no() { key(8, 7); }
  void end() { key(8, 5); }
  void quit() { key(8, 15); }

  // A section object written into the work file.
  void writeObject(const dsc::Object &obj, const std::string &name) {
    int32_t *st = nullptr;
    fih_Open(&st);
    uint8_t *buf = nullptr;
    ASSERT_EQ(fih_BufAlloc(uint16_t(obj.size()), &buf), 0);
    std::memcpy(buf, obj.data(), obj.size());
    com_pcwr(buf);
    const int wrc = fih_Write(&st, 'S', name.c_str(), "work", &buf);
    ASSERT_EQ(wrc, 0) << "status " << (st ? st[1] : -1) << " size " << obj.size() << " len " << dsc::rd16(obj.data(), dsc::H_LENGTH);
    fih_BufFree(&buf);
  }
  dsc::Object readObject(const std::string &name) {
    int32_t *st = nullptr;
    fih_Open(&st);
    uint8_t *buf = nullptr;
    fih_BufAlloc(256, &buf);
    dsc::Object obj;
    if (fih_Read(&st, 'S', name.c_str(), "work", &buf) == 0) {
      int16_t size = 0;
      fih_BufSize(&buf, &size);
      obj.assign(buf, buf + uint16_t(size));
    }
    fih_BufFree(&buf);
    return obj;
  }

  // Messages shown (text of operation 10 requests, waiting kinds).
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto &r : d_.requests) {
      if (r.mainFun == 0x1005 && (r.subFun == 8 || r.subFun == 16)) out.push_back(r.text.c_str());
    }
    return out;
  }
  int countMessage(const std::string &text) const {
    int n = 0;
    for (const auto &m : messages()) n += m == text;
    return n;
  }

  cre::Double d_;
  fs::path root_;
  std::string short_;
};

// The screen editor's parts driven one by one: the creator's state with a
// new section of rows x cols, the runtime interface initialised, the
// editing window open.
class RezEditTest : public RezTest {
 protected:
  void SetUp() override {
    RezTest::SetUp();
    koz_set_callback(cre::Double::callback());
    int32_t *st = nullptr;
    fih_Open(&st);
    int r = 0;
    ASSERT_EQ(awi(&r, 1, static_cast<AWI_EXIT *>(nullptr), static_cast<AWI_TERM>(nullptr), 0), 0);
    section(20, 78);
  }
  void TearDown() override {
    int r = 0;
    while (awi_level() > 0) awi(&r, 16);
    rez::wha_kill();
    RezTest::TearDown();
  }
  // A new section of rows x cols, or the given object.
  void section(int rows, int cols, const dsc::Object *obj = nullptr) {
    rez::State &s = rez::st();
    s = rez::State{};
    rez::dsm_reset();
    s.sattr.ml = rows;
    s.sattr.mc = cols;
    ASSERT_FALSE(dsc::rez_i5_default_values(s.sattr, s.fattr, s.sss, s.proto));
    if (obj != nullptr) s.sss = *obj;
    rez::rez_build_tables();
    s.listId = rez::wha_opls("test", s.rows, s.cols, 0);
    s.winId = rez::wha_opwin(s.listId, -2, -2, -2, -2);
    rez::dsm_i0_init();
    s.section.firstTime = false;
  }
  // One key through the key translation and the editor; the command.
  int press(int t, int v, int tab = 8) {
    rez::State &s = rez::st();
    s.wh.keyType = t;
    s.wh.keyVal = v;
    const int c = rez::dsw_02_set_key();
    if (c != 0) last_ = rez::dsm_01_key(c, tab);
    return c;
  }
  void cmd(int c) { press(29, c); }
  void typeText(const std::string &text) {
    for (unsigned char ch : text) press(0, ch);
  }
  void to(int row, int col) {
    rez::State &s = rez::st();
    s.wh.row = row;
    s.wh.col = col;
    press(3, 50);
  }
  // The characters of a row (' ' for empty cells) and its field numbers
  // ('.' static or empty, else a digit or letter of the number).
  std::string text(int row, int from = 0, int n = 20) const {
    std::string out;
    for (int c = from; c < from + n && c < rez::st().ses.cols; ++c) out += char(rez::st().ses.at(row, c).ch);
    return out;
  }
  std::string fields(int row, int from = 0, int n = 20) const {
    std::string out;
    for (int c = from; c < from + n && c < rez::st().ses.cols; ++c) {
      const int f = rez::st().ses.at(row, c).field;
      out += f == 0 || f == 255 ? '.' : f < 10 ? char('0' + f) : char('a' + f - 10);
    }
    return out;
  }
  int beeps() const { return int(d_.windowRequests(51).size()); }
  int last_ = 0;
};
