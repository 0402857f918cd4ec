// Soft keys, help and the debugger's help texts of data sections: sets
// named by '~' texts or by action lists installed as the cursor moves, a
// help request handed to the caller, help lines, nested help sections.
#include "dse_fixture.h"

#include <filesystem>

#include "veq/hth.h"
#include "veq/skh.h"

namespace dse_help_test {

using namespace dsetest;

struct Seen {
  std::string set;
  int level = -1;
  int act = -1;
  std::string sectSet;
};
Seen g_seenA, g_seenB;

class DseHelp : public DseInput {
 protected:
  void TearDown() override {
    dse_codeprobe = nullptr;
    DseInput::TearDown();
  }
  void copyIn(const char *file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::copy_file(fs::path(DSE_CODE_DIR) / file, fs::path(dir_) / file, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << file << ": " << ec.message();
  }
};

TEST(DseSoftKeyText, TildeTextsNameASetNumberAndFile) {
  struct Case {
    const char *text;
    int rc;
    const char *name;
    int number;
    const char *file;
  };
  const Case cases[] = {
      {"~SET.3", 0, "SET", 3, "/obj"},        {"~FILE.SET", 0, "SET", 1, "FILE.koz"},
      {"~SET", 0, "SET", 1, "/obj"},          {"~SET.0", 0, "SET", 1, "/obj"},
      {"~DIR.FILE.SET.2", 0, "SET", 2, "DIR.FILE"}, {"~A.B.C.D.E", 0, "D.E", 1, "A.B.C"},
      {"~", 90, "", 0, ""},                   {"~FILE.", 90, "", 0, ""},
      {"SET.3", 90, "", 0, ""},
  };
  for (const Case &c : cases) {
    char name[64] = {}, file[64] = {};
    int number = 0;
    EXPECT_EQ(dse_sksplit(c.text, "/obj", name, sizeof name, &number, file, sizeof file), c.rc) << c.text;
    if (c.rc != 0) continue;
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_STREQ(file, c.file) << c.text;
  }
  // A text of more than 100 characters after '~' is cut there; names that
  // do not fit are refused.
  const std::string longText = "~" + std::string(99, 'N') + "XYZ.3";
  char name[128] = {}, file[64] = {};
  int number = 0;
  EXPECT_EQ(dse_sksplit(longText.c_str(), "/obj", name, sizeof name, &number, file, sizeof file), 0);
  EXPECT_EQ(std::string(name), std::string(99, 'N') + "X");
  char tiny[4] = {};
  EXPECT_EQ(dse_sksplit("~LONGNAME", "/obj", tiny, sizeof tiny, &number, file, sizeof file), 90);
}

TEST_F(DseHelp, SoftKeysFollowTheCursorAndAHelpRequestEndsInput) {
  copyIn("FKEYS.SK");
  copyIn("CKEYS.DS");
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CKEYS"), 0);
  g_seenA = g_seenB = Seen{};
  // Post-field code of A and B runs while the field's set is still in.
  dse_codeprobe = [](int option) {
    if (option != 1 || dse_cur == nullptr) return;
    Seen &s = dse_cur->cur_no == 1 ? g_seenA : g_seenB;
    if (SKH_BAR *b = dse_cur->field_keys; b != nullptr) {
      s.set = skh_qsetn(b) != nullptr ? skh_qsetn(b) : "";
      s.level = skh_qlevel(b);
    }
    s.act = dse_cur->field_keys_act;
    if (SKH_BAR *b = dse_cur->sect_keys; b != nullptr && skh_qsetn(b) != nullptr) s.sectSet = skh_qsetn(b);
  };
  vth_keybuf("x", 8, 3);
  vth_keybuf("y", 8, 3);
  vth_keybuf(nullptr, 8, 8);  // help on C: a request for the caller
  EXPECT_EQ(receive(0), 3);
  EXPECT_EQ(key_(), std::make_pair(8, 8));
  EXPECT_EQ(g_seenA.set, "FKEYS");
  EXPECT_EQ(g_seenA.level, 3) << "\"~FKEYS.3\": set 3 from the section's object file";
  EXPECT_EQ(g_seenA.act, 0);
  EXPECT_EQ(g_seenA.sectSet, "FKEYS") << "the section's set from its option 9";
  EXPECT_EQ(g_seenB.set, "FKEYS");
  EXPECT_EQ(g_seenB.level, 2);
  EXPECT_EQ(g_seenB.act, 1) << "an action list";
  TLV_ADM *level = hoi_bopen(&main_);
  ASSERT_NE(level, nullptr);
  const TLV_ITEMREF *req = tlv_sitem(level, 0xC706, nullptr);
  ASSERT_NE(req, nullptr) << "the help request is left for the caller";
  EXPECT_STREQ(reinterpret_cast<const char *>(req->value), "REQ-HELP");
  // The debugger's help texts of the field input stopped at.
  dse_cur->cur_no = 3;
  dse_helpr(16);
  EXPECT_EQ(currText("!helpfield"), "u:REQ-HELP");
  EXPECT_EQ(currText("!helpsect"), "");
  dse_cur->cur_no = 1;
  dse_helpr(16);
  EXPECT_EQ(currText("!helpfield"), "");
}

TEST_F(DseHelp, HelpLinesWithoutAHelpOption) {
  tlv_witem(cust_, TLV_TEXT, "ht2", 9, "No help.");
  payment();
  vth_keybuf("5", 8, 8);      // help lines: "ht2"
  vth_keybuf(nullptr, 8, 5);  // leave them without a key
  receive(0);
  EXPECT_STREQ(hth_text(), "No help.");
  EXPECT_EQ(vth_keybufCount(), 0) << "the help lines took their key";
}

TEST_F(DseHelp, HelpLeftWithoutAKeyGoesOnReadingTheField) {
  // Help lines closed by their own keys (8/5, 8/8) hand no key back: the
  // field is read on, and neither the help key nor the closing key ends it.
  for (const int closing : {5, 8}) {
    SCOPED_TRACE(closing);
    tlv_witem(cust_, TLV_TEXT, "ht2", 9, "No help.");
    payment();
    const int shown = mlh_writeCount();
    vth_keybuf(nullptr, 8, 8);
    vth_keybuf(nullptr, 8, closing);
    vth_keybuf("7", 8, 3);
    vth_keybuf("Smith", 8, 5);
    EXPECT_EQ(receive(0), 0);
    EXPECT_EQ(value("AMOUNT"), "+0.07") << "the amount is typed after the help";
    EXPECT_EQ(value("NAME"), "Smith");
    EXPECT_EQ(mlh_writeCount(), shown) << "no message";
    EXPECT_EQ(vth_keybufCount(), 0);
  }
}

TEST_F(DseHelp, AHelpSectionRunsNestedAndTheEditorComesBack) {
  // HELPSEC is shown in a dialogue of its own, attached by the data section
  // editor itself; afterwards the form's section, field and values are
  // back as they were.
  Field line{"T", 0x21, 0, 0, 20, 20, 0, 0, 0, 2, {}};
  save("HELPSEC", object({line}, "9", 3, 40));
  Field h{"H", 0x21, 0, 0, 5, 5, 0, 0, 1, 10, {{15, std::string("1HELPSEC\0", 9)}}};
  Field x{"X", 0x21, 0, 0, 5, 5, 0, 0, 2, 10, {}};
  save("HLP", object({h, x}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "HLP"), 0);
  SSM_SD *form = attached();
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "X", "kept"), 0);
  dse_cur->cur_no = 1;
  dse_helpr(16);
  EXPECT_EQ(currText("!helpfield"), "r:" + dir_ + ".HELPSEC");
  tlv_witem(cust_, TLV_TEXT, "ht2", 9, "fallback");
  vth_keybuf(nullptr, 8, 5);  // leaves the help section
  uint8_t t = 0, v = 0;
  dse_rehelp(0, &t, &v);
  EXPECT_STRNE(hth_text(), "fallback") << "the section was shown, not the help lines";
  EXPECT_EQ(std::make_pair(int(t), int(v)), std::make_pair(8, 5));
  EXPECT_EQ(dse_cur->sect, form);
  EXPECT_EQ(dse_cur->cur_no, 1);
  EXPECT_EQ(dse_cur->in_help, 0);
  EXPECT_EQ(value("X"), "kept");
  EXPECT_EQ(attached(), form);
  // While a help section is shown another is not asked for.
  dse_cur->in_help = 1;
  EXPECT_EQ(dse_rehelp(0, &t, &v), 0);
  EXPECT_EQ(std::make_pair(int(t), int(v)), std::make_pair(0, 0));
  dse_cur->in_help = 0;
}

}  // namespace dse_help_test
