// The start of CHEQSRV: the default record, the -n, -o and -p options and
// their refusals, the binding of the driver's entry points by name.
#include "cq_fixture.h"

using namespace cqtest;

namespace {

std::string hexOf(const cqs::record &r) {
  std::string h;
  char b[4];
  for (unsigned char c : r) {
    std::snprintf(b, sizeof b, "%02x", c);
    h += b;
  }
  return h;
}

// COM3, 9600, 'E', 7, 1, 0, timeout 0, 'S', 0, pockets 0, emulation 2,
// "CMC7", "OCRB", stripes 2.
const std::string kDefault = "434f4d330000" "8025" "45" "07" "01" "00" "0000" "53" "00" "0000" "0200"
                             "434d433700" "4f43524200" "0200";

}  // namespace

TEST_F(Cheqsrv, StartOptionsAndTheirRefusals) {
  EXPECT_EQ(hexOf(cqs::default_record()), kDefault);
  struct Case {
    std::string option;
    bool taken;
    std::string want;  // the record, when taken
  } cases[] = {
      {"-oE13B:OCRA:3", true, kDefault.substr(0, 40) + "4531334200" "4f43524100" "0300"},
      {"-oCMC7X:OCRBX:65535", true, kDefault.substr(0, 40) + "434d433700" "4f43524200" "ffff"},
      {"-pCOM1:19200,N,8,2,300", true, "434f4d310000" "004b" "4e" "08" "02" "00" "2c01" + kDefault.substr(28)},
      {"-pCOM12:1200,O,7,1,0", true, "434f4d310000" "b004" "4f" "07" "01" "00" "0000" + kDefault.substr(28)},
      {"-n12", true, kDefault.substr(0, 32) + "0c00" + kDefault.substr(36)},
      {"-oE13B:OCRA", false, ""},
      {"-oE13B:OCRA:x", false, ""},
      {"-o::", false, ""},
      {"-oA:B:99999", false, ""},
      {"-pCOM1", false, ""},
      {"-pCOM1:9600,E,7,1", false, ""},
      {"-pCOM1:9600,E,7,1,0,9", false, ""},
      {"-pCOM1:96x0,E,7,1,0", false, ""},
      {"-pCOM1:9600,EE,7,1,0", false, ""},
      {"-pCOM1:9600,E,17,1,0", false, ""},
      {"-p:9600,E,7,1,0", false, ""},
      {"-nX", false, ""},
  };
  for (const auto &c : cases) {
    cqs::reset();
    const std::string log = logOf(1, [&] { EXPECT_EQ(start({c.option}), 0); });
    EXPECT_EQ(hexOf(cqs::st().defaults), c.taken ? c.want : kDefault) << c.option;
    if (!c.taken) {
      EXPECT_NE(log.find("Parameter error [-" + c.option.substr(1, 1) + "]"), std::string::npos) << log;
    }
  }
  const std::string log = logOf(1, [&] { start({"-p9600"}); });
  EXPECT_NE(log.find("cheqsrv_init: Format = -pCOM<n>:Baud,Par,Data,Stop,Timeout\n"), std::string::npos) << log;
}

TEST_F(Cheqsrv, DriverBoundByName) {
  std::string log = logOf(1, [&] { EXPECT_EQ(start({"-x"}), 0); });
  EXPECT_NE(log.find("cheqsrv_init: No reader DLL specified, use -m<dll>!\n"), std::string::npos) << log;
  EXPECT_EQ(call({"Allocate", "doc"}), 1);  // the stand-by answers 1
  EXPECT_EQ(call({"Read", "MICR"}), 11);

  cqs::reset();
  log = logOf(1, [&] { start({"-m" + dir + "/none.so"}); });
  EXPECT_NE(log.find("cheqsrv_init: Loading DLL " + dir + "/none.so failed, rc="), std::string::npos) << log;

  // A driver without OCRBACK loads; the missing entry is only logged.
  cqs::reset();
  log = logOf(1, [&] { start({std::string("-m") + OCRTEST_NOBACK}); });
  EXPECT_NE(log.find(",OCRBACK) failed, rc="), std::string::npos) << log;
  EXPECT_EQ(log.find(",OCRREAD) failed"), std::string::npos) << log;
  EXPECT_EQ(cqs::st().drv.back(1), 1);
  EXPECT_EQ(open(""), 0);
  ASSERT_FALSE(calls().empty());
  EXPECT_EQ(calls()[0], "OCROPEN " + kDefault);
}

TEST_F(Cheqsrv, AllocateSubdeviceAndPort) {
  ASSERT_EQ(startTest({"-oE13B:OCRA:4", "-n6"}), 0);
  const std::string log = logOf(1, [&] { EXPECT_EQ(open("", {"Allocate", "CMC7:OCRB"}), 12); });
  EXPECT_NE(log.find("cheqsrv_open: Illegal subdevice: Format = <MICR>:<OCR>:<BCR>\n"), std::string::npos) << log;
  EXPECT_TRUE(calls().empty());
  ASSERT_EQ(open("", {"Allocate", "CMC7:OCRBXX:3", "COM2XYZ"}), 0);
  ASSERT_EQ(open("", {"Allocate", "bcr"}), 0);
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "OCROPEN 434f4d320000" "8025450701000000530006000200" "434d433700" "4f43524200" "0300");
  EXPECT_EQ(c[1], "OCRCLOSE 7");  // the open device closed first
  EXPECT_EQ(c[2], "OCROPEN 434f4d330000" "8025450701000000530006000200" "4531334200" "4f43524100" "0400");
  // A failed open: the code mapped, the driver's text logged.
  struct Case {
    int driver, want;
  } cases[] = {{2, 2}, {23, 23}, {65535, 22}, {24, 22}};
  for (const auto &k : cases) {
    std::string l = logOf(1, [&] {
      EXPECT_EQ(open("OCROPEN " + std::to_string(k.driver) + "\nOCRERROR 712 data=PUERTO OCUPADO\n"), k.want);
    });
    EXPECT_NE(l.find("OcrOpen failed, reason=\n\tPUERTO OCUPADO (712)\n"), std::string::npos) << l;
    EXPECT_EQ(cqs::st().handle, 0);
  }
  EXPECT_EQ(call({"Read", "MICR"}), 11);
  EXPECT_EQ(call({"Release"}), 11);
  EXPECT_EQ(call({"Print"}), 11);
  EXPECT_EQ(call({"Reset"}), 11);
  EXPECT_EQ(call({"Deallocate"}), 0);
}
