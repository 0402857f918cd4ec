// Data sections attached, typed into and received through hoi_func: the
// input cycle, the field read and end of field, the key actions.
#include "dse_fixture.h"

#include <chrono>

#include "veq/osd.h"
#include "veq/vth_bcr.h"

namespace {

using namespace dsetest;

TEST_F(DseInput, AFormIsShownTypedIntoAndHandedBack) {
  payment();
  SSM_SD *sd = attached();
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(sd->rows, 5);
  vth_keybuf("12345", 8, 3);
  vth_keybuf("Smith", 8, 3);
  vth_keybuf("memo", 8, 5);
  EXPECT_EQ(receive(0), 0);
  EXPECT_EQ(value("AMOUNT"), "+123.45");
  EXPECT_EQ(value("NAME"), "Smith");
  // The values on the cell copy of the form's list window.
  EXPECT_EQ(line(form()->lwin, 2, 40), "          Smith");
  EXPECT_EQ(line(form()->lwin, 3, 40), "          memo");
  EXPECT_EQ(line(form()->lwin, 1, 40), "          123.45");  // under the customizing separator
  EXPECT_EQ(value("NOTE"), "memo");
  EXPECT_EQ(handedOut(), "AMOUNT=+123.45;NAME=Smith;");
  EXPECT_NE(tlv_sitem(ssm_dial(), TLV_BYTES, "NAME"), nullptr);
  EXPECT_EQ(tlv_sitem(ssm_dial(), TLV_BYTES, "NOTE"), nullptr);
}

}  // namespace

namespace {

TEST_F(DseInput, MandatoryAndMinimumLengthChecks) {
  payment();
  // An empty mandatory field shows "ds1" with the alarm; the error is not
  // accepted by 8/5 (only the alarm again); 8/7 reads the field again (the
  // first key typed replaces its text). The message line reads over
  // type-3 command keys while a message waits for its answer.
  const int alarms = pm_headlessAlarms();
  const int shown = mlh_writeCount();
  vth_keybuf(nullptr, 8, 3);   // leaves AMOUNT empty
  vth_keybuf(nullptr, 8, 5);   // 8/5 on an error: alarm only
  vth_keybuf(nullptr, 8, 7);   // a command key: read again
  vth_keybuf("7", 8, 3);
  vth_keybuf("ab", 8, 3);      // NAME too short
  vth_keybuf(nullptr, 8, 7);
  vth_keybuf("abc", 8, 5);
  EXPECT_EQ(receive(0), 0);
  EXPECT_EQ(value("AMOUNT"), "+0.07");
  EXPECT_EQ(value("NAME"), "abc");
  EXPECT_GE(pm_headlessAlarms() - alarms, 3);
  EXPECT_EQ(mlh_writeCount() - shown, 2);  // "ds1" (8/5 only sounded the alarm), then "ds2"
  EXPECT_EQ(std::string(mlh_lastWritten()), "too short");
  EXPECT_EQ(mlh_count(), 0) << "the answered message is removed";
}

TEST_F(DseInput, LeavingBackwardsWithNothingTypedIsNotChecked) {
  for (int key : {1, 4, 11, 12}) {
    SCOPED_TRACE(key);
    if (attached() != nullptr) ssm_sddel(1, attached());
    payment();
    const int shown = mlh_writeCount();
    vth_keybuf(nullptr, 8, static_cast<uint8_t>(key));
    EXPECT_EQ(receive(0), 3);
    EXPECT_EQ(key_(), std::make_pair(8, key));
    EXPECT_EQ(mlh_writeCount(), shown);
  }
}

TEST_F(DseInput, KeysHandedToTheCaller) {
  const struct {
    uint8_t type, value;
    int rc;
    std::pair<int, int> out;
    const char *list;
  } cases[] = {
      {8, 9, 3, {8, 9}, "<no list>"},     // a key with the exit mark: handed over at once
      {8, 14, 3, {8, 14}, "<no list>"},   // the field ends first, then the key is handed over
      {3, 0, 41, {8, 27}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    if (attached() != nullptr) ssm_sddel(1, attached());
    payment();
    vth_keybuf("42", 8, 3);
    vth_keybuf("Joe", c.type, c.value);
    EXPECT_EQ(receive(0), c.rc);
    EXPECT_EQ(key_(), c.out);
    if (c.list != nullptr) {
      EXPECT_EQ(handedOut(), c.list);
    }
    if (c.rc == 3) {
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID)).substr(0, 4), "NAME");
    }
  }
}

TEST_F(DseInput, TheListOfAKeyStaysOnlyForKeysThatCarryData) {
  // After input ended by a key (rc 3) the list with "!FID" stays only for
  // key types from 23 with the value 0 or from 120; rc 4, 7, 41 and 42
  // leave the request buffer alone; other results empty it.
  const struct {
    int rc;
    uint8_t type, value;
    bool list, other;
  } cases[] = {
      {3, 30, 120, true, true}, {3, 30, 5, false, true}, {3, 30, 0, true, true}, {3, 8, 14, false, true},
      {3, 22, 120, false, true}, {4, 8, 3, true, true},   {7, 8, 3, true, true},  {41, 8, 27, true, true},
      {42, 8, 3, true, true},   {11, 8, 3, false, false}, {22, 8, 3, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rc << " " << int{c.type} << "/" << int{c.value});
    TLV_ADM *db = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
    ASSERT_NE(db, nullptr);
    TLV_ADM *list = tlv_loa(db, 0xD401, nullptr, nullptr);
    tlv_witem(list, TLV_TEXT, "!FID", 4, "Joe");
    tlv_lcl(list);
    tlv_witem(db, TLV_TEXT, "other", 2, "x");
    KOZ_PB pb{};
    pb.bytes[HOI_KEY_TYPE] = c.type;
    pb.bytes[HOI_KEY_VAL] = c.value;
    dse_rpost(&pb, db, c.rc, 0x4000);
    EXPECT_EQ(tlv_sitem(db, 0xD401, nullptr) != nullptr, c.list);
    EXPECT_EQ(tlv_sitem(db, TLV_TEXT, "other") != nullptr, c.other);
    tlv_close(db);
  }
}

TEST_F(DseInput, TheLastFieldKeepsTheCursorWithoutLeaveAtEnd) {
  payment();
  slh_switch(SLH_ON, 0);
  vth_keybuf("1", 8, 3);
  vth_keybuf("Abc", 8, 3);
  vth_keybuf("x", 8, 3);  // on the last input field: the cursor stays, _auto goes off
  vth_keybuf("y", 8, 14);
  EXPECT_EQ(receive(0), 3);
  EXPECT_EQ(slh_switch(SLH_QUERY, 0), 0);
  EXPECT_EQ(value("NOTE"), "y");
  // With leave at end (object flag bit 0) 8/3 on the last field finishes.
  if (attached() != nullptr) ssm_sddel(1, attached());
  payment(1);
  vth_keybuf("1", 8, 3);
  vth_keybuf("Abc", 8, 3);
  vth_keybuf("x", 8, 3);
  EXPECT_EQ(receive(0), 0);
}

TEST_F(DseInput, ChangedOnlyHandsOutWhatWasTypedInThisInput) {
  payment();
  vth_keybuf("1", 8, 3);
  vth_keybuf("Abc", 8, 5);
  EXPECT_EQ(receive(0), 0);
  vth_keybuf(nullptr, 8, 3);
  vth_keybuf("Xyz", 8, 5);
  EXPECT_EQ(receive(0, 0x4000 | 0x2000), 0);
  EXPECT_EQ(handedOut(), "NAME=Xyz;");
}

TEST_F(DseInput, UpAndDownMoveToTheNearestFieldOfAnotherRow) {
  // Row 1: A at 0, B at 20; row 3: C at 18.
  Field a{"A", 0x21, 0, 0, 4, 4, 0, 0, 1, 0, {}};
  Field b{"B", 0x21, 0, 0, 4, 4, 0, 0, 1, 20, {}};
  Field c{"C", 0x21, 0, 0, 4, 4, 0, 0, 3, 18, {}};
  save("GRID", object({a, b, c}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "GRID"), 0);
  vth_keybuf("a", 8, 3);
  vth_keybuf("b", 8, 2);   // down from B: C
  vth_keybuf("c", 8, 1);   // up from C: B, nearest to the remembered column
  vth_keybuf("B", 8, 14);
  EXPECT_EQ(receive(0), 3);
  EXPECT_EQ(value("B"), "B");
  EXPECT_EQ(value("C"), "c");
  EXPECT_EQ(value("A"), "a");
}

}  // namespace

namespace {

// The card reader's stand-in device library: the calls it got.
std::string readerCalls() {
  OSD_HMODULE lib = osd_lib_load("BCRWIN.DLL");
  if (lib == nullptr) return "(no library)";
  auto get = reinterpret_cast<const char *(*)()>(osd_lib_getFunc(lib, "bcrTestCalls"));
  std::string out = get != nullptr ? get() : "(no log)";
  osd_lib_free(lib);
  return out;
}

class DseCard : public DseInput {
 protected:
  void SetUp() override {
    DseInput::SetUp();
    setenv("VEQ_LIBPATH", DSE_BCR_LIBDIR, 1);
    unsetenv("VTH_BCR_FAIL");
    readerCalls();
  }
  void TearDown() override {
    vth_bcld(0);
    unsetenv("VTH_BCR_FAIL");
    unsetenv("VEQ_LIBPATH");
    DseInput::TearDown();
  }
  // ACCOUNT read from track 2 or 3 (origin 4 to 7), then NAME.
  void cardForm(uint8_t origin) {
    if (attached() != nullptr) ssm_sddel(1, attached());
    Field account{"ACCOUNT", 0x21, 0x80, 0, 10, 10, 0, 0, 1, 10, {{5, std::string(1, '\0') + char(origin)}}};
    Field name{"NAME", 0x21, 0x80, 0, 12, 12, 0, 0, 2, 10, {}};
    save("CARD", object({account, name}, "9", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CARD"), 0);
  }
};

TEST_F(DseCard, ACardFieldArmsTheReaderForItsTrack) {
  const struct {
    uint8_t origin;
    const char *calls;
  } cases[] = {
      {DSE_O_BCR2KB, "open,track 7 2,enable 7,disable 7,close 7"},
      {DSE_O_BCR3KB, "open,track 7 3,enable 7,disable 7,close 7"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int{c.origin});
    cardForm(c.origin);
    vth_keybuf("4711", 8, 3);  // the keyboard is allowed beside the reader
    vth_keybuf("Joe", 8, 5);
    EXPECT_EQ(receive(0), 0);
    EXPECT_EQ(value("ACCOUNT"), "4711");
    // Armed for the card field only, and disarmed when it ended.
    EXPECT_EQ(readerCalls(), c.calls);
    EXPECT_EQ(vth_bcactive(), 0);
  }
}

TEST_F(DseCard, AReaderThatCannotBeArmedStopsWithItsCode) {
  cardForm(DSE_O_BCR2KB);
  setenv("VTH_BCR_FAIL", "enable", 1);
  vth_keybuf("4711", 8, 5);
  EXPECT_EQ(receive(0), 32);
  EXPECT_EQ(value("ACCOUNT"), "");
  EXPECT_EQ(vth_bcactive(), 0);
}

TEST_F(DseCard, TheCardKeyReadsACardWhichComesWithTheFieldCode) {
  // 8/25 reads a card into the field; the card input itself is not built
  // yet and answers 42, which stops the cycle and leaves the request buffer.
  cardForm(DSE_O_BCR2KB);
  vth_keybuf(nullptr, 8, 25);
  EXPECT_EQ(receive(0), 42);
  EXPECT_EQ(vth_bcactive(), 0);
}

TEST_F(DseInput, AnEventFieldHandsControlBackWithItsText) {
  Field name{"NAME", 0x21, 0x80, 0, 12, 12, 0, 0, 1, 10, {}};
  Field ev{"EVT", 0x21, 0, 0, 4, 4, 0, 0, 2, 10, {{5, std::string(1, '\0') + char(DSE_O_EVENT) + "xPAYEVT" + std::string(1, '\0')}}};
  save("EVNT", object({name, ev}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "EVNT"), 0);
  vth_keybuf("Joe", 8, 3);
  EXPECT_EQ(receive(0), 7);
  EXPECT_EQ(handedOut(), "!ORM=PAYEVT;");
  EXPECT_EQ(hoi_pbu16(main_, HOI_EXIT_NO), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID)).substr(0, 3), "EVT");
  EXPECT_EQ(value("NAME"), "Joe");
}

TEST_F(DseInput, ASectionWithoutInputShowsAMessageForTenSeconds) {
  // Receive mode 6: an error is already on the message line. Without input
  // nobody can acknowledge it: it stays ten seconds (on the editor's clock)
  // and the cycle returns with 8/5.
  veq::kernel::manual_clock clock;
  dse_setClock(&clock);
  payment();
  attached()->sd_flags2 |= SSM_SDF2_NOINPUT;
  const auto start = clock.now();
  EXPECT_EQ(receive(6), 3);
  EXPECT_EQ(key_(), std::make_pair(8, 5));
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(10));
  dse_setClock(nullptr);
}

TEST_F(DseInput, AutoGivesTheDuplicateKeyOnceToAFieldOfKindBitSeven) {
  // With _auto on, a field of kind bit 7 gets 8/6 at once; without its
  // duplicate code the field is written again and then read as usual.
  Field a{"A", 0x21 | 0x80, 0x80, 0, 6, 6, 0, 0, 1, 10, {}};
  Field b{"B", 0x21, 0x80, 0, 6, 6, 0, 0, 2, 10, {}};
  save("AUTO", object({a, b}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "AUTO"), 0);
  slh_switch(SLH_ON, 0);
  vth_keybuf("dup", 8, 3);
  vth_keybuf("bee", 8, 5);
  EXPECT_EQ(receive(0), 0);
  EXPECT_EQ(value("A"), "dup");
  EXPECT_EQ(value("B"), "bee");
}

TEST_F(DseInput, ModeSevenEndsOnlyTheCurrentFieldAtOnce) {
  // Receive mode 7 ends the current field without reading it; the fields
  // after it are read as usual (kept for the whole receive, the mode would
  // pass the last field again and again).
  Field a{"A", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 0, {}};
  Field b{"B", 0x21, 0x80, 0, 4, 4, 0, 0, 2, 0, {}};
  save("SEVN", object({a, b}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "SEVN"), 0);
  std::memset(main_->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  std::memcpy(main_->bytes + HOI_CF_ID, "A", 1);
  main_->bytes[HOI_KEY_TYPE] = 8;  // the key the caller ends the field with
  main_->bytes[HOI_KEY_VAL] = 3;
  vth_keybuf("bee", 8, 5);
  EXPECT_EQ(receive(7), 0);
  EXPECT_EQ(value("A"), "");
  EXPECT_EQ(value("B"), "bee");
}

}  // namespace

namespace {

TEST_F(DseInput, AFieldWithAListIsFramedWithItsButton) {
  // An input field whose soft-key list holds ">dl" gets its frame with the
  // drop-down button while it is read; a field without one gets none.
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list);
    if (attached() != nullptr) ssm_sddel(1, attached());
    std::vector<Opt> opts;
    if (list) opts.push_back({9, "'>dl"});
    Field l{"L", 0x21, 0x80, 0, 6, 6, 0, 0, 1, 10, opts};
    save("LIST", object({l}, "9", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "LIST"), 0);
    form()->lwin->comboRect = PM_RECT{};
    vth_keybuf("pick", 8, 5);
    EXPECT_EQ(receive(0), 0);
    const PM_RECT &b = form()->lwin->comboRect;
    EXPECT_EQ(b.xRight > b.xLeft, list);
    if (list) {
      EXPECT_GE(b.xLeft, (10 + 6) * form()->lwin->cellCx);
    }
  }
}

}  // namespace
