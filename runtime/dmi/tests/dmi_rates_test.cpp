// The rates sample (samples/models/rates.DM.txt) against ddepeer in a
// second process: the model declares "dial" as a local topic, connects to
// ddepeer serving FX RATES and links its item EUR into dial.eur_rate, shows
// the note control, which the key script edits, converts the amount at the
// linked rate and pokes it back. The note control is the reference
// picture; VEQ_REF_UPDATE=1 writes it anew.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pm_refpng.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DmiRates, TheRateIsLinkedTheNoteEditedAndTheAmountReportedBack) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path dir = fs::path(run != nullptr ? run : "/tmp") / ("dmirates-" + std::to_string(getpid()));
  fs::create_directories(dir / "objbase" / "veq");
  fs::create_directories(dir / "png");
  const std::string d = dir.string();
  // ddepeer reads its standard input from a pipe that stays open while
  // dmidemo runs: closing it ends the server, which then lists its items.
  const std::string cmd =
      "cd '" + d + "' && export VEQ_RUNDIR='" + d + "' VEQ_DISPLAY=headless && mkfifo peer.in && ('" + DDEPEER +
      "' serve FX RATES EUR=1.0842 < peer.in > peer.txt 2>&1 &) && exec 3> peer.in && "
      "for i in $(seq 600); do grep -q serving peer.txt && break; sleep 0.05; done; "
      "VEQ_PATH='" + (dir / "objbase").string() + "' VEQ_SYSPATH='" + std::string(VEQ_STAGE_DIR) +
      "/objects' VEQ_LIBPATH='" + GTC_TEST_LIBDIR + "' TMP='" + d + "' VEQ_SDIR=samples VEQ_SMOD=rates '" +
      DMI_DEMO + "' --keys '" + veq_tree_path("samples/models/rates.keys") + "' --png '" + (dir / "png").string() +
      "' > out.txt 2>&1; rc=$?; exec 3>&-; "
      "for i in $(seq 600); do grep -q '^item ' peer.txt && break; sleep 0.05; done; exit $rc";
  std::ofstream(dir / "run.sh") << cmd << "\n";
  const int status = std::system(("bash '" + (dir / "run.sh").string() + "'").c_str());
  const std::string out = readAll(dir / "out.txt"), peer = readAll(dir / "peer.txt");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("eur_rate = 1.0842\n"), std::string::npos) << out;
  EXPECT_NE(out.find("amount_eur = +271.05\n"), std::string::npos) << out;
  EXPECT_NE(out.find("fxch = DDE_"), std::string::npos) << out;
  EXPECT_EQ(peer,
            "serving FX RATES\n"
            "initiate FX RATES\n"
            "advise EUR\n"
            "served EUR=1.0842\n"
            "poke converted=+271.05\n"
            "terminate\n"
            "item EUR=1.0842\n"
            "item converted=+271.05\n");
  // The third wait: the note with the typed text and its last character
  // taken back, before Enter ends the control.
  const fs::path got = dir / "png" / "03-1.png";
  const std::string ref = veq_tree_path("runtime/dmi/tests/data/ref/rates-note.png");
  ASSERT_TRUE(fs::exists(got)) << out;
  if (pm_refUpdate()) fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
  pm_expectLikeReference(got.string(), ref, (dir / "03-1-diff.png").string());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
