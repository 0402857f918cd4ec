// Multi-file archives: building, writing, reading back, bounded outputs and
// damaged archive files.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veq/bind.h"
#include "veq/mfil.h"

namespace fs = std::filesystem;

namespace com_mfil_test {

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

class MultiFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    const char *run = getenv("VEQ_RUNDIR");
    root = fs::path(run ? run : "/tmp") / ("mfil_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "in");
    binary.resize(40000);
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i % 251);
    put(root / "in" / "data.bin", binary);
    arc = (root / "a.arc").string();
  }
  void TearDown() override { fs::remove_all(root); }

  // Writes an archive with a file, a text and a named file with a directory.
  void build() {
    COM_MFILES *h = com_MultiFilesOpen(arc.c_str());
    ASSERT_NE(h, nullptr);
    std::string in = (root / "in" / "data.bin").string();
    ASSERT_EQ(com_MultiFilesAppend(h, in.c_str(), "", "raw bytes"), 0);
    ASSERT_EQ(com_MultiFilesAppendText(h, "notes.txt", "hello", ""), 0);
    ASSERT_EQ(com_MultiFilesAppend(h, in.c_str(), "sub\\copy.bin", ""), 0);
    ASSERT_EQ(com_MultiFilesClose(h, arc.c_str()), 0);
  }
  fs::path root;
  std::string arc, binary;
};

TEST_F(MultiFiles, NewArchiveHasNoEntries) {
  COM_MFILES *h = com_MultiFilesOpen("");
  ASSERT_NE(h, nullptr);
  char out[16] = "junk";
  EXPECT_EQ(com_MultiFilesList(h, out, sizeof out), COM_MF_NONE);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(com_MultiFilesGetText(h, "x", out, sizeof out), COM_MF_NONE);
  EXPECT_EQ(com_MultiFilesClose(h, arc.c_str()), 0);
  // Written empty, it reads back empty.
  h = com_MultiFilesOpen(arc.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(com_MultiFilesList(h, out, sizeof out), COM_MF_NONE);
  EXPECT_EQ(com_MultiFilesClose(h, ""), 0);
}

TEST_F(MultiFiles, WrittenArchiveReadsBackByteForByte) {
  build();
  std::string bytes = slurp(arc);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD4) << "root: constructor, Expand 1, Class 1, Type 4";
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]) << 8 | static_cast<unsigned char>(bytes[2]), 1026);

  COM_MFILES *h = com_MultiFilesOpen(arc.c_str());
  ASSERT_NE(h, nullptr);
  char out[256];
  ASSERT_EQ(com_MultiFilesList(h, out, sizeof out), 0);
  EXPECT_STREQ(out, "<li>data.bin<li>notes.txt<li>sub\\copy.bin");
  ASSERT_EQ(com_MultiFilesExtList(h, out, sizeof out), 0);
  EXPECT_STREQ(out,
               "<li>data.bin\t40000\t\traw bytes"
               "<li>notes.txt\t6\t\t"
               "<li>copy.bin\t40000\tsub\t");
  ASSERT_EQ(com_MultiFilesGetText(h, "NOTES.TXT", out, sizeof out), 0);
  EXPECT_STREQ(out, "hello");
  std::string target = (root / "data.bin").string();
  ASSERT_EQ(com_MultiFilesGet(h, target.c_str(), ""), 0) << "the name from the target";
  EXPECT_EQ(slurp(target), binary);
  target = (root / "other").string();
  ASSERT_EQ(com_MultiFilesGet(h, target.c_str(), "sub\\copy.bin"), 0);
  EXPECT_EQ(slurp(target), binary);
  EXPECT_EQ(com_MultiFilesGet(h, target.c_str(), "absent"), COM_MF_NONE);
  EXPECT_EQ(com_MultiFilesClose(h, nullptr), 0);
}

TEST_F(MultiFiles, OutputsAreNeverOverrun) {
  build();
  COM_MFILES *h = com_MultiFilesOpen(arc.c_str());
  ASSERT_NE(h, nullptr);
  const std::string full = "<li>data.bin<li>notes.txt<li>sub\\copy.bin";
  std::vector<char> out(full.size() + 8, '#');
  int exact = static_cast<int>(full.size()) + 1;
  EXPECT_EQ(com_MultiFilesList(h, out.data(), exact - 1), COM_MF_TOOSMALL);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[static_cast<size_t>(exact) - 1], '#');
  EXPECT_EQ(com_MultiFilesExtList(h, out.data(), 10), COM_MF_TOOSMALL);
  EXPECT_EQ(out[10], '#');
  EXPECT_EQ(com_MultiFilesGetText(h, "notes.txt", out.data(), 5), COM_MF_TOOSMALL);
  EXPECT_EQ(out[5], '#');
  ASSERT_EQ(com_MultiFilesList(h, out.data(), exact), 0);
  EXPECT_EQ(std::string(out.data()), full);
  EXPECT_EQ(out[static_cast<size_t>(exact)], '#');
  com_MultiFilesClose(h, "");
}

TEST_F(MultiFiles, FailuresCloseTheHandle) {
  COM_MFILES *h = com_MultiFilesOpen(nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(com_MultiFilesAppend(h, (root / "missing").c_str(), "", ""), COM_MF_FAILED);
  h = com_MultiFilesOpen(nullptr);
  put(root / "empty", "");
  EXPECT_EQ(com_MultiFilesAppend(h, (root / "empty").c_str(), "", ""), COM_MF_FAILED);
  // A read archive takes no entries and cannot be written.
  build();
  h = com_MultiFilesOpen(arc.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(com_MultiFilesAppendText(h, "n", "t", ""), COM_MF_FAILED);
  h = com_MultiFilesOpen(arc.c_str());
  EXPECT_EQ(com_MultiFilesClose(h, (root / "copy.arc").c_str()), COM_MF_FAILED);
  // A target that cannot be written.
  h = com_MultiFilesOpen(arc.c_str());
  EXPECT_EQ(com_MultiFilesGet(h, (root / "no" / "dir" / "x").c_str(), "notes.txt"), COM_MF_FAILED);
}

TEST_F(MultiFiles, BadArchiveFilesAreRefused) {
  build();
  std::string good = slurp(arc);
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"customizing object", std::string("\xB4\x56\x00\x10", 4) + good.substr(4)},
      {"truncated", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, 3)},
  };
  for (const Case &c : cases) {
    put(root / "bad.arc", c.bytes);
    EXPECT_EQ(com_MultiFilesOpen((root / "bad.arc").c_str()), nullptr) << c.what;
  }
}

TEST_F(MultiFiles, DamagedBytesNeverCrash) {
  put(root / "in" / "small", "0123456789");
  COM_MFILES *w = com_MultiFilesOpen(arc.c_str());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(com_MultiFilesAppend(w, (root / "in" / "small").c_str(), "", "c"), 0);
  ASSERT_EQ(com_MultiFilesAppendText(w, "notes.txt", "hello", ""), 0);
  ASSERT_EQ(com_MultiFilesClose(w, arc.c_str()), 0);
  std::string good = slurp(arc);
  // Every byte changed in turn: the reader may refuse or read less, but
  // never goes past the file's bytes (run under the sanitizers).
  char out[512];
  std::string target = (root / "x").string();
  for (size_t i = 0; i < good.size(); ++i) {
    for (unsigned char v : {0x00, 0x7F, 0xFF}) {
      std::string bad = good;
      bad[i] = static_cast<char>(v);
      put(root / "bad.arc", bad);
      COM_MFILES *h = com_MultiFilesOpen((root / "bad.arc").c_str());
      if (!h) continue;
      com_MultiFilesList(h, out, sizeof out);
      com_MultiFilesExtList(h, out, sizeof out);
      com_MultiFilesGetText(h, "notes.txt", out, sizeof out);
      if (com_MultiFilesGet(h, target.c_str(), "small") == COM_MF_FAILED) continue;
      com_MultiFilesClose(h, "");
    }
  }
}

}  // namespace com_mfil_test
