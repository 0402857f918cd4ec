// The document editing commands as the interpreter's command mode runs
// them (mode 'C' with the pending command), on a model dialogue with the
// real section editors and the system forms: page breaks inserted (a text
// section split) and deleted (two texts of one ruler joined), the layout
// dialogue and the document model choice.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../dmi/tests/dmi_fixture.h"
#include "veq/bind_tlv.h"
#include "veq/eui.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/tlv_levl.h"
#include "veq/vth_key.h"
#include "../../../cmake/toolpaths/veq_shortdir.h"

namespace {

namespace fs = std::filesystem;
using dmitest::Model;

constexpr uint16_t kTextItem = 0xC715;

class EuiCommand : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    for (int t = 0; t < SSM_ESIZ; ++t) ssm_esetrow(t, nullptr);
    for (const char *k : {"eu21", "eu23", "eu26", "eu28", "eu53", "eu59", "eu60", "eu65"}) {
      const std::string v = t(k);
      tlv_witem(cust_, TLV_TEXT, k, static_cast<int32_t>(v.size() + 1), v.c_str());
    }
    eui_setexit(nullptr);
    eui_xcheck(1);
    hoi_cddr()->background = 1;  // a read past the keys given ends at once
    fs::create_directories(base_ / "veq");
    for (const char *form : {"LAYOUT", "DMOD"})
      fs::copy_file(fs::path(EUI_FORMS_DIR) / (std::string(form) + ".DS"), base_ / "veq" / (std::string(form) + ".DS"),
                    fs::copy_options::overwrite_existing);
    sys_ = std::make_unique<VeqShortDir>((base_ / "veq").c_str());
    std::free(hoi_cddr()->objBase);
    hoi_cddr()->objBase = strdup(sys_->c_str());
    openModelDialogue();
    std::free(dd()->dirPath);
    dd()->dirPath = strdup(sys_->c_str());
    slh_switch(SLH_OFF, 0);
  }
  void TearDown() override {
    while (mlh_count() > 0 && mlh_erase() == 0) {
    }
    vth_kbclr();
    hoi_cddr()->background = 0;
    DmiTest::TearDown();
    sys_.reset();
  }
  static std::string t(const char *key) { return std::string("text of ") + key; }

  // Runs command cmd as command mode does after a command key in mode
  // from ('V': given in view mode, at the view cursor).
  int command(int cmd, char from = 'E') {
    state()->mode = 'C';
    state()->pmode = from;
    state()->cmd = cmd;
    return dmi_comd(dd());
  }
  std::vector<int> types() {
    std::vector<int> out;
    if (page() == nullptr) return out;
    for (SSM_SD *sd = ssm_first(&page()->sects); sd != nullptr; sd = ssm_next(sd)) out.push_back(sd->type);
    return out;
  }
  std::vector<SSM_SD *> sections() {
    std::vector<SSM_SD *> out;
    for (SSM_SD *sd = ssm_first(&page()->sects); sd != nullptr; sd = ssm_next(sd)) out.push_back(sd);
    return out;
  }
  // Deletes every section of the page.
  void clear() {
    for (SSM_SD *sd : sections()) {
      ASSERT_EQ(select(0x800, sd->seq_no), 0);
      call(0x4008, 0x4000);
    }
  }
  TLV_ADM *level() { return hoi_fpbd(main_)->level; }
  // A growing text section appended with its text.
  SSM_SD *text(const std::string &content) {
    exp_ = 1;
    EXPECT_EQ(attach(1, SSM_TEXT, 3, 17, 1, 0, 60, 20), 0);
    exp_ = 0;
    SSM_SD *sd = attached();
    tlv_ditem(level(), kTextItem, nullptr);
    tlv_wnid(level(), kTextItem, static_cast<int32_t>(content.size() + 1), content.c_str());
    hoi_pbput16(main_, HOI_CUR_ROW, 1);
    hoi_pbput16(main_, HOI_CUR_COL, 1);
    EXPECT_EQ(call(0x305, 0x83), 0);
    tlv_ditem(level(), kTextItem, nullptr);
    return sd;
  }
  // The whole text of a text section.
  std::string textOf(SSM_SD *sd) {
    EXPECT_EQ(select(0x800, sd->seq_no), 0);
    tlv_ditem(level(), kTextItem, nullptr);
    call(0x304, 0x4001);
    char v[1024] = {};
    tlv_rnid(level(), kTextItem, sizeof v - 1, v);
    tlv_ditem(level(), kTextItem, nullptr);
    return v;
  }
  // The message line's last text, and a marker written before a command.
  std::string message() { return mlh_lastWritten(); }
  void mark() {
    mlh_write(1, "none", 0);
    mlh_erase();
  }
  std::string curr(const char *name) {
    const char *v = hoi_itext(hoi_cddr()->globalCurr, name);
    return v != nullptr ? v : "(none)";
  }
  std::unique_ptr<VeqShortDir> sys_;
};

TEST_F(EuiCommand, DeletingAPageBreakJoinsTwoTextsOfOneRuler) {
  struct Case {
    const char *name;
    int secondRuler;  // ruler number of the text behind the break
    std::vector<int> after;
  };
  const Case cases[] = {
      {"same ruler", 0, {SSM_TEXT}},
      {"another ruler", 7, {SSM_TEXT, SSM_TEXT}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SSM_SD *first = text("Dear customer,");
    ASSERT_EQ(attach(1, SSM_BAR, 1), 0);
    SSM_SD *bar = attached();
    SSM_SD *second = text("your loan is granted.");
    second->rul_no = static_cast<uint16_t>(c.secondRuler);
    first->rul_no = 0;
    ASSERT_EQ(types(), (std::vector<int>{SSM_TEXT, SSM_BAR, SSM_TEXT}));
    ASSERT_EQ(select(0x800, bar->seq_no), 0);
    command(34);
    EXPECT_EQ(types(), c.after);
    std::vector<SSM_SD *> left = sections();
    ASSERT_FALSE(left.empty());
    const std::string joined = textOf(left[0]);
    EXPECT_NE(joined.find("Dear customer,"), std::string::npos) << joined;
    if (c.after.size() == 1) {
      EXPECT_NE(joined.find("your loan is granted."), std::string::npos) << joined;
      EXPECT_LT(joined.find("Dear"), joined.find("loan")) << joined;
    } else {
      EXPECT_EQ(joined.find("loan"), std::string::npos) << joined;
      EXPECT_NE(textOf(left[1]).find("your loan is granted."), std::string::npos);
    }
    EXPECT_EQ(state()->mode, 'E') << "the mode it came from";
    clear();
  }
}

TEST_F(EuiCommand, APageBreakInADataSectionOnlyAtItsFirstRow) {
  struct Case {
    int row;
    char from;  // 'V': the row is the view cursor's
    std::vector<int> after;
    std::string message;
  };
  const Case cases[] = {
      {1, 'E', {SSM_BAR, SSM_DATA}, "none"},
      {3, 'E', {SSM_DATA}, t("eu59")},
      {1, 'V', {SSM_BAR, SSM_DATA}, "none"},
      {3, 'V', {SSM_DATA}, t("eu59")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << c.from);
    ASSERT_EQ(attach(1, SSM_DATA, 8, 17, 1, 0x8000, 40, 0, "LAYOUT"), 0);
    hoi_pbput16(main_, HOI_CUR_ROW, static_cast<uint16_t>(c.from == 'V' ? 5 : c.row));  // a field's row in view
    state()->curRow = attached()->row + c.row - 1;
    state()->curCol = 0;
    vth_keybuf(nullptr, 8, 5);  // acknowledges a message
    mark();
    command(32, c.from);
    EXPECT_EQ(types(), c.after);
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(state()->mode, c.from) << "back to the mode the command came from";
    vth_kbclr();
    clear();
  }
}

TEST_F(EuiCommand, APageBreakSplitsAGrowingTextSection) {
  // Three lines, each ended by a hard line end ("\x1f" "5" and a line feed
  // in the stored form): the layout keeps them as the section's rows.
  SSM_SD *sd = text("first line\x1f" "5\nsecond line\x1f" "5\nthird line");
  ASSERT_EQ(select(0x800, sd->seq_no), 0);
  hoi_pbput16(main_, HOI_CUR_ROW, 2);
  hoi_pbput16(main_, HOI_CUR_COL, 4);
  mark();
  command(32);
  EXPECT_EQ(message(), "none");
  ASSERT_EQ(types(), (std::vector<int>{SSM_TEXT, SSM_BAR, SSM_TEXT}));
  const std::vector<SSM_SD *> s = sections();
  const std::string before = textOf(s[0]), after = textOf(s[2]);
  EXPECT_NE(before.find("first line"), std::string::npos) << before;
  EXPECT_EQ(before.find("second"), std::string::npos) << before;
  EXPECT_NE(after.find("second line"), std::string::npos) << "split at the start of the row: " << after;
  EXPECT_NE(after.find("third line"), std::string::npos) << after;
}

class EuiLayout : public EuiCommand {
 protected:
  std::string layout(const char *name) {
    const char *v = state()->layout != nullptr ? hoi_itext(state()->layout, name) : nullptr;
    return v != nullptr ? v : "(none)";
  }
};

TEST_F(EuiLayout, TheFormEditsTheModelsLayoutData) {
  vth_keybuf("66", 8, 3);  // form height
  vth_keybuf("80", 8, 5);  // form width, and done
  EXPECT_EQ(command(51), 1) << "the dialogue's 0";
  EXPECT_EQ(layout("fh").substr(0, 2), "66");
  EXPECT_EQ(layout("fw").substr(0, 2), "80");
  EXPECT_EQ(state()->mode, 'E');
  // Shown again as they are and taken back unchanged; the form shown again
  // after 8/9; left with 3/24 nothing changes.
  struct Case {
    std::vector<std::pair<int, int>> keys;
    const char *typed;
  };
  for (const Case &c : {Case{{{8, 5}}, nullptr}, Case{{{8, 9}, {8, 5}}, nullptr}, Case{{{3, 24}}, "12"}}) {
    SCOPED_TRACE(c.keys.front().second);
    if (c.typed != nullptr) vth_keybuf(c.typed, 8, 3);
    for (const auto &k : c.keys) vth_keybuf(nullptr, k.first, k.second);
    EXPECT_EQ(command(51), 1);
    EXPECT_EQ(vth_keybufCount(), 0);
    EXPECT_EQ(layout("fh").substr(0, 2), "66");
    EXPECT_EQ(layout("fw").substr(0, 2), "80");
  }
}

TEST_F(EuiLayout, ItemsTheFormDoesNotKnowDoNoHarm) {
  state()->layout = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  const std::string big(3000, 'x');
  tlv_witem(state()->layout, TLV_TEXT, "foreign", static_cast<int32_t>(big.size() + 1), big.c_str());
  tlv_witem(state()->layout, TLV_TEXT, "fh", 3, "72");
  tlv_wnid(state()->layout, 0xC000, 3, "ab");
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(command(51), 1);
  EXPECT_EQ(layout("fh").substr(0, 2), "72");
}

class EuiModel : public EuiCommand {
 protected:
  void SetUp() override {
    EuiCommand::SetUp();
    if (HasFatalFailure()) return;
    for (const char *dir : {"models", "mo", "mo.koz.x", "mo.x", "mo.KOZ"})
      write("other", dmitest::modelObject(Model{{{"other", 0, 0, {}, "Transfers abroad"}, {"x", 1, 13, {}, "", "", "dial.st = 1"}}}), dir);
    write("bare", Model{{{"bare", 0, 0}, {"x", 1, 13, {}, "", "", "dial.st = 1"}}});
    dmi::currText("!file", "");
    dmi::currText("!dir", "");
    dmi::currText("!obj", "");
  }
  // Types the model's file and object and ends the form.
  static void choose(const char *file, const char *object) {
    vth_keybuf(file, 8, 3);
    vth_keybuf(object, 8, 5);
  }
};

TEST_F(EuiModel, ALoadedModelFileIsPublishedWithoutItsKozEnding) {
  struct Case {
    const char *file;
    const char *dir;
  };
  // The object files take "mo.koz" from the directory "mo", "mo.x.koz" from
  // "mo.x".
  for (const Case &c : {Case{"models", "models"}, Case{"mo.koz", "mo"}, Case{"mo.koz.x", "mo.koz.x"},
                        Case{"mo.x.koz", "mo.x.koz"}, Case{"mo.KOZ", "mo.KOZ"}}) {
    SCOPED_TRACE(c.file);
    dmi::currText("!file", "");
    choose(c.file, "other");
    vth_keybuf(nullptr, 8, 5);  // loads it
    command(2);
    EXPECT_EQ(vth_keybufCount(), 0);
    EXPECT_EQ(curr("!file"), c.file);
    EXPECT_EQ(curr("!dir"), c.dir);
    EXPECT_EQ(curr("!obj"), "other");
    EXPECT_EQ(state()->objName, "other");
    EXPECT_EQ(state()->objDir, c.file);
    EXPECT_EQ(state()->mode, 'A') << "the new model starts";
    EXPECT_EQ(state()->pmode, 'E');
    EXPECT_EQ(state()->preload, nullptr);
    EXPECT_EQ(message(), t("eu26"));
    vth_kbclr();
  }
}

TEST_F(EuiModel, AnswersToTheLoadQuestion) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> answers;  // to the question, in turn
    bool typeAgain;                            // the form is read again after the first answer
    bool loaded;
  };
  const Case cases[] = {
      {"cancel", {{3, 24}}, false, false},
      {"ask again (9)", {{8, 9}, {8, 5}}, true, true},
      {"keep the input (7)", {{8, 7}, {8, 5}}, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(attachModel("bare"), 0);
    dmi::currText("!file", "models");
    dmi::currText("!obj", "bare");
    choose("models", "other");
    vth_keybuf(nullptr, c.answers[0].first, c.answers[0].second);
    if (c.answers.size() > 1) {
      if (c.typeAgain) choose("models", "other");
      else vth_keybuf(nullptr, 8, 5);  // the form as it was
      vth_keybuf(nullptr, c.answers[1].first, c.answers[1].second);
    }
    command(2);
    EXPECT_EQ(vth_keybufCount(), 0);
    EXPECT_EQ(state()->objName, c.loaded ? "other" : "bare");
    EXPECT_EQ(curr("!obj"), c.loaded ? "other" : "bare");
    EXPECT_EQ(state()->preload, nullptr) << "a model read and not loaded is freed";
    EXPECT_EQ(state()->mode, c.loaded ? 'A' : 'E');
    vth_kbclr();
  }
}

TEST_F(EuiModel, AModelThatCannotBeReadShowsTheMessage) {
  ASSERT_EQ(attachModel("bare"), 0);
  dmi::currText("!file", "");
  dmi::currText("!dir", "");
  dmi::currText("!obj", "");
  choose("models", "nothere");
  vth_keybuf(nullptr, 8, 5);  // acknowledges the message
  mark();
  command(2);
  EXPECT_EQ(message(), t("eu28"));
  EXPECT_EQ(curr("!obj"), "") << "curr keeps what it had";
  EXPECT_EQ(curr("!file"), "");
  EXPECT_EQ(state()->mode, 'E');
  EXPECT_EQ(state()->objName, "bare") << "the model running stays";
  EXPECT_EQ(state()->preload, nullptr);
}

}  // namespace
