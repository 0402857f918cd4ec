// The transfer sample (samples/models/transfer.DM.txt with TRANSFER.DX,
// staged into the object directory "samples", and LOGO.BMP, staged into
// stage/bitmaps): its box is the
// one the writer makes, and dmidemo runs it with its key script: the logo,
// the box before and after typing as the reference pictures show them, and
// "dial" with the amount, the interest and the fee. VEQ_REF_UPDATE=1 writes
// the box and the pictures anew.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dmi_sample_box.h"
#include "pm_refpng.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path runDir() {
  const char *run = std::getenv("VEQ_RUNDIR");
  return fs::path(run != nullptr ? run : "/tmp") / ("dmitransfer-" + std::to_string(getpid()));
}

TEST(DmiTransfer, TheSampleBoxIsTheWritersBox) {
  const std::vector<uint8_t> packed = dbxtest::fx_pack(dmisample::transferBox());
  const fs::path file = veq_tree_path("samples/models/TRANSFER.DX");
  if (pm_refUpdate()) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char *>(packed.data()), static_cast<std::streamsize>(packed.size()));
  }
  EXPECT_EQ(readAll(file), std::string(packed.begin(), packed.end()));
}

TEST(DmiTransfer, DmidemoRunsTheSampleWithItsKeyScript) {
  const fs::path dir = runDir();
  fs::create_directories(dir / "objbase" / "veq");  // the object base with its system directory
  fs::create_directories(dir / "png");
  const std::string objects = std::string(VEQ_STAGE_DIR) + "/objects";
  const std::string cmd = "cd '" + dir.string() + "' && VEQ_PATH='" + (dir / "objbase").string() +
                          "' VEQ_SYSPATH='" + objects + "' VEQ_EXTPATH='" + VEQ_STAGE_DIR + "/bitmaps' TMP='" +
                          dir.string() + "' VEQ_RUNDIR='" + dir.string() +
                          "' VEQ_LIBPATH='" + DMI_DEMO_BAM + "' VEQ_SDIR=samples VEQ_SMOD=transfer '" + DMI_DEMO + "' --keys '" +
                          veq_tree_path("samples/models/transfer.keys") + "' --png '" + (dir / "png").string() +
                          "' > '" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string out = readAll(dir / "out.txt");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("AMOUNT = 1250"), std::string::npos) << out;
  EXPECT_NE(out.find("ACCOUNT = DE-2201-0042"), std::string::npos) << out;
  EXPECT_NE(out.find("interest = +11.25"), std::string::npos) << out;
  EXPECT_NE(out.find("fee = +1.6125"), std::string::npos) << out;
  // The pictures: the box before typing (the first wait's first window),
  // the dialogue's window with the logo, the box after typing (the wait
  // after the last key).
  for (const char *name : {"01-1", "01-2", "06-1"}) {
    const fs::path got = dir / "png" / (std::string(name) + ".png");
    const std::string ref = veq_tree_path((std::string("runtime/dmi/tests/data/ref/transfer-") + name + ".png").c_str());
    ASSERT_TRUE(fs::exists(got)) << got << "\n" << out;
    if (pm_refUpdate()) fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
    pm_expectLikeReference(got.string(), ref, (dir / (std::string(name) + "-diff.png")).string());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The counter sample (samples/models/counter.DM.txt): a permanent menu of
// the teller's bookings in an iteration, shown through the list editor;
// the key script deposits, withdraws (each chosen by its first letter) and
// closes the counter. The menu before the withdrawal is the reference
// picture.
TEST(DmiCounter, DmidemoChoosesFromTheTellersMenu) {
  const fs::path dir = runDir().string() + "-counter";
  fs::create_directories(dir / "objbase" / "veq");
  fs::create_directories(dir / "png");
  const std::string objects = std::string(VEQ_STAGE_DIR) + "/objects";
  const std::string cmd = "cd '" + dir.string() + "' && VEQ_PATH='" + (dir / "objbase").string() +
                          "' VEQ_SYSPATH='" + objects + "' TMP='" + dir.string() + "' VEQ_RUNDIR='" + dir.string() +
                          "' VEQ_SDIR=samples VEQ_SMOD=counter '" + DMI_DEMO + "' --keys '" +
                          veq_tree_path("samples/models/counter.keys") + "' --png '" + (dir / "png").string() +
                          "' > '" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string out = readAll(dir / "out.txt");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("bookings = +100 -100 "), std::string::npos) << out;
  EXPECT_NE(out.find("balance = +1000"), std::string::npos) << out;
  EXPECT_NE(out.find("choice = close"), std::string::npos) << out;
  const fs::path got = dir / "png" / "03-1.png";
  const std::string ref = veq_tree_path("runtime/dmi/tests/data/ref/counter-03-1.png");
  ASSERT_TRUE(fs::exists(got)) << out;
  if (pm_refUpdate()) fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
  pm_expectLikeReference(got.string(), ref, (dir / "03-1-diff.png").string());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The payment order sample (samples/models/paydoc.DM.txt): a data-section
// step fills the payment form PAYFEE from the dialogue buffer, the key
// script types the payee's name and presses Enter, and the end step shows
// the order in view mode until the teller goes on. The filled form and
// the order in view mode are the reference pictures.
TEST(DmiPaydoc, DmidemoFillsFilesAndShowsTheOrderTheSecondModelTakesItBack) {
  const fs::path dir = runDir().string() + "-paydoc";
  fs::create_directories(dir / "objbase" / "veq");
  fs::create_directories(dir / "png");
  const std::string objects = std::string(VEQ_STAGE_DIR) + "/objects";
  const std::string cmd = "cd '" + dir.string() + "' && VEQ_PATH='" + (dir / "objbase").string() +
                          "' VEQ_SYSPATH='" + objects + "' TMP='" + dir.string() + "' VEQ_RUNDIR='" + dir.string() +
                          "' VEQ_SDIR=samples VEQ_SMOD=paydoc '" + DMI_DEMO + "' --keys '" +
                          veq_tree_path("samples/models/paydoc.keys") + "' --png '" + (dir / "png").string() +
                          "' > '" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string out = readAll(dir / "out.txt");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("ACCOUNT = 2201004213"), std::string::npos) << out;
  for (const char *name : {"01-1", "05-1"}) {
    const fs::path got = dir / "png" / (std::string(name) + ".png");
    const std::string ref = veq_tree_path((std::string("runtime/dmi/tests/data/ref/paydoc-") + name + ".png").c_str());
    ASSERT_TRUE(fs::exists(got)) << got << "\n" << out;
    if (pm_refUpdate()) fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
    pm_expectLikeReference(got.string(), ref, (dir / (std::string(name) + "-diff.png")).string());
  }

  // The function step filed the order through the sample's VEQDOC.filing
  // as a file of the run's directory, the typed name in its section.
  const fs::path filed = dir / "orders-teller-today-2201004213.doc";
  ASSERT_TRUE(fs::exists(filed)) << out;
  const std::string stored = readAll(filed);
  EXPECT_NE(stored.find("Bea Miller"), std::string::npos);
  // The file holds the document item's contents: read back as one item
  // 0xB458, its description, dialogue buffer and the page's marker.
  ASSERT_NE(comOpenDll(), nullptr);
  TLV_ADM *buf = tlv_open(nullptr, static_cast<int32_t>(stored.size()) + 64, 0, nullptr, 0, nullptr);
  ASSERT_NE(buf, nullptr);
  ASSERT_NE(tlv_witem(buf, 0xB458, nullptr, static_cast<int32_t>(stored.size()), stored.data()), nullptr);
  TLV_ADM *doc = tlv_lor(buf, 0xB458, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> groups;
  for (TLV_ITEMREF *r = tlv_sstart(doc); r != nullptr; r = tlv_snext(doc))
    if (tlv_typeGet(r->item) == TLV_NAMEDCONS) groups.push_back(tlv_dataFid(r->item));
  EXPECT_EQ(groups, (std::vector<std::string>{"dd", "db", "fb", "pl", "de", "do"}));
  TLV_ADM *db = tlv_lor(doc, TLV_NAMEDCONS, "db", nullptr);
  ASSERT_NE(db, nullptr);
  char account[32] = {};
  EXPECT_GT(tlv_ritem(db, TLV_BYTES, "ACCOUNT", sizeof account - 1, account), 0);
  EXPECT_STREQ(account, "2201004213");
  tlv_close(db);
  tlv_close(doc);
  tlv_close(buf);
  comCloseDll();

  // The second model retrieves it with its input step and shows the order
  // as it was filed.
  fs::create_directories(dir / "png-back");
  const std::string back = "cd '" + dir.string() + "' && VEQ_PATH='" + (dir / "objbase").string() +
                           "' VEQ_SYSPATH='" + objects + "' TMP='" + dir.string() + "' VEQ_RUNDIR='" +
                           dir.string() + "' VEQ_SDIR=samples VEQ_SMOD=payback '" + DMI_DEMO + "' --keys '" +
                           veq_tree_path("samples/models/payback.keys") + "' --png '" + (dir / "png-back").string() +
                           "' > '" + (dir / "back.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(back.c_str()), 0) << readAll(dir / "back.txt");
  const fs::path got = dir / "png-back" / "01-1.png";
  const std::string ref = veq_tree_path("runtime/dmi/tests/data/ref/payback-01-1.png");
  ASSERT_TRUE(fs::exists(got)) << readAll(dir / "back.txt");
  if (pm_refUpdate()) fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
  pm_expectLikeReference(got.string(), ref, (dir / "back-diff.png").string());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

// The filing sample (samples/models/fildoc.DM.txt): its hard-copy step
// prints the order through the samples' "VEQPRT.spool" and the print
// server's file back end; the teller's command keys in view mode store the
// order through the filing dialogue "FILDOC" and the samples'
// "VEQDOC.filing" (a file in the run folder), browse the docbase level by
// level in lists side by side and retrieve the order into the dialogue
// after the question. The filing form, the four browse lists, the
// retrieved order and the printed PDF's first page are the reference
// pictures.
TEST(DmiFildoc, DmidemoPrintsFilesBrowsesAndRetrievesTheOrder) {
  const fs::path dir = runDir().string() + "-fildoc";
  fs::create_directories(dir / "objbase" / "veq");
  fs::create_directories(dir / "png");
  fs::create_directories(dir / "prn");
  std::ofstream(dir / "prn" / "queues") << "lab;Lab printer;;1\n";
  const std::string objects = std::string(VEQ_STAGE_DIR) + "/objects";
  const std::string cmd = "cd '" + dir.string() + "' && PATH='" + VEQ_STAGE_DIR + "/bin':\"$PATH\" VEQ_PRINT=file" +
                          " VEQ_PRINT_DIR='" + (dir / "prn").string() + "' VEQ_PRINT_QUEUES='" +
                          (dir / "prn" / "queues").string() + "' VEQ_PATH='" + (dir / "objbase").string() +
                          "' VEQ_SYSPATH='" + objects + "' TMP='" + dir.string() + "' VEQ_RUNDIR='" + dir.string() +
                          "' VEQ_SDIR=samples VEQ_SMOD=fildoc '" + DMI_DEMO + "' --keys '" +
                          veq_tree_path("samples/models/fildoc.keys") + "' --png '" + (dir / "png").string() +
                          "' > '" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string out = readAll(dir / "out.txt");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("dname = ORDER1"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir / "orders-teller-today-ORDER1.doc"));
  // The filing form with the typed name (its own window), the primary
  // window with the four lists, and with the retrieved order.
  fs::path pdf;
  for (const auto &e : fs::directory_iterator(dir / "prn"))
    if (e.path().extension() == ".pdf") pdf = e.path();
  ASSERT_FALSE(pdf.empty()) << "no hard copy\n" << out;
  const std::string page = "pdftoppm -png -r 50 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" +
                           (dir / "png" / "print").string() + "'";
  ASSERT_EQ(std::system(page.c_str()), 0);
  for (const char *name : {"07-1", "13-7", "17-2", "print"}) {
    const fs::path got = dir / "png" / (std::string(name) + ".png");
    const std::string ref = veq_tree_path((std::string("runtime/dmi/tests/data/ref/fildoc-") + name + ".png").c_str());
    ASSERT_TRUE(fs::exists(got)) << got << "\n" << out;
    if (pm_refUpdate()) fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
    pm_expectLikeReference(got.string(), ref, (dir / (std::string(name) + "-diff.png")).string());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
