// Section attachment operations, called from a stand-in section step (type
// 7 with a handler of the test's own) as the section steps call them: the
// window title and geometry (also of the dialogue start step), new pages,
// the attach's placement, size and temporary sections, the input kind, the
// pre-section code and the section of the page.
#include <functional>

#include "dmi_fixture.h"
#include "veq/bind_tlv.h"

namespace {

using dmitest::Model;

std::function<int(HOI_DD *, DMI_FRAME *)> g_act;

int standIn(HOI_DD *dd, DMI_FRAME *f) {
  const int rc = g_act ? g_act(dd, f) : 0;
  if (f->status != 3) f->phase = DMI_PH_EXIT;
  return rc;
}

class DmiSection : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    const DMI_HANDLER *leaf = dmi_stab(13)->row;
    row_ = {leaf[0], leaf[1], standIn, standIn, leaf[4]};
    dmi_setstab(7, row_.data());
    openModelDialogue();
  }
  void TearDown() override {
    dmi_setstab(7, nullptr);
    g_act = nullptr;
    DmiTest::TearDown();
  }
  std::array<DMI_HANDLER, 5> row_{};
};

TEST_F(DmiSection, TheStartStepPutsTitleAndGeometryIntoTheForm) {
  struct Case {
    dmitest::Attrs attrs;
    const char *comment;
    const char *title;
    int lines, cols, row, col;
  };
  const Case cases[] = {
      {{{"ti", "Teller"}, {"wh", "20"}, {"ww", "60"}, {"wy", "2"}, {"wx", "5"}}, "the model", "Teller", 20, 60, 2, 5},
      {{{"wh", "x"}, {"ww", "-3"}}, "the model", "the model", 0, 0, 0, 0},  // no numbers: 0
      {{}, "", "", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    std::string title = "(none)";
    int lines = -1, cols = -1, row = -1, col = -1;
    g_act = [&](HOI_DD *dd, DMI_FRAME *) {
      SSM_FD *fd = nullptr;
      ssm_cfps(dd, &fd, nullptr, nullptr);
      if (fd != nullptr) {
        title = fd->title != nullptr ? fd->title : "";
        lines = fd->req_lines;
        cols = fd->req_cols;
        row = fd->pos_row;
        col = fd->pos_col;
      }
      return 0;
    };
    write("main", Model{{{"main", 0, 0, c.attrs, c.comment}, {"probe", 1, 7}}});
    ASSERT_EQ(attachModel("main"), 0);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(title, c.title) << c.title;
    EXPECT_EQ(lines, c.lines) << c.title;
    EXPECT_EQ(cols, c.cols) << c.title;
    EXPECT_EQ(row, c.row) << c.title;
    EXPECT_EQ(col, c.col) << c.title;
  }
}

TEST_F(DmiSection, InputExpectedDisplayOnlyOrNone) {
  struct Case {
    const char *in;  // null: none
    int kind;
    bool marked;
  };
  const Case cases[] = {{nullptr, -1, false}, {"al", -1, false}, {"up", 1, false}, {"no", 0, true}, {"zz", -1, false}};
  for (const Case &c : cases) {
    TLV_ADM *step = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
    ASSERT_NE(step, nullptr);
    if (c.in != nullptr) tlv_witem(step, TLV_TEXT, "in", 0, c.in);
    SSM_SD sd{};
    sd.sd_flags2 = SSM_SDF2_NOINPUT;  // a mark left from before goes first
    EXPECT_EQ(dmi_eiexp(step, &sd), c.kind) << (c.in ? c.in : "-");
    EXPECT_EQ((sd.sd_flags2 & SSM_SDF2_NOINPUT) != 0, c.marked) << (c.in ? c.in : "-");
    EXPECT_EQ(dmi_eiexp(step, nullptr), c.kind) << "without a section";
    tlv_close(step);
  }
}

TEST_F(DmiSection, AVariablePlainRowSectionAtAFixedPlaceGetsALineForEachLineFeed) {
  tlv_witem(dial_, TLV_TEXT, "lines", 0, "a\nb\nc\n");
  struct Case {
    dmitest::Attrs attrs;
    int place, rows;
  };
  const Case cases[] = {
      {{{"va", "va"}, {"pl", "fx"}, {"li", "dial.lines"}}, SSM_TOP2, 3},
      {{{"va", "va"}, {"pl", "fb"}, {"li", "dial.lines"}}, SSM_BOTTOM, 3},
      {{{"va", "va"}, {"pl", "fx"}, {"li", "dial.lines"}, {"mh", "5"}}, SSM_TOP2, 1},  // "mh" given: no count
      {{{"pl", "fx"}, {"mh", "4"}}, SSM_TOP2, 4},  // fixed: its maximum
      {{{"va", "va"}, {"li", "dial.lines"}}, SSM_BODY, 1},  // no count: the editor's rows
  };
  for (const Case &c : cases) {
    ssmtest::g_cfg[SSM_PLAIN].rows = -1;
    int rc = -1, place = -1, rows = -1, exp = -1;
    g_act = [&](HOI_DD *dd, DMI_FRAME *) {
      rc = dmi_eatt(dd, 0x100, nullptr);
      if (auto *sd = static_cast<SSM_SD *>(state()->curSect)) {
        place = sd->place;
        rows = sd->rows;
        exp = sd->exp;
      }
      return 0;
    };
    write("main", Model{{{"main", 0, 0}, {"probe", 1, 7, c.attrs}}});
    ASSERT_EQ(attachModel("main"), 0);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(place, c.place) << c.rows;
    EXPECT_EQ(rows, c.rows) << c.place;
    EXPECT_EQ(exp, c.place == SSM_BODY ? 1 : 2) << "fixed places are never variable";
  }
}

TEST_F(DmiSection, ATemporarySectionIsDeletedAfterItsStepAndNeverStartsAPage) {
  int seq = 0, pageRc = -1;
  bool goneAfter = false;
  g_act = [&](HOI_DD *dd, DMI_FRAME *f) {
    if (dmi::stepName(f->item) == std::string("temp")) {
      pageRc = dmi_enp(dd);
      EXPECT_EQ(dmi_eatt(dd, 0x100, nullptr), 0);
      seq = hoi_pbu16(dd->pb, HOI_SEC_SEQ_NO);
      EXPECT_NE(ssm_sdsrch(dd, seq), nullptr);
    } else {
      goneAfter = ssm_sdsrch(dd, seq) == nullptr;
    }
    return 0;
  };
  write("main", Model{{{"main", 0, 0}, {"temp", 1, 7, {{"du", "te"}, {"nl", "pa"}, {"se", "tmp"}}}, {"next", 1, 7}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(pageRc, 0);
  EXPECT_NE(seq, 0);
  EXPECT_TRUE(goneAfter);
}

TEST_F(DmiSection, ReplacingThePagesClosesThemAllAndOpensOne) {
  int pagesBefore = 0, pagesAfter = 0, rc = -1;
  std::string named;
  g_act = [&](HOI_DD *dd, DMI_FRAME *f) {
    if (dmi::stepName(f->item) != std::string("rp")) {
      EXPECT_EQ(dmi_eatt(dd, 0x100, nullptr), 0);
      named = curr("se");
      return 0;
    }
    SSM_FD *fd = nullptr;
    ssm_cfps(dd, &fd, nullptr, nullptr);
    for (SSM_PD *pd = fd != nullptr ? ssm_firstpd(fd) : nullptr; pd != nullptr; pd = ssm_nextpd(pd)) ++pagesBefore;
    rc = dmi_enp(dd);
    ssm_cfps(dd, &fd, nullptr, nullptr);
    for (SSM_PD *pd = fd != nullptr ? ssm_firstpd(fd) : nullptr; pd != nullptr; pd = ssm_nextpd(pd)) ++pagesAfter;
    return 0;
  };
  write("main", Model{{{"main", 0, 0},
                       {"s1", 1, 7, {{"se", "first"}}},
                       {"s2", 1, 7, {{"nl", "pa"}}},
                       {"rp", 1, 7, {{"nl", "rp"}}}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(rc, 0);
  EXPECT_GE(pagesBefore, 1);
  EXPECT_EQ(pagesAfter, 1);
  EXPECT_EQ(named, "(none)") << "the last section had no name";
}

TEST_F(DmiSection, ASectionNameReachesCurrAndTheFieldInputBuffer) {
  std::string inCurr, inSection;
  g_act = [&](HOI_DD *dd, DMI_FRAME *) {
    EXPECT_EQ(dmi_eatt(dd, 0x100, nullptr), 0);
    inCurr = curr("se");
    auto *sd = static_cast<SSM_SD *>(state()->curSect);
    inSection = sd != nullptr ? text(sd->infb, "se") : "(no section)";
    return 0;
  };
  write("main", Model{{{"main", 0, 0}, {"s1", 1, 7, {{"se", "payee"}}}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(inCurr, "payee");
  EXPECT_EQ(inSection, "payee");
}

TEST_F(DmiSection, PreSectionCodeEndingWithAnExitCodeEndsTheStep) {
  struct Case {
    const char *code;
    int rc;
    int status;
  };
  const Case cases[] = {{"exit 7", 4, 3}, {"dial.x = 1", 0, 4}, {"exit 0", 0, 4}};
  for (const Case &c : cases) {
    int rc = -1, status = -1;
    uint32_t ext = 0;
    g_act = [&](HOI_DD *dd, DMI_FRAME *f) {
      f->status = 4;
      rc = dmi_esx(dd, f);
      status = f->status;
      ext = hoi_pbu32(dd->pb, HOI_EXT_RC);
      f->status = 0;
      return 0;
    };
    dmitest::Step probe{"probe", 1, 7};
    probe.s = c.code;
    write("main", Model{{{"main", 0, 0}, probe}});
    ASSERT_EQ(attachModel("main"), 0);
    run();
    EXPECT_EQ(rc, c.rc) << c.code;
    EXPECT_EQ(status, c.status) << c.code;
    if (c.rc == 4) {
      EXPECT_EQ(ext, 4u) << c.code;
    }
  }
}

}  // namespace

namespace {

TEST_F(DmiSection, AReusedSectionOfAnotherDialogueIsAttachedThroughItsBlock) {
  // Dialogue A, caller-driven, with the plain-row section "shared".
  HOI_DD *model = dd();
  KOZ_PB *pbA = nullptr;
  ASSERT_EQ(hoi_pball(&pbA, 0), 0);
  ASSERT_EQ(hoi_func(2, 1, &pbA), 0);
  HOI_DD *a = hoi_cddr()->cur;
  ASSERT_NE(a, model);
  a->mode = HOI_DD_CALLER;
  hoi_pbput16(pbA, HOI_FORM_NO, static_cast<uint16_t>(-1));
  hoi_pbput16(pbA, HOI_SEC_LEN, 2);
  std::memset(pbA->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::memcpy(pbA->bytes + HOI_SEC, "shared", 6);
  ASSERT_EQ(hoi_func(0x4007, 0x101, &pbA), 0);
  SSM_SD *shared = ssm_sdsrch(a, hoi_pbu16(pbA, HOI_SEC_SEQ_NO));
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->type, SSM_PLAIN);
  // Another section of A becomes the attached one.
  std::memset(pbA->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  ASSERT_EQ(hoi_func(0x4007, 0x101, &pbA), 0);
  ASSERT_NE(a->curForm, nullptr);
  ASSERT_NE(static_cast<SSM_FD *>(a->curForm)->cur_page->attached, shared);

  int rc = -1, dialNo = -1;
  g_act = [&](HOI_DD *dd, DMI_FRAME *) {
    rc = dmi_eatt(dd, 0x100, nullptr);
    dialNo = static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_DIAL_NO));
    return 0;
  };
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"reuse", 1, 7, {{"du", "ru"}, {"se", "shared"}}}}});
  ASSERT_EQ(attachModel("main"), 0);  // the model's dialogue is current again
  ASSERT_EQ(hoi_cddr()->cur, model);
  run();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(dialNo, a->dialNo) << "the block names the owning dialogue";
  SSM_FD *fd = static_cast<SSM_FD *>(a->curForm);
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(fd->cur_page->attached, shared) << "attached in its own dialogue";
  EXPECT_EQ(hoi_func(3, 0, &pbA), 0);  // A closes before its block goes
  hoi_pbfree(&pbA);
}

}  // namespace
