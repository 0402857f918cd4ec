// txtdemo's headless pictures of the sample letter, codes hidden and
// shown, against their reference images (VEQ_REF_UPDATE=1 writes them anew),
// and its stored text written back byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../../platform/pm/tests/pm_refpng.h"

namespace {

std::string runDir() {
  const char *dir = std::getenv("VEQ_RUNDIR");
  return dir != nullptr ? dir : "/tmp";
}

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void picture(const char *name, const std::string &options, const std::string &input = LETTER_PATH) {
  const std::string got = runDir() + "/" + name + "." + std::to_string(getpid()) + ".png";
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/" + name + ".png";
  const std::string cmd = std::string("'") + TXTDEMO_PATH + "' " + options + " --png '" +
                          (pm_refUpdate() ? ref : got) + "' '" + input + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  if (pm_refUpdate()) return;
  pm_expectLikeReference(got, ref, got + ".diff.png");
}

TEST(TxtDemo, TheLetterLooksLikeItsReferenceWithCodesHidden) { picture("letter", ""); }

TEST(TxtDemo, TheLetterLooksLikeItsReferenceWithCodesShown) { picture("letter_reveal", "--reveal"); }

// A line copied and pasted, a sentence deleted and taken back; the
// variables expanded, the amount through its picture.
TEST(TxtDemo, BlocksAndExpandedVariablesLookLikeTheirReferences) {
  picture("letter_blocks", std::string("--keys '") + BLOCKS_KEYS_PATH + "'");
  picture("letter_vars", std::string("--var 'customer_name=Mr J. Miller' --var amount=1250 --pic 'amount=Z,ZZ9.99' "
                                     "--keys '") + VARS_KEYS_PATH + "'");
}

// A block being defined, shown reversed as it waits for its end key.
TEST(TxtDemo, ABlockShownReversedLooksLikeItsReference) {
  picture("letter_block_shown", std::string("--keys '") + BLOCK_SHOWN_KEYS_PATH + "'");
}

// A hyphenation proposal as it waits for its answer: the piece that would
// move up shown reversed.
TEST(TxtDemo, AHyphenationProposalLooksLikeItsReference) {
  picture("hyph_proposal", std::string("--keys '") + HYPH_PROPOSE_KEYS_PATH + "'", HYPH_PATH);
}

// Reading a text lays it out whole (word wrap from its first line to its
// end): the samples are laid out, so that changes no byte of them.
TEST(TxtDemo, TheSamplesAreWrittenBackAsTheyWereReadAfterTheirWholeRewrap) {
  for (const char *path : {LETTER_PATH, HYPH_PATH}) {
    SCOPED_TRACE(path);
    const std::string out = runDir() + "/sample." + std::to_string(getpid()) + ".txt";
    const std::string cmd = std::string("'") + TXTDEMO_PATH + "' --out '" + out + "' '" + path + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(slurp(out), slurp(path));
    std::remove(out.c_str());
  }
}

TEST(TxtDemo, TheTypedLetterIsStoredAsCheckedInAndLooksLikeItsReference) {
  const std::string out = runDir() + "/letter_keys." + std::to_string(getpid()) + ".txt";
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/letter_keys.png";
  const std::string got = runDir() + "/letter_keys." + std::to_string(getpid()) + ".png";
  const std::string cmd = std::string("'") + TXTDEMO_PATH + "' --keys '" + KEYS_PATH + "' --out '" + out +
                          "' --png '" + (pm_refUpdate() ? ref : got) + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_EQ(slurp(out), slurp(KEYS_STORED_PATH));
  std::remove(out.c_str());
  if (pm_refUpdate()) return;
  pm_expectLikeReference(got, ref, got + ".diff.png");
}

TEST(TxtDemo, BadArgumentsAndInputAreRefused) {
  const std::string prog = std::string("'") + TXTDEMO_PATH + "'";
  EXPECT_NE(std::system((prog + " --bogus 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((prog + " /nonexistent 2>/dev/null").c_str()), 0);
  const std::string bad = runDir() + "/bad." + std::to_string(getpid()) + ".txt";
  std::ofstream(bad) << "text {US";
  EXPECT_NE(std::system((prog + " '" + bad + "' 2>/dev/null >/dev/null").c_str()), 0);
  // A script with an unknown key or line.
  std::ofstream(bad) << "key nosuchkey\n";
  EXPECT_NE(std::system((prog + " --keys '" + bad + "' 2>/dev/null >/dev/null").c_str()), 0);
  std::ofstream(bad) << "press x\n";
  EXPECT_NE(std::system((prog + " --keys '" + bad + "' 2>/dev/null >/dev/null").c_str()), 0);
  std::remove(bad.c_str());
}

}  // namespace
