// The shipped library as NOTEDSP meets it: loaded alone by module name,
// every function and data item under its name and its ordinal, SERPORT
// bound by its ordinals; and cashdemo's session against cashsim.
#include <cstdio>

#include "cl_sim.h"
#include "veq/kernel/module.h"

namespace cl_exports_test {

using namespace cl_sim;

struct exported {
  uint32_t ordinal;
  const char *name;
};
const exported kExports[] = {
    {1, "iSCX70"},           {2, "SendCommand"},            {3, "GetErrorFlag"},
    {4, "VersionCX80"},      {5, "BufferSend"},             {6, "CX80"},
    {7, "Serial"},           {8, "caFile"},                 {9, "CX80Side"},
    {10, "CX80Error"},       {11, "IncrementSequentialNumber"}, {12, "CX80Connect"},
    {13, "CX80Disconnect"},  {14, "CX80Open"},              {15, "CX80Close"},
    {16, "CX80GetTotals"},   {17, "CX80CloseAccount"},      {18, "CX80SetAlarmStatus"},
    {19, "CX80GetAlarmStatus"}, {20, "CX80Dispense"},       {21, "CX80DispenseAmount"},
    {22, "CX80Unload"},      {23, "CX80Deposit"},           {24, "CX80StartDeposit"},
    {25, "CX80ReverseDeposit"}, {26, "CX80DepositForced"},  {27, "CX80Load"},
    {28, "CX80GetExtendedError"}, {29, "CX80GetCassettesStatus"}, {30, "CX80GetValuesStatus"},
    {31, "CX80SetCassetteStatus"}, {32, "CX80SetValueStatus"}, {33, "CX80CalculateRequested"},
    {34, "CX80LoadForced"},  {35, "CX80EmptyCassette"},     {36, "CX80CancelDeposit"},
    {37, "CX80CancelLoad"},  {38, "CX80CassetteOnOff"},     {39, "CX80SetDataCX80"},
    {40, "CX80GetCassetteLevel"}, {41, "TraceHexa"},        {42, "CX80CountNotes"},
    {43, "CX80NewDepositForced"}, {44, "CX80NewLoadForced"}, {45, "CX80StatusDeposit"},
    {46, "CX80CancelPartialDeposit"}, {47, "CX80StatusCountNotes"}, {48, "CX80DispAmountAlgoritm"},
    {49, "CX80Response"},    {50, "CX80Currency"},          {51, "SetCurrency"},
    {52, "TotalsWriteFile"}, {53, "TotalsSetCashData"},     {54, "TotalsReadFile"},
    {55, "pcCX80Currency"},  {56, "GTotals"},               {57, "CMTYPE"},
    {58, "CX80RejectedDeposit"}, {59, "CX80StatusLastDeposit"}, {60, "GetCashData"},
    {61, "GetConfig"},       {62, "CX80UnloadMultiValue"},  {63, "CX80Release"},
    {64, "CX80GetSide"},     {65, "CX80GetVersion"},        {66, "CX80SetCassetteConfig"},
    {67, "CX80PhotosInputOutput"},
};

TEST(CashLinkExports, LoadedByNameWithEveryOrdinal) {
  setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
  veq::kernel::module lib;
  ASSERT_EQ(veq::kernel::module::load("CASHLINK", lib), veq::kernel::err::ok) << veq::kernel::module_last_error();
  for (const exported &e : kExports) {
    SCOPED_TRACE(e.name);
    void *by_name = lib.symbol(e.name);
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(lib.symbol(e.ordinal), by_name);
  }
  EXPECT_EQ(lib.symbol(uint32_t{68}), nullptr);
  auto ident = reinterpret_cast<const char *(*)(int)>(lib.symbol("veq_ident"));
  ASSERT_NE(ident, nullptr);
  EXPECT_STREQ(ident(1), "VEQ");
  auto table = static_cast<const char *const *>(lib.symbol(uint32_t{55}));
  EXPECT_STREQ(table[0], "EUR");
  EXPECT_EQ(table[25], nullptr);
  auto release = reinterpret_cast<int16_t (*)(char *)>(lib.symbol(uint32_t{63}));
  char r[6];
  EXPECT_EQ(release(r), 0);
  EXPECT_STREQ(r, "06.00");
}

std::string run(const std::string &cmd, int &code) {
  std::FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  if (!p) return out;
  char b[512];
  while (std::fgets(b, sizeof b, p)) out += b;
  const int st = pclose(p);
  code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(CashDemo, ASessionThroughTheLibraryLoadedByName) {
  folder f;
  sim d;
  d.start({"deposit EULA 3"});
  f.write("CX80CONF.INI", f.config());
  int code = -1;
  const std::string out = run("cd '" + f.dir.string() + "' && VEQ_LIBPATH='" + std::string(VEQ_STAGE_DIR) +
                                  "/lib' VEQ_COM1='" + d.path + "' TMP='" + f.dir.string() + "' '" + CASHDEMO + "'",
                              code);
  EXPECT_EQ(code, 0) << out;
  for (const char *line : {"CX80Connect              0 OK", "CX80Open L               0 OK",
                           "CX80DispenseAmount 15000 0 OK", "    paid 15000", "    3 x 2000 EUR",
                           "CX80GetTotals            0 OK", "CX80CloseAccount         0 OK",
                           "CX80Disconnect           0 OK"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(f.read("TOTALS.DAT").size(), 1152u);
  EXPECT_EQ(d.letters().substr(0, 4), "OTVG");
}

}  // namespace cl_exports_test
