// NOTEDSP's session machinery against cashsim and against a driver of the
// test's own: the log and its switches, the session start's recovery, the
// error index and the treatment of every driver code, the cassette codes,
// the version texts, and the shipped library's exports.
#include "nd_fake.h"
#include "nd_fix.h"

namespace nd_sess_test {

using namespace nd_fix;

TEST_F(ndp, LogFollowsVerboseAndTmp) {
  ASSERT_EQ(open(), 0);
  const std::string first = log();
  EXPECT_NE(first.find("<Ndpopen> CX80Connect OK"), std::string::npos) << first;
  EXPECT_NE(first.find("\\cx80conf"), std::string::npos);
  // A line is "MM/DD/YY HH:MM:SS; message".
  EXPECT_EQ(first[2], '/');
  EXPECT_EQ(first.substr(17, 2), "; ");
  struct stat st{};
  ASSERT_EQ(stat((dir / "NOTEDSP.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(NdpCangeVerbose(3, 0), 0);
  const std::string quiet = log();
  EXPECT_EQ(NdpLiftsUp(), 0);
  char t[7][8];
  EXPECT_EQ(NdpGetCassId(1, t[0], t[1], t[2], t[3], t[4], t[5], t[6]), 0);
  EXPECT_EQ(log(), quiet);
}

TEST_F(ndp, NoLogWithoutTmp) {
  unsetenv("TMP");
  dev.start({});
  setenv("VEQ_COM1", dev.path.c_str(), 1);
  int32_t h = 0;
  // The configuration is then "\cx80conf": nothing to connect with here.
  NdpOpen(&h, 0);
  EXPECT_EQ(h, 1);
  EXPECT_FALSE(fs::exists(dir / "NOTEDSP.LOG"));
  EXPECT_EQ(notedsp::nd_st().tmp, "");
}

TEST_F(ndp, PlantedLinkIsNotWrittenThrough) {
  const fs::path target = dir / "victim";
  write("victim", "keep");
  fs::create_symlink(target, dir / "NOTEDSP.LOG");
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(read("victim"), "keep");
}

TEST_F(ndp, IndexAfterLoadAndSecondOpen) {
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(index(), 89);
  int32_t h = 0;
  EXPECT_EQ(NdpOpen(&h, 0), 104);  // driver code 2: already connected
  EXPECT_EQ(NdpClose(), 0);
  opened = false;
  EXPECT_TRUE(notedsp::nd_st().tmp.empty());
}

TEST_F(ndp, CloseUnconnectedKeepsTheLog) {
  // No configuration: the connection fails, the log is on.
  int32_t h = 0;
  EXPECT_NE(NdpOpen(&h, 0), 0);
  EXPECT_EQ(NdpClose(), 104);
  // The log stays on after a refused close.
  EXPECT_FALSE(notedsp::nd_st().tmp.empty());
  const std::string l = log();
  EXPECT_NE(l.rfind("<NdpClose> CX80Disconnect"), std::string::npos);
}

TEST_F(ndp, SessionStartOpensAndClosesTheOtherSideThenRetries) {
  ASSERT_EQ(open({"result 65 O"}), 0);
  char t[7][8];
  EXPECT_EQ(NdpGetCassId(1, t[0], t[1], t[2], t[3], t[4], t[5], t[6]), 0);
  const std::vector<std::string> c = dev.commands();
  std::string oc;
  for (const std::string &x : c)
    if (x[0] == 'O' || x[0] == 'C') oc += x.substr(0, 1) + x.substr(x.size() > 5 && x[0] == 'O' ? 4 : 0, x[0] == 'O' ? 1 : 0);
  // open L (refused), open R, close, open L, and the export's close.
  EXPECT_EQ(oc, "OLORCOLC");
  EXPECT_NE(log().find("<GetCassId> Primer CX80Open NOK"), std::string::npos);
  EXPECT_NE(log().find("<GetCassId> Segundo CX80Open : 0"), std::string::npos);
}

TEST_F(ndp, CassetteCodesOfEnabledCassettes) {
  ASSERT_EQ(open({"pos 2 EUEA 40 400 C Y", "pos 4 ESKA 10 400 E N", "pos 5 EUJA 10 400 F Y"}), 0);
  char t[7][8];
  std::memset(t, 'x', sizeof t);
  EXPECT_EQ(NdpGetCassId(1, t[0], t[1], t[2], t[3], t[4], t[5], t[6]), 0);
  EXPECT_STREQ(t[0], "");
  EXPECT_STREQ(t[1], "1E222");
  EXPECT_STREQ(t[2], "2E333");
  EXPECT_STREQ(t[3], "3E222");
  EXPECT_STREQ(t[4], "4E555");
  EXPECT_STREQ(t[5], "");  // disabled
  EXPECT_STREQ(t[6], "6E666");
}

TEST_F(ndp, VersionAndProgramIdentifier) {
  ASSERT_EQ(open({"firmware 2 PRG7 0901"}), 0);
  char v[64];
  EXPECT_EQ(NdpGetVersion(v), v);
  EXPECT_STREQ(v, "NOTEDSP DLL release 06.00 2000/06/01");
  char id[8];
  std::memset(id, 'x', sizeof id);
  EXPECT_EQ(NdpGetProgId(1, id), 0);
  EXPECT_EQ(std::strlen(id), 4u);
  EXPECT_STREQ(id, "PRG7");
}

TEST_F(ndp, LowLevelAfterADispense) {
  ASSERT_EQ(open({"pos 1 EUGA 26 400 B Y"}), 0);
  int16_t c[6] = {0, 2, 0, 0, 0, 0};
  ASSERT_EQ(NdpMoveNotes(1, 'I', &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]), 0);
  EXPECT_EQ(NdpDeliverNotes(1, 'I', &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]), 103);
  EXPECT_EQ(c[1], 2);
  uint16_t i = 99, v[6];
  EXPECT_EQ(NdpGetRequestRc(0, &i, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 130);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0);
}

// The error treatment, row by row: (driver code, extended code, cash-in)
// -> (result, error index); the error state is 31 (index 120) before.
struct treat_case {
  int16_t code;
  uint16_t ext;
  bool cash_in;
  int16_t result;
  uint16_t index;
};

TEST(NdpTreat, EveryRowOfTheTable) {
  const treat_case cases[] = {
      {0, 0, false, 0, 120},         {1, 0, false, 103, 152},       {2, 0, false, 104, 120},
      {4, 0, false, 102, 120},        {54, 0, false, 103, 104},      {57, 0, false, 103, 104},
      {56, 0, false, 103, 201},      {58, 0, false, 103, 201},      {59, 0, false, 103, 199},
      {50, 0, false, 103, 120},      {61, 0, false, 103, 120},      {77, 0, false, 103, 120},
      {5, 0x0100, true, 0, 120},     {5, 0x0100, false, 103, 89},   {5, 0x0200, false, 103, 188},
      {5, 0x0300, false, 103, 180},  {5, 0x0400, false, 100, 196},  {5, 0x0500, false, 103, 155},
      {5, 0x0D00, false, 103, 163},  {5, 0x0E00, false, 0, 164},    {5, 0x0F00, false, 103, 165},
      {5, 0x2500, false, 103, 187},  {5, 0x2600, false, 103, 188},  {5, 0x2800, false, 103, 189},
      {5, 0x2D00, false, 103, 194},  {5, 0x2E00, false, 103, 188},  {5, 0x4000, false, 103, 195},
      {5, 0x4100, false, 103, 188},  {5, 0x4200, false, 103, 196},  {5, 0x4500, false, 103, 199},
      {5, 0x4600, false, 103, 203},  {5, 0x4700, false, 103, 201},  {5, 0x4800, false, 103, 188},
      {5, 0x6200, false, 103, 202},  {5, 0x6300, false, 103, 188},  {5, 0xC800, false, 103, 188},
  };
  for (const treat_case &c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " ext " + std::to_string(c.ext));
    notedsp::nd_reset();
    nd_fake::use();
    nd_fake::f.ext = c.ext;
    notedsp::nd_st().error_state = 31;  // kept by the rows that leave it
    notedsp::nd_st().cash_in = c.cash_in;
    const int16_t r = notedsp::nd_treat("<Test>", c.code);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(notedsp::nd_st().error_state + 89, c.index);
  }
  notedsp::nd_use_driver(nullptr);
  notedsp::nd_reset();
}

TEST_F(ndp, InternalErrorOneDuringACountAndOutside) {
  nd_fake::use();
  nd_fake::f.ext = 0x0105;
  notedsp::nd_st().error_state = 15;
  nd_fake::f.results["count"] = {5};
  int16_t t, s, u;
  uint8_t den[11 * NDP_POS];
  EXPECT_EQ(RclContarBilletes(1, 'D', &t, &s, &u, den), 0);
  EXPECT_EQ(index(), 104);
  nd_fake::f.results["level"] = {5};
  int16_t l[6];
  EXPECT_EQ(RclNivelRodillos(1, &l[0], &l[1], &l[2], &l[3], &l[4], &l[5]), 103);
  EXPECT_EQ(index(), 89);
}

TEST_F(ndp, ExtendedCodeFourteenFromAStatusRead) {
  nd_fake::use();
  nd_fake::f.ext = 0x0E05;
  nd_fake::f.results["status"] = {5};
  char t[7][8];
  EXPECT_EQ(NdpGetCassId(1, t[0], t[1], t[2], t[3], t[4], t[5], t[6]), 0);
  EXPECT_EQ(index(), 164);
}

TEST(NdpExports, LoadedByNameWithEveryOrdinal) {
  setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
  k::module lib;
  ASSERT_EQ(k::module::load("NOTEDSP", lib), k::err::ok) << k::module_last_error();
  const char *names[] = {"NdpOpen", "NdpClose", "NdpMoveNotes", "NdpDeliverNotes", "NdpLiftsUp", "NdpLiftsDown",
                         "NdpGetRejTrace", "NdpRejectNotes", "NdpRetractNotes", "NdpSupvNotesTaken",
                         "NdpAbortSupvNotes", "NdpResetDispenser", "NdpGetVersion", "NdpGetCassId", "NdpGetProgId",
                         "NdpGetRequestRc", "NdpCangeVerbose", "RclInicioAcumula", "RclDepositar",
                         "RclAnularDeposito", "RclCargaBilletes", "RclAnularCarga", "RclInicializarReciclador",
                         nullptr, "RclDescargaTotal", "RclDepositoForzado", "RclContarBilletes", "RclNivelRodillos",
                         "RclEstadoRodillos", "RclEstadoValores", "RclEstadoContable", "RclConfigRodillos",
                         "RclActivarRodillo", "RclActivarValor"};
  for (uint32_t i = 0; i < 34; ++i) {
    SCOPED_TRACE(i + 1);
    void *by_ordinal = lib.symbol(i + 1);
    ASSERT_NE(by_ordinal, nullptr);
    if (names[i]) {
      EXPECT_EQ(lib.symbol(names[i]), by_ordinal);
    }
  }
  EXPECT_EQ(lib.symbol("RclDescarga"), nullptr);
  EXPECT_EQ(lib.symbol(uint32_t{35}), nullptr);
  auto ident = reinterpret_cast<const char *(*)(int)>(lib.symbol("veq_ident"));
  ASSERT_NE(ident, nullptr);
  EXPECT_STREQ(ident(1), "VEQ");
}

}  // namespace nd_sess_test
