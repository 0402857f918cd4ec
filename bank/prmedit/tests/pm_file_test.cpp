// The printer-parameter file of PRMEDIT, loaded as the runtime loads a
// declared DLL: records written field by field and read back (checked
// against Python's struct reading the layout), short and foreign files, the
// numbered copy before saving, the diagnostic and the changes flag.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pm_fixture.h"

namespace pm_file_test {

namespace fs = std::filesystem;
using pmtest::slurp;
using pmtest::spill;

class PrinterParams : public pmtest::Prmedit {};

void put(std::string &rec, std::size_t off, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) rec[off + i] = static_cast<char>(v >> (8 * i));
}

// One record laid out by hand from the table of offsets.
std::string record(const std::string &name, int16_t tof, int32_t width, double f_lm) {
  std::string rec(514, '\0');
  std::memcpy(rec.data() + 0, "comentario", 10);
  std::memcpy(rec.data() + 101, name.data(), name.size());
  put(rec, 182, 1, 2);                          // tipo
  put(rec, 184, static_cast<uint16_t>(tof), 2);  // tof
  put(rec, 194, 48, 2);                         // ls
  std::memcpy(rec.data() + 204, "Meta", 4);
  std::memcpy(rec.data() + 285, "NADA", 4);
  put(rec, 366, static_cast<uint32_t>(width), 4);  // ancho_doc_inch
  put(rec, 412, 2, 2);                             // ConLector
  uint64_t bits;
  std::memcpy(&bits, &f_lm, 8);
  put(rec, 494, bits, 8);  // f_lm
  return rec;
}

TEST_F(PrinterParams, SignatureAloneIsAnEmptyTable) {
  spill(dir_ + "/a.prm", "PRM");
  EXPECT_EQ(load_((dir_ + "/a.prm").c_str()), 0);
  EXPECT_EQ(save_((dir_ + "/b.prm").c_str(), 0), 0);
  EXPECT_EQ(slurp(dir_ + "/b.prm"), "PRM");
}

TEST_F(PrinterParams, TwoWholeRecordsAndAPartLoadTwoForms) {
  const std::string r1 = record("Deposito", 120, 830, 1.5), r2 = record("Libreta", -20, 1234567, -0.25);
  std::string link = r2;
  put(link, 510, 0xDEADBEEF, 4);  // the link is ignored on reading
  spill(dir_ + "/a.prm", "PRM" + r1 + link + std::string(100, 'z'));
  ASSERT_EQ(load_((dir_ + "/a.prm").c_str()), 0);
  ASSERT_EQ(save_((dir_ + "/b.prm").c_str(), 0), 0);
  EXPECT_EQ(slurp(dir_ + "/b.prm"), "PRM" + r1 + r2);

  // The saved file as Python's struct reads the layout.
  const std::string py =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert d[:3]==b'PRM' and (len(d)-3)%514==0\n"
      "for i in range((len(d)-3)//514):\n"
      "  f=struct.unpack('<101s81s11h81s81s3i5h6ih12d4x',d[3+514*i:517+514*i])\n"
      "  print(f[1].split(b'\\0')[0].decode(),f[2],f[3],f[13].split(b'\\0')[0].decode(),f[15],f[29],f[40])\n";
  spill(dir_ + "/check.py", py);
  std::FILE *p = popen(("python3 '" + dir_ + "/check.py' '" + dir_ + "/b.prm' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string shown;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) shown += buf;
  const int rc = pclose(p);
  if (rc != 0 && shown.find("not found") != std::string::npos) GTEST_SKIP() << "no python3";
  EXPECT_EQ(rc, 0) << shown;
  EXPECT_EQ(shown, "Deposito 1 120 Meta 830 2 1.5\nLibreta 1 -20 Meta 1234567 2 -0.25\n");
}

TEST_F(PrinterParams, ForeignOrShortFilesLeaveTheTable) {
  spill(dir_ + "/good.prm", "PRM" + record("A", 100, 830, 0));
  ASSERT_EQ(load_((dir_ + "/good.prm").c_str()), 0);
  struct Case {
    const char *what, *bytes;
    int rc;
    std::string message;
  } cases[] = {
      {"other letters", "PRN", 6, "The file '" + dir_ + "/bad' is not in PRMEDIT format or is corrupted"},
      {"two bytes", "PR", 7, "There was a read error in the file '" + dir_ + "/bad'"},
      {"empty", "", 7, "There was a read error in the file '" + dir_ + "/bad'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spill(dir_ + "/bad", c.bytes);
    EXPECT_EQ(load_((dir_ + "/bad").c_str()), c.rc);
    EXPECT_EQ(diag(), c.message);
  }
  EXPECT_EQ(load_((dir_ + "/missing").c_str()), 5);
  EXPECT_EQ(diag(), "Could not open '" + dir_ + "/missing'");
  ASSERT_EQ(save_((dir_ + "/out").c_str(), 0), 0);
  EXPECT_EQ(slurp(dir_ + "/out"), slurp(dir_ + "/good.prm"));
}

TEST_F(PrinterParams, BackupTakesTheFirstFreeNumber) {
  fs::create_directories(dir_ + "/V1.2");
  spill(dir_ + "/FORMS.DAT", "old");
  spill(dir_ + "/FORMS.000", "0");
  spill(dir_ + "/FORMS.001", "1");
  spill(dir_ + "/V1.2/FORMS", "older");
  spill(dir_ + "/empty.prm", "PRM");
  ASSERT_EQ(load_((dir_ + "/empty.prm").c_str()), 0);
  EXPECT_EQ(save_((dir_ + "\\FORMS.DAT").c_str(), 1), 0);
  EXPECT_EQ(slurp(dir_ + "/FORMS.002"), "old");
  EXPECT_EQ(slurp(dir_ + "/FORMS.000"), "0");
  EXPECT_EQ(slurp(dir_ + "/FORMS.DAT"), "PRM");
  EXPECT_EQ(save_((dir_ + "\\V1.2\\FORMS").c_str(), 1), 0);
  EXPECT_EQ(slurp(dir_ + "/V1.2/FORMS.000"), "older");
  // Without backup no copy is made.
  EXPECT_EQ(save_((dir_ + "\\FORMS.DAT").c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/FORMS.003"));
}

TEST_F(PrinterParams, SaveThatCannotOpenAnswers5) {
  EXPECT_EQ(save_((dir_ + "/no/such/dir/x.prm").c_str(), 0), 5);
  EXPECT_EQ(diag(), "Error: '" + dir_ + "/no/such/dir/x.prm' could not be open for writing\n");
}

TEST_F(PrinterParams, DiagnosticIsCutTo255Characters) {
  const std::string longpath = dir_ + "/" + std::string(400, 'p');
  EXPECT_EQ(load_(longpath.c_str()), 5);
  const std::string d = diag();
  EXPECT_EQ(d.size(), 255u);
  EXPECT_EQ(d, ("Could not open '" + longpath + "'").substr(0, 255));
}

TEST_F(PrinterParams, NullPointersAnswerCodes) {
  EXPECT_EQ(load_(nullptr), 5);
  EXPECT_EQ(save_(nullptr, 1), 5);
  EXPECT_EQ(changes_(nullptr), 0);
  EXPECT_EQ(diag_(nullptr), 0);
  EXPECT_EQ(destroy_(), 0);
  EXPECT_EQ(changes(), 0);
}

}  // namespace pm_file_test
