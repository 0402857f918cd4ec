// The README's run of the creator: rezdemo on a copy of the built sample
// sections; the stored section as text and the picture against their
// references.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../../platform/pm/tests/pm_refpng.h"
#include "veq/bun.h"
#include "../../tests/cre_run.h"

namespace fs = std::filesystem;

namespace {

// The keys of the README: a field, a decoration, a frame, an undone
// change, replace and quit.
const char *const kKeys =
    "<At:8,2>Ref: <Field>XXXXXXXX<Field><At:8,2><Cmd:4><At:11,1><Cmd:T><Cmd:T><Cmd:T><Cmd:T><Cmd:T><Cmd:T>"
    "<Cmd:T><Cmd:T><Cmd:T><Cmd:T><Cmd:R><Cmd:R><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S>"
    "<Cmd:S><Cmd:S><Cmd:Q><Cmd:Q><Cmd:T><At:12,3>Notes<At:13,30>oops<Undo><Replace><Quit>";

using cre::output;

TEST(RezDemo, StoredSectionAndPictureMatchTheirReferences) {
  const fs::path root = cre::runFolder("rezdemo");
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(SAMPLE_SECTIONS, root / "sections", fs::copy_options::recursive);
  const std::string png = (root / "edit.png").string();
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/rezdemo.png";
  const std::string cmd = std::string("VEQ_PATH=") + REZ_OBJECTS + " " + REZDEMO + " --png " +
                          (pm_refUpdate() ? ref : png) + " --keys '" + kKeys + "' " + (root / "sections").string() +
                          " payment";
  const std::string said = output(cmd + " 2>&1");
  EXPECT_NE(said.find("creator ended with 0"), std::string::npos) << said;
  std::string grid = output(std::string(DSCTOOL) + " grid " + (root / "sections").string() + " payment");
  std::string text;
  std::istringstream lines(grid);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("date ", 0) != 0) text += line + "\n";  // the day it was written
  }
  std::ifstream want(std::string(VEQ_TEST_DATA) + "/demo.grid.txt");
  std::stringstream expect;
  expect << want.rdbuf();
  EXPECT_EQ(text, expect.str());
  if (!pm_refUpdate()) pm_expectLikeReference(png, ref, png + ".diff.png");
  if (!HasFailure()) fs::remove_all(root);  // else the pictures stay to be looked at
}

// The grid of the stored section less its date line.
std::string storedGrid(const std::string &dir) {
  std::string text;
  std::istringstream lines(output(std::string(DSCTOOL) + " grid " + dir + " payment"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("date ", 0) != 0) text += line + "\n";
  }
  return text;
}

// The same editing inside the runtime (dmidemo --dll, as veqrun -end loads
// the creator): keys go to the window handler's keyboard queue while a key
// read waits, none is lost to the creator's start-up, and the stored
// section equals rezdemo's. The editing window before the closing quit
// key against its reference.
TEST(RezRuntime, TypingInTheRuntimeStoresTheSameSection) {
  const fs::path root = cre::runFolder("rezruntime");
  fs::remove_all(root);
  fs::create_directories(root / "veq");
  fs::create_directories(root / "png");
  fs::copy(SAMPLE_SECTIONS, root / "sections", fs::copy_options::recursive);
  const std::string keys = std::string(VEQ_TEST_DATA) + "/rezrun.keys";
  int count = 0;
  {
    std::ifstream in(keys);
    for (std::string line; std::getline(in, line);) count += !line.empty() && line[0] != '#';
  }
  ASSERT_GT(count, 80);
  const std::string cmd = "cd " + root.string() + " && VEQ_SYSPATH=" + REZ_OBJECTS + " VEQ_PATH=" + root.string() +
                          " " + DMIDEMO + " --keys " + keys + " --png png --dll 'veqdsc$$' sections payment";
  const std::string said = output(cmd + " 2>&1; echo \"exit $?\"");
  EXPECT_NE(said.find("the library ended with 0"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  std::ifstream want(std::string(VEQ_TEST_DATA) + "/demo.grid.txt");
  std::stringstream expect;
  expect << want.rdbuf();
  EXPECT_EQ(storedGrid((root / "sections").string()), expect.str());
  // Before key NN the windows are NN-1.png (primary) and NN-2.png (editing).
  char name[32];
  std::snprintf(name, sizeof name, "%02d-2.png", count);
  const std::string png = (root / "png" / name).string();
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/rezrun.png";
  ASSERT_TRUE(fs::exists(png)) << said;
  if (pm_refUpdate()) fs::copy_file(png, ref, fs::copy_options::overwrite_existing);
  else pm_expectLikeReference(png, ref, png + ".diff.png");
  if (!HasFailure()) fs::remove_all(root);  // else the pictures stay to be looked at
}

// Runs the creator inside the runtime on a copy of the sample sections in
// a fresh folder `dir` with a key script of the test data: the folder, and
// what dmidemo said with its exit code.
std::pair<fs::path, std::string> runtimeRun(const char *dir, const char *keyScript) {
  const fs::path root = cre::runFolder(dir);
  fs::remove_all(root);
  fs::create_directories(root / "veq");
  fs::create_directories(root / "png");
  fs::copy(SAMPLE_SECTIONS, root / "sections", fs::copy_options::recursive);
  const std::string keys = std::string(VEQ_TEST_DATA) + "/" + keyScript;
  const std::string cmd = "cd " + root.string() + " && VEQ_SYSPATH=" + REZ_OBJECTS + " VEQ_PATH=" + root.string() +
                          " " + DMIDEMO + " --keys " + keys + " --png png --dll 'veqdsc$$' sections payment";
  return {root, output(cmd + " 2>&1; echo \"exit $?\"")};
}

// The creator's dialogues in the runtime: the stored section (a field
// renamed, its default value, a section option) against its reference.
TEST(RezRuntime, TheDialoguesRenameAFieldSetItsDefaultAndASectionOption) {
  const auto [root, said] = runtimeRun("rezdialogs", "rezdlg.keys");
  EXPECT_NE(said.find("the library ended with 0"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  std::ifstream want(std::string(VEQ_TEST_DATA) + "/dialogs.grid.txt");
  std::stringstream expect;
  expect << want.rdbuf();
  EXPECT_EQ(storedGrid((root / "sections").string()), expect.str());
  if (!HasFailure()) fs::remove_all(root);
}

// The creator's forms: each checked field ends its input with the exit
// number of its check routine (its post code, printed back as text).
TEST(RezForms, CheckedFieldsEndWithTheExitNumbersOfTheirChecks) {
  const struct {
    const char *form, *field;
    int exitNo;
  } cases[] = {
      {"DSCSEC", "ml", 3},       {"DSCSEC", "mc", 4},       {"DSCSEC", "sechtext", 5}, {"DSCFA0", "dvtext", 6},
      {"DSCFA0", "dutext", 7},   {"DSCFA0", "ppl", 9},      {"DSCFA0", "ppc", 10},     {"DSCFA0", "miinp", 11},
      {"DSCFA0", "id", 13},      {"DSCFA1", "dvtext", 6},   {"DSCFA1", "dutext", 7},   {"DSCFA1", "fldhtext", 8},
      {"DSCFA1", "ppl", 9},      {"DSCFA1", "ppc", 10},     {"DSCFA1", "miinp", 11},   {"DSCFA1", "de", 12},
      {"DSCFA1", "id", 13},      {"FIDS", "fidlist", 14},
  };
  BUN_CTX *unparser = bun_open(nullptr, nullptr);
  ASSERT_NE(unparser, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + c.field);
    std::istringstream lines(output(std::string(DSCTOOL) + " grid " + REZ_OBJECTS + "/rez " + c.form));
    std::string name, code;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  name \"", 0) == 0) name = line.substr(8, line.size() - 9);
      if (name == c.field && line.rfind("  post_code ", 0) == 0) code = line.substr(12);
    }
    ASSERT_FALSE(code.empty());
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < code.size(); i += 2) bytes.push_back(uint8_t(std::stoi(code.substr(i, 2), nullptr, 16)));
    char *text = nullptr;
    ASSERT_EQ(bun_graph(unparser, bytes.data(), &text, 0), 0);
    EXPECT_NE(std::string(text).find("exit " + std::to_string(c.exitNo) + "\n"), std::string::npos) << text;
    bun_free(text);
  }
  bun_close(unparser);
}

}  // namespace

// The field operations and the data dictionary in the runtime: the model
// FLDOP describes the field ACCOUNT (command 25) and chooses the first
// dictionary item (43), which command 40 places in an empty row with its
// name and post code; the stored object as text against its reference.
TEST(RezRuntime, FieldOperationAndDictionaryItemInsertion) {
  const auto [root, said] = runtimeRun("rezdict", "rezdict.keys");
  EXPECT_NE(said.find("the library ended with 0"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  auto slurp = [](const fs::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(slurp(root / "fldop25.txt"), "Field operation 25: alphanum at 3,13, field ACCOUNT XXXXXXXXXX");
  EXPECT_EQ(slurp(root / "fldop43.txt"), "Dictionary item IBAN chosen: af,IBAN: XXXXXXXXXXXXXXXXXXXXXX");
  const std::string text = (root / "payment.txt").string();
  ASSERT_EQ(std::system((std::string(ASCTOOL) + " obj2asc " + text + " DS " + (root / "sections").string() +
                         " payment >/dev/null 2>&1")
                            .c_str()),
            0);
  // The new field as text (the object's date changes from day to day).
  const std::string all = slurp(text);
  const size_t from = all.find("\t\t<IBAN>"), to = all.find("</IBAN>\n");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << all;
  const std::string field = all.substr(from, to + 8 - from);
  const std::string ref = std::string(VEQ_TEST_DATA) + "/dict.IBAN.txt";
  if (pm_refUpdate()) std::ofstream(ref) << field;
  EXPECT_EQ(field, slurp(ref));
  if (!HasFailure()) fs::remove_all(root);
}
