// Workstation record file and batch file: the record's line both ways, its
// refusals, and the batch file's records, padding, counts and modes.
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "upf_local_fixture.h"
#include "upf_lote.h"
#include "veq/upf_pto.h"

using namespace upflocal;

namespace {

class UpfPto : public Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    dir_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/pto" +
           std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    upf_set_fichero_puesto(dir_ + "/PUESTO.DAT");
  }
  void write(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static upf_puesto sample() {
    upf_puesto p;
    p.bco = "20";
    p.ofi = "0123";
    p.contro = 4;
    p.pto = "07";
    p.nomofi = "OFICINA CENTRAL";
    p.mvto = "100698";
    p.fmv = "ABC123";
    p.ntrn = 12;
    p.lot = 7;
    p.ntrnp = 3;
    p.region = 'N';
    p.timer = "120000000000";
    return p;
  }
  std::string dir_;
};

const std::string kLine = "200123407OFICINA CENTRAL               100698ABC1230012007" "0003N120000000000";

TEST_F(UpfPto, RecordWrittenAndReadBack) {
  ASSERT_EQ(kLine.size(), 75u);
  ASSERT_EQ(graba_fichero_puesto(sample()), 0);
  const std::string text = read(upf_fichero_puesto());
  EXPECT_EQ(text, kLine + "\n");
  EXPECT_EQ(text.substr(55, 3), "007");
  upf_puesto p;
  ASSERT_EQ(lee_fichero_puesto(p), 0);
  EXPECT_EQ(p.bco, "20");
  EXPECT_EQ(p.ofi, "0123");
  EXPECT_EQ(p.contro, 4u);
  EXPECT_EQ(p.pto, "07");
  EXPECT_EQ(p.nomofi, "OFICINA CENTRAL               ") << "the name keeps its padding";
  EXPECT_EQ(p.mvto, "100698");
  EXPECT_EQ(p.fmv, "ABC123");
  EXPECT_EQ(p.ntrn, 12u);
  EXPECT_EQ(p.lot, 7u);
  EXPECT_EQ(p.ntrnp, 3u);
  EXPECT_EQ(p.region, 'N');
  EXPECT_EQ(p.timer, "120000000000");
}

TEST_F(UpfPto, RecordLinesOfAnotherLengthAreRefused) {
  struct {
    std::string bytes;
    int rc;
  } cases[] = {
      {kLine + "\n", 0},
      {kLine + "\r\n", 0},                  // a line end of the other form
      {kLine + "\nsecond line\n", 0},       // the first line only
      {kLine.substr(0, 74) + "\n", 2},
      {kLine + "X\n", 2},
      {kLine, 2},                           // no line end: loses a character
      {kLine.substr(0, 30) + std::string(1, '\0') + kLine.substr(31) + "\n", 2},
      {std::string(600, 'A') + "\n", 2},
      {"", 1},
  };
  for (const auto &c : cases) {
    write(upf_fichero_puesto(), c.bytes);
    upf_puesto p = sample();
    p.pto = "99";
    EXPECT_EQ(lee_fichero_puesto(p), c.rc) << c.bytes.size();
    if (c.rc != 0) {
      EXPECT_EQ(p.pto, "99") << "a refused line leaves the record";
    }
  }
  upf_set_fichero_puesto(dir_ + "/none/PUESTO.DAT");
  upf_puesto p;
  EXPECT_EQ(lee_fichero_puesto(p), 1);
}

TEST_F(UpfPto, RecordOfBinaryBytesIsReadWithoutHarm) {
  std::string bytes(75, '\0');
  for (int i = 0; i < 75; ++i) bytes[i] = static_cast<char>(0x80 + i);
  write(upf_fichero_puesto(), bytes + "\n");
  upf_puesto p;
  ASSERT_EQ(lee_fichero_puesto(p), 0);
  EXPECT_EQ(p.ntrn, 0u) << "a counter without digits reads 0";
  EXPECT_EQ(p.timer.size(), 12u);
}

TEST_F(UpfPto, ItemsThatDoNotFitTheirWidthAreNotWritten) {
  ASSERT_EQ(graba_fichero_puesto(sample()), 0);
  struct {
    const char *item;
    void (*change)(upf_puesto &);
  } cases[] = {
      {"bco", [](upf_puesto &p) { p.bco = "2"; }},
      {"ofi", [](upf_puesto &p) { p.ofi = "01234"; }},
      {"contro", [](upf_puesto &p) { p.contro = 10; }},
      {"pto", [](upf_puesto &p) { p.pto = ""; }},
      {"mvto", [](upf_puesto &p) { p.mvto = "1006"; }},
      {"fmv", [](upf_puesto &p) { p.fmv = "AB\nC12"; }},
      {"ntrn", [](upf_puesto &p) { p.ntrn = 10000; }},
      {"lot", [](upf_puesto &p) { p.lot = 1000; }},
      {"ntrnp", [](upf_puesto &p) { p.ntrnp = 12345; }},
      {"region", [](upf_puesto &p) { p.region = '\0'; }},
      {"timer", [](upf_puesto &p) { p.timer = "12"; }},
  };
  for (const auto &c : cases) {
    upf_puesto p = sample();
    c.change(p);
    std::string bad;
    EXPECT_EQ(upf_linea_puesto(p, bad), "") << c.item;
    EXPECT_EQ(bad, c.item);
    EXPECT_EQ(graba_fichero_puesto(p), 1) << c.item;
    EXPECT_EQ(read(upf_fichero_puesto()), kLine + "\n") << c.item << ": the file stays as it was";
  }
  upf_puesto longName = sample();
  longName.nomofi = std::string(40, 'N');
  ASSERT_EQ(graba_fichero_puesto(longName), 0) << "the office name is cut to its width";
  EXPECT_EQ(read(upf_fichero_puesto()).substr(9, 31), std::string(30, 'N') + "1");
  upf_set_fichero_puesto(dir_ + "/none/PUESTO.DAT");
  EXPECT_EQ(graba_fichero_puesto(sample()), 1);
}

// The batch file through OpFilLote on a file of the test.
class UpfLote : public UpfPto {
 protected:
  std::FILE *open(const char *mode = "wb+") {
    f_.reset(std::fopen((dir_ + "/L0101001").c_str(), mode));
    return f_.get();
  }
  long size() {
    std::fflush(f_.get());
    return static_cast<long>(read(dir_ + "/L0101001").size());
  }
  std::string readDetail(int mode, int n) {
    std::string area(kLoteReg, 'x');
    last_ = OpFilLote(f_.get(), area.data(), 0, mode, n);
    return area;
  }
  struct closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, closer> f_;
  int last_ = -1;
};

TEST_F(UpfLote, PaddingRecordByteForByte) {
  // Written by hand: 3 fields of 1,025 bytes, each "vacio" and zeros.
  std::string want;
  for (int i = 0; i < 3; ++i) want += std::string("vacio") + std::string(1020, '\0');
  std::string area(kLoteReg, 'x');
  upf_registro_vacio(area.data());
  EXPECT_EQ(area, want);
  std::FILE *f = open();
  std::string h = upflocal::record("cabecera", "envio", "lista");
  ASSERT_EQ(OpFilLote(f, h.data(), 1, 0, 0), 0);
  std::string d = upflocal::record("det1");
  ASSERT_EQ(OpFilLote(f, d.data(), 1, 1, 1), 0);
  const std::string bytes = read(dir_ + "/L0101001");
  ASSERT_EQ(bytes.size(), 9225u);
  EXPECT_EQ(bytes.substr(0, 3075), upflocal::record("cabecera", "envio", "lista"));
  EXPECT_EQ(bytes.substr(3075, 3075), want);
  EXPECT_EQ(bytes.substr(6150), upflocal::record("det1"));
}

TEST_F(UpfLote, DetailsGrowTheFileWithPadding) {
  std::FILE *f = open();
  std::string area = upflocal::record("cab");
  EXPECT_EQ(OpFilLote(f, area.data(), 2, 0, 0), 0) << "an empty file";
  ASSERT_EQ(OpFilLote(f, area.data(), 1, 0, 0), 0);
  EXPECT_EQ(OpFilLote(f, area.data(), 2, 1, 0), 0) << "the header alone";
  area = upflocal::record("det1");
  ASSERT_EQ(OpFilLote(f, area.data(), 1, 1, 1), 0);
  EXPECT_EQ(size(), 9225);
  EXPECT_EQ(OpFilLote(f, area.data(), 2, 2, 0), 1);
  area = upflocal::record("det2");
  ASSERT_EQ(OpFilLote(f, area.data(), 1, 1, 2), 0);
  area = upflocal::record("det5");
  ASSERT_EQ(OpFilLote(f, area.data(), 1, 1, 5), 0);
  EXPECT_EQ(OpFilLote(f, area.data(), 2, 0, 0), 5);
  EXPECT_EQ(size(), 7 * 3075);
  EXPECT_EQ(std::string(readDetail(1, 3).c_str()), "vacio");
  EXPECT_EQ(std::string(readDetail(1, 4).c_str()), "vacio");
  EXPECT_EQ(std::string(readDetail(1, 5).c_str()), "det5");
  EXPECT_EQ(std::string(readDetail(1, 2).c_str()), "det2");
  EXPECT_EQ(std::string(readDetail(0, 0).c_str()), "cab");
  area = upflocal::record("anulado");
  ASSERT_EQ(OpFilLote(f, area.data(), 1, 1, 2), 0);
  EXPECT_EQ(size(), 7 * 3075) << "rewriting a detail keeps the length";
  EXPECT_EQ(std::string(readDetail(1, 2).c_str()), "anulado");
  readDetail(1, 6);
  EXPECT_EQ(last_, 302) << "a detail beyond the end";
  area = upflocal::record("uno");
  EXPECT_EQ(OpFilLote(f, area.data(), 1, 1, 0), 301) << "record 1 is never a detail";
}

TEST_F(UpfLote, CountsAndModes) {
  std::FILE *f = open();
  std::string area(kLoteReg, '\0');
  EXPECT_EQ(OpFilLote(f, area.data(), 2, 3, 0), 303) << "mode 3, even for the count";
  EXPECT_EQ(OpFilLote(f, area.data(), 0, 3, 0), 303);
  EXPECT_EQ(OpFilLote(f, area.data(), 1, -1, 0), 303);
  readDetail(0, 0);
  EXPECT_EQ(last_, 302) << "the header of an empty file";
  const std::string vacio = upflocal::padding();
  write(dir_ + "/L0101001", upflocal::record("cab") + vacio);
  open("rb+");
  EXPECT_EQ(OpFilLote(f_.get(), area.data(), 2, 1, 0), 0) << "header and padding";
  readDetail(2, 0);
  EXPECT_EQ(last_, 302) << "mode 2 never reads before record 2";
  write(dir_ + "/L0101001", upflocal::record("cab") + vacio + upflocal::record("d1"));
  open("rb+");
  EXPECT_EQ(std::string(readDetail(2, 0).c_str()), "d1") << "three records: record 2";
  write(dir_ + "/L0101001", upflocal::record("cab") + vacio + upflocal::record("d1") + upflocal::record("d2") + upflocal::record("d3"));
  open("rb+");
  EXPECT_EQ(std::string(readDetail(2, 0).c_str()), "d3") << "more: the last record";
  area = upflocal::record("d3bis");
  ASSERT_EQ(OpFilLote(f_.get(), area.data(), 1, 2, 0), 0);
  EXPECT_EQ(std::string(readDetail(1, 3).c_str()), "d3bis");
  EXPECT_EQ(size(), 5 * 3075);
}

TEST_F(UpfLote, FilesOfPartRecordsAndBinaryBytes) {
  std::string junk(3075 * 3 + 100, '\xff');
  write(dir_ + "/L0101001", junk);
  open("rb+");
  std::string area(kLoteReg, '\0');
  EXPECT_EQ(OpFilLote(f_.get(), area.data(), 2, 0, 0), 1) << "whole records only";
  const std::string d = readDetail(2, 0);
  EXPECT_EQ(last_, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d[i * kLoteCampo - 1], '\0') << "each field ends inside it";
  readDetail(1, 2);
  EXPECT_EQ(last_, 302) << "a part record is not read";
}

}  // namespace
