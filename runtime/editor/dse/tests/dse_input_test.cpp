// Data sections attached, typed into and received through hoi_func: the
// input cycle, the field read and end of field, the key actions.
#include "dse_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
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
      // Command keys of soft keys and menus end the read for the caller.
      {28, 16, 3, {28, 16}, nullptr},
      {30, 23, 0, {30, 23}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.value));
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

TEST_F(DseCard, WithoutTheCardLibraryTheCardKeyStopsWith42) {
  // 8/25 reads a card into the field; without "RUDURE" on the library path
  // the read stops the cycle with 42 and names the step in cf_id.
  cardForm(DSE_O_BCR2KB);
  vth_keybuf(nullptr, 8, 25);
  EXPECT_EQ(receive(0), 42);
  EXPECT_STREQ(reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID), "DosLoadModule");
  EXPECT_EQ(vth_bcactive(), 0);
}

// A card read through the card-reader library: its track data spread over
// the fields the card field's origin text names.
class DseCardRead : public DseCard {
 protected:
  void SetUp() override {
    DseCard::SetUp();
    setenv("VEQ_LIBPATH", (std::string(DSE_BCR_LIBDIR) + ";" + DSE_RUDURE_DIR).c_str(), 1);
    unsetenv("RUDURE_FAIL");
    unsetenv("BCRFORMAT");
  }
  void TearDown() override {
    unsetenv("RUDURE_TRACK");
    unsetenv("RUDURE_FAIL");
    unsetenv("BCRFORMAT");
    DseCard::TearDown();
  }
  // ACCOUNT read from track 2 (or the keyboard) into ACCOUNT and BANK.
  void listForm() {
    if (attached() != nullptr) ssm_sddel(1, attached());
    const std::string origin = std::string(1, '\0') + char(DSE_O_BCR2KB) + "%ACCOUNT" + std::string(1, '\0') + "BANK" +
                               std::string(1, '\0') + "#extra" + std::string(2, '\0');
    Field account{"ACCOUNT", 0x21, 0x80, 0, 10, 10, 0, 0, 1, 10, {{5, origin}}};
    Field bank{"BANK", 0x21, 0x80, 0, 10, 10, 0, 0, 2, 10, {}};
    save("CARDL", object({account, bank}, "9", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CARDL"), 0);
  }
  std::string text(const char *name) {
    const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, TLV_TEXT, name);
    return r != nullptr ? reinterpret_cast<const char *>(r->value) : "<none>";
  }
};

TEST_F(DseCardRead, TheTracksPiecesGoToTheNamedFields) {
  struct Case {
    const char *what, *track, *format;
    const char *data, *account, *bank, *extra;
  };
  const Case cases[] = {
      {"sentinels and separators", "xyBabcDdefDghFzz", nullptr, "abcDdefDgh", "abc", "def", "gh"},
      {"no end sentinel", "xyBabcDdef", nullptr, "", "", "", ""},
      {"text mode", "xyBabcDdefFzz", "Text", "xyBabcDdefFzz", "", "", "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    listForm();
    setenv("RUDURE_TRACK", c.track, 1);
    if (c.format != nullptr) setenv("BCRFORMAT", c.format, 1);
    else unsetenv("BCRFORMAT");
    vth_keybuf(nullptr, 8, 25);  // the card
    vth_keybuf(nullptr, 8, 5);   // typed ahead: dropped by the card read
    EXPECT_EQ(receive(0), 41) << "the read after the card finds no key";
    EXPECT_EQ(text("#bcrdata"), c.data);
    EXPECT_EQ(text("#bcrlist"), "ACCOUNT,BANK,#extra");
    EXPECT_EQ(value("ACCOUNT"), c.account);
    EXPECT_EQ(value("BANK"), c.bank);
    EXPECT_EQ(text("#extra"), c.extra);
  }
}

// The card read blocks on the window handler's worker until the card's
// track arrives; the window thread dispatches meanwhile, so the primary
// window's timer keeps firing. The track is written only after three ticks:
// the read cannot end before the timer fired while it waited.
TEST_F(DseCardRead, AWindowTimerKeepsFiringWhileTheCardIsRead) {
  static int listener = -1, ticks = 0;
  static bool sent = false;
  ticks = 0;
  sent = false;
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string path = std::string(run != nullptr ? run : "/tmp") + "/rudure." + std::to_string(getpid());
  ::unlink(path.c_str());
  listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  setenv("RUDURE_SOCKET", path.c_str(), 1);
  listForm();
  vth_glob()->timerHook = [](VTH_GLOB *) {
    ++ticks;
    if (!sent && ticks >= 3) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        static const char kTrack[] = "xyBabcDdefFzz";
        (void)!::write(fd, kTrack, sizeof kTrack - 1);
        ::close(fd);
        sent = true;
      }
    }
    return 0;
  };
  vth_timer(1, 1, 5);
  vth_keybuf(nullptr, 8, 25);  // the card
  EXPECT_EQ(receive(0), 41);
  vth_timer(0, 1, 0);
  vth_glob()->timerHook = nullptr;
  unsetenv("RUDURE_SOCKET");
  ::close(listener);
  ::unlink(path.c_str());
  EXPECT_TRUE(sent);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(value("ACCOUNT"), "abc");
  EXPECT_EQ(value("BANK"), "def");
}

TEST_F(DseCardRead, EachFailingStepOfTheLibraryGives42WithItsName) {
  for (const auto &[step, name] : {std::pair{"open", "BcrOpen"}, {"track", "BcrSelTrack"}, {"read", "BcrRead"}}) {
    SCOPED_TRACE(step);
    listForm();
    setenv("RUDURE_FAIL", step, 1);
    vth_keybuf(nullptr, 8, 25);
    EXPECT_EQ(receive(0), 42);
    EXPECT_STREQ(reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID), name);
  }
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
  // and the cycle returns with 8/5. (A receive of such a section runs the
  // cycle only with bit 0x01, hand back only: the values are handed back.)
  veq::kernel::manual_clock clock;
  dse_setClock(&clock);
  payment();
  attached()->sd_flags2 |= SSM_SDF2_NOINPUT;
  const auto start = clock.now();
  EXPECT_EQ(receive(6, 0x4000 | 0x01), 0);  // the hand-back's rc
  EXPECT_EQ(key_(), std::make_pair(8, 5));
  EXPECT_EQ(handedOut(), "AMOUNT=;NAME=;");
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(10));
  dse_setClock(nullptr);
}

TEST_F(DseInput, HandOutOnlyTakesNoKeyOfTheTypeAhead) {
  // Bit 0x01: the values as they stand, all (0x4001) or the listed ones
  // (0x1001), with the operator's type-ahead left for the next input.
  payment();
  vth_keybuf("12345", 8, 3);
  vth_keybuf("Smith", 8, 5);
  ASSERT_EQ(receive(0), 0);
  vth_keybuf("999", 8, 5);
  const int32_t keys = vth_keybufCount();
  EXPECT_EQ(receive(0, 0x4000 | 0x01), 0);
  EXPECT_EQ(handedOut(), "AMOUNT=+123.45;NAME=Smith;");
  EXPECT_EQ(vth_keybufCount(), keys);
  TLV_ADM *level = hoi_bopen(&main_);
  const char names[] = "NAME\0";
  ASSERT_NE(tlv_wnid(level, 0xC402, sizeof names, names), nullptr);
  EXPECT_EQ(receive(0, 0x1000 | 0x01), 0);
  EXPECT_EQ(handedOut(), "NAME=Smith;");
  EXPECT_EQ(vth_keybufCount(), keys);
  // The next input takes the waiting keys.
  EXPECT_EQ(receive(0), 0);
  EXPECT_EQ(value("AMOUNT"), "+9.99");
  vth_kbclr();
}

TEST_F(DseInput, ASectionWithoutInputRefusesAReceive) {
  // Without bit 0x01 the receive answers 11 at once: no key is read, no
  // value changes, nothing is handed back.
  payment();
  attached()->sd_flags2 |= SSM_SDF2_NOINPUT;
  tlv_dall(hoi_bopen(&main_));
  vth_keybuf("12345", 8, 5);
  const int32_t keys = vth_keybufCount();
  EXPECT_EQ(receive(0), 11);
  EXPECT_EQ(hoi_pbu32(main_, HOI_RC) & 0xFFFF, 11u);
  EXPECT_EQ(vth_keybufCount(), keys);
  EXPECT_EQ(value("AMOUNT"), "");
  EXPECT_EQ(handedOut(), "<no list>");
  vth_kbclr();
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

namespace {

TEST_F(DseInput, ListFieldsAreFramedWhenTheFormIsPainted) {
  // Outside a read, painting the form frames a list field with its button:
  // right of the frame for a function field, two pixels further for a
  // keyboard field; a field without a list gets no frame.
  const struct {
    const char *what;
    bool list;
    uint8_t origin;
  } cases[] = {{"plain", false, DSE_O_KB}, {"keyboard list", true, DSE_O_KB}, {"function list", true, DSE_O_FUNC}};
  int32_t buttonAt[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto &c = cases[i];
    SCOPED_TRACE(c.what);
    if (attached() != nullptr) ssm_sddel(1, attached());
    std::vector<Opt> opts{{5, std::string(1, '\0') + char(c.origin)}};
    if (c.list) opts.push_back({9, "'>dm"});
    Field l{"L", 0x21, 0x80, 0, 6, 6, 0, 0, 1, 10, opts};
    save("LIST", object({l}, "9", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "LIST"), 0);
    ASSERT_NE(attached()->state, SSM_NOTSHOWN);
    form()->lwin->comboRect = PM_RECT{};
    ASSERT_EQ(dse_displ(attached(), 0, 5), 0);
    const PM_RECT &b = form()->lwin->comboRect;
    EXPECT_EQ(b.xRight > b.xLeft, c.list);
    buttonAt[i] = b.xLeft;
  }
  EXPECT_GE(buttonAt[2], (10 + 6) * form()->lwin->cellCx);
  EXPECT_EQ(buttonAt[1] - buttonAt[2], 2);
}

}  // namespace

namespace {

// The runs of unfilled-position characters written to the form's window
// (seen through the cell grid's watcher):
// "row,col:length" in the order written.
std::vector<std::string> g_dotRuns;
void watchDots(PM_HWND, int32_t row, int32_t col, const char *text, int32_t length, uint32_t, void *) {
  if (length <= 0) return;
  // The dot (183 by default) arrives in the window's code page: a run of one
  // character that is neither a blank nor a letter or digit.
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || std::isalnum(c)) return;
  for (int32_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(text[i]) != c) return;
  g_dotRuns.push_back(std::to_string(row) + "," + std::to_string(col) + ":" + std::to_string(length));
}

TEST_F(DseInput, TheFillRunMarksTheUnfilledPositionsWhenAFieldIsRead) {
  // With the runtime option '.', a field the cursor stops at gets dots behind
  // its value, within its value length, before it is read (the first dot
  // run written on its row). A text field whose input byte has bit 0 and
  // whose value is not empty gets none; without the option nobody does.
  const struct {
    const char *what, *opt;
    uint8_t nameInput;
    const char *firstOnNameRow;  // the first dot run on NAME's row (2)
    const char *firstOnAmountRow;
  } cases[] = {
      {"option", ".", 0x80, "2,12:10", "1,13:4"},  // behind "Jo"; behind the 3 digits of 1.50 (7 places)
      {"input bit 0", ".", 0x81, "", "1,13:4"},
      {"no option", "", 0x80, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (attached() != nullptr) ssm_sddel(1, attached());
    Field amount{"AMOUNT", 0x20, 0x80 | 0x02, uint16_t(2 | 1 << 4), 9, 10, 0, 0, 1, 10, {}};
    Field name{"NAME", 0x21, c.nameInput, 0, 12, 12, 0, 0, 2, 10, {}};
    save("FILL", object({amount, name}, "ZZZ.ZZ9,99", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "FILL"), 0);
    TLV_ADM *db = hoi_bopen(&main_);
    tlv_dall(db);
    TLV_ADM *list = tlv_loa(db, 0xD401, nullptr, nullptr);
    tlv_witem(list, TLV_TEXT, "NAME", 3, "Jo");
    tlv_witem(list, TLV_NUMBER, "AMOUNT", 6, "+1.50");
    tlv_lcl(list);
    ASSERT_EQ(call(5, 0x1000), 0);
    if (*c.opt != 0) setenv("VEQ_OPT", c.opt, 1);
    else unsetenv("VEQ_OPT");
    com_fwopt(nullptr);  // the option letters are read again
    g_dotRuns.clear();
    pm_cellGridWatch(watchDots, nullptr);
    vth_keybuf(nullptr, 8, 3);
    vth_keybuf(nullptr, 8, 5);
    const int rc = receive(0);
    pm_cellGridWatch(nullptr, nullptr);
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
    EXPECT_EQ(rc, 0);
    std::string onName, onAmount;
    for (const std::string &r : g_dotRuns) {
      if (onName.empty() && r.rfind("2,", 0) == 0) onName = r;
      if (onAmount.empty() && r.rfind("1,", 0) == 0) onAmount = r;
    }
    EXPECT_EQ(onName, c.firstOnNameRow);
    EXPECT_EQ(onAmount, c.firstOnAmountRow);
    EXPECT_EQ(value("NAME"), "Jo");
  }
}

}  // namespace

namespace {

TEST_F(DseInput, InputOrderByColumnsOrRowsIsKeptByTheSection) {
  // Fields A (row 1, column 20), B (row 2, column 5), C (row 1, column 5):
  // in field order, by columns (0x20000000) or by rows (0x10000000). The
  // section keeps the order asked for: the next receive without the bit
  // goes the same way.
  const struct {
    const char *what;
    uint32_t bit;
    const char *order;  // the fields in the order they are typed into
  } cases[] = {{"fields", 0, "ABC"}, {"columns", 0x20000000u, "CBA"}, {"rows", 0x10000000u, "CAB"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (attached() != nullptr) ssm_sddel(1, attached());
    Field a{"A", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 20, {}};
    Field b{"B", 0x21, 0x80, 0, 4, 4, 0, 0, 2, 5, {}};
    Field cc{"C", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 5, {}};
    save("ORDR", object({a, b, cc}, "9", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "ORDR"), 0);
    for (const uint32_t bit : {c.bit, 0u}) {
      vth_keybuf("1", 8, 3);
      vth_keybuf("2", 8, 3);
      vth_keybuf("3", 8, 5);
      EXPECT_EQ(receive(0, 0x4000 | bit), 0);
      std::string got(3, '?');
      for (int i = 0; i < 3; ++i) {
        const std::string v = value(std::string(1, c.order[i]).c_str());
        got[static_cast<size_t>(i)] = v.size() == 1 ? v[0] : '?';
      }
      EXPECT_EQ(got, "123");
    }
  }
}

}  // namespace

namespace {

TEST_F(DseInput, ReceiveModes) {
  // The payment form after a receive ended on NAME by 8/14 (NAME is the
  // remembered field and cf_id; AMOUNT holds +0.07, NAME "Abc"): each mode
  // starts the next receive its own way. The keys typed are ended by 8/3,
  // then NOTE gets "n" and 8/5. In modes 6 and 8 the field ends with the
  // text it was left with (the edit buffer lasts from one receive to the
  // next).
  const struct {
    int mode;
    const char *keys;      // typed into the first field read (none: NOTE is first)
    uint8_t ktype, kval;   // the parameter block's key on entry
    int row, col;          // cur_row, cur_col on entry (mode 5)
    int rc;
    const char *values;    // AMOUNT, NAME, NOTE afterwards
  } cases[] = {
      {1, "Zed", 0, 0, 0, 0, 0, "+0.07 Zed n"},    // resumes at NAME
      {3, nullptr, 0, 0, 0, 0, 0, "+0.07 Abc n"},  // NAME left at once with 8/3: NOTE
      {4, "9", 8, 1, 0, 0, 0, "+0.09 Abc n"},      // NAME left with the key given (8/1): AMOUNT
      {5, nullptr, 8, 5, 4, 11, 0, "+0.07 Abc n"}, // the position row 4 (NOTE's, counted from 1)
      {8, nullptr, 8, 3, 0, 0, 0, "+0.07 Abc n"},  // a warning accepted by 8/5: NAME ends with 8/3
      {10, nullptr, 0, 0, 0, 0, 0, "+0.07 Abc "},  // passes the fields from NAME on (leave at end)
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    if (attached() != nullptr) ssm_sddel(1, attached());
    vth_kbclr();
    payment();
    vth_keybuf("7", 8, 3);
    vth_keybuf("Abc", 8, 14);
    ASSERT_EQ(receive(0), 3);
    main_->bytes[HOI_KEY_TYPE] = c.ktype;
    main_->bytes[HOI_KEY_VAL] = c.kval;
    hoi_pbput16(main_, HOI_CUR_ROW, static_cast<uint16_t>(c.row));
    hoi_pbput16(main_, HOI_CUR_COL, static_cast<uint16_t>(c.col));
    if (c.mode == 8) vth_keybuf(nullptr, 8, 5);  // the acknowledgement
    if (c.mode == 4) vth_keybuf(c.keys, 8, 3), vth_keybuf(nullptr, 8, 3);  // AMOUNT, then NAME
    else if (c.keys != nullptr) vth_keybuf(c.keys, 8, 3);
    if (c.mode != 10) vth_keybuf("n", 8, 5);
    EXPECT_EQ(receive(c.mode, c.mode == 10 ? 0x4000 | 0x40000000u : 0x4000), c.rc);
    EXPECT_EQ(value("AMOUNT") + " " + value("NAME") + " " + value("NOTE"), c.values);
    vth_kbclr();
  }
}

}  // namespace

namespace {

TEST_F(DseInput, GuidanceTextsWhileAFieldIsRead) {
  // With _guid on a field's guidance text (option 4) is on the message line
  // while it is read and goes when the field ends; a message reference
  // shows nothing here; with _guid off nothing is shown.
  const struct {
    bool guid;
    const char *nameOpt;   // NAME's option 4 (kind byte first)
    const char *whileName; // the guidance while NAME is read
  } cases[] = {
      {true, "2Type the name", "Type the name"},
      {true, "1MSG001", ""},
      {false, "2Type the name", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nameOpt);
    if (attached() != nullptr) ssm_sddel(1, attached());
    vth_kbclr();
    mlh_guid(nullptr);
    slh_switch(c.guid ? SLH_ON : SLH_OFF, 1);
    Field a{"A", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 10, {{4, "2Type A"}}};
    Field n{"NAME", 0x21, 0x80, 0, 8, 8, 0, 0, 2, 10, {{4, c.nameOpt}}};
    save("GUID", object({a, n}, "9", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "GUID"), 0);
    vth_keybuf("x", 8, 3);
    EXPECT_EQ(receive(0), 41);  // NAME's read ends with the keys
    EXPECT_STREQ(mlh_guidText(), c.whileName);
    vth_keybuf("Joe", 8, 5);
    std::memset(main_->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
    std::memcpy(main_->bytes + HOI_CF_ID, "NAME", 4);
    EXPECT_EQ(receive(2), 0);
    EXPECT_STREQ(mlh_guidText(), "");  // gone with the field
  }
  slh_switch(SLH_OFF, 1);
}

}  // namespace

namespace {

TEST_F(DseInput, KeyTwentyLoadsTheValuesFromTheDialogueBuffer) {
  // 8/20 loads every field from "dial": on the first input field that field
  // is read again, on a later one the cursor goes to the first field.
  for (const bool onFirst : {true, false}) {
    SCOPED_TRACE(onFirst);
    if (attached() != nullptr) ssm_sddel(1, attached());
    vth_kbclr();
    payment();
    tlv_witem(ssm_dial(), TLV_TEXT, "NAME", 5, "Dial");
    tlv_witem(ssm_dial(), TLV_NUMBER, "AMOUNT", 6, "+1.50");
    if (!onFirst) vth_keybuf("3", 8, 3);
    vth_keybuf(nullptr, 8, 20);
    vth_keybuf("7", 8, 5);
    EXPECT_EQ(receive(0), 0);
    EXPECT_EQ(value("AMOUNT"), "+0.07");
    EXPECT_EQ(value("NAME"), "Dial");
    EXPECT_EQ(line(form()->lwin, 2, 40), "          Dial");
  }
}

}  // namespace

namespace {

TEST_F(DseInput, KeysThatKeepTheCursorPassAFieldItDoesNotStopAtForward) {
  // With _auto on, B (kind bit 6, the last field) is passed. Input that
  // resumes on B with a key whose action leaves the cursor there (a click
  // on it, down or to the bottom row on the bottom row) passes it forward
  // instead of passing it again for ever: on the last field the cursor
  // stays and _auto goes off, so B is read.
  for (const uint8_t key : {27, 29, 2, 13}) {
    SCOPED_TRACE(int{key});
    if (attached() != nullptr) ssm_sddel(1, attached());
    vth_kbclr();
    Field a{"A", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 10, {}};
    Field b{"B", 0x21 | 0x40, 0x80, 0, 4, 4, 0, 0, 2, 10, {}};
    save("CLIK", object({a, b}, "9", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CLIK"), 0);
    slh_switch(SLH_ON, 0);
    std::memset(main_->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
    std::memcpy(main_->bytes + HOI_CF_ID, "B", 1);
    main_->bytes[HOI_KEY_TYPE] = 8;
    main_->bytes[HOI_KEY_VAL] = key;
    vth_keybuf("x", 8, 14);
    EXPECT_EQ(receive(4), 3);
    EXPECT_EQ(value("B"), "x");
    EXPECT_EQ(slh_switch(SLH_QUERY, 0), 0);
  }
}

}  // namespace

namespace {

TEST_F(DseInput, AValueSentToTheFieldInputStoppedAtIsKeptWhenInputGoesOn) {
  // Input ends on NAME with "Abc" typed; the caller sends "Zed" to the
  // current field and shows a warning (mode 8): accepted, NAME keeps "Zed".
  payment();
  vth_keybuf("7", 8, 3);
  vth_keybuf("Abc", 8, 14);
  ASSERT_EQ(receive(0), 3);
  TLV_ADM *db = hoi_bopen(&main_);
  tlv_dall(db);
  TLV_ADM *list = tlv_loa(db, 0xD401, nullptr, nullptr);
  tlv_witem(list, TLV_TEXT, "!FID", 4, "Zed");
  tlv_lcl(list);
  ASSERT_EQ(call(5, 0x1000), 0);
  EXPECT_EQ(value("NAME"), "Zed");
  main_->bytes[HOI_KEY_TYPE] = 8;
  main_->bytes[HOI_KEY_VAL] = 3;
  vth_keybuf(nullptr, 8, 5);  // the warning accepted
  vth_keybuf("n", 8, 5);
  EXPECT_EQ(receive(8), 0);
  EXPECT_EQ(value("NAME"), "Zed");
  EXPECT_EQ(value("NOTE"), "n");
}

}  // namespace
