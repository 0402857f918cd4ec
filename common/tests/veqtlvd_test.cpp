// The staged veqtlvd program on the sample buffer and on files it must refuse.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string kProgram = std::string(VEQ_STAGE_DIR) + "/bin/veqtlvd";
// The checked-in sample beside the sources: <root>/samples, <root>/common/tests/data.
const std::string kSample =
    (std::filesystem::path(VEQ_TEST_DATA).parent_path().parent_path().parent_path() / "samples" / "curr.tlv")
        .string();

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string scratch(const std::string &leaf) {
  const char *dir = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path d = dir ? dir : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(d);
  return (d / leaf).string();
}

Outcome run(const std::string &args) {
  Outcome r;
  // CTest runs the cases of this program in parallel in one run directory:
  // each run gets its own error file.
  static int serial = 0;
  const std::string errFile =
      scratch("veqtlvd." + std::to_string(getpid()) + "." + std::to_string(++serial) + ".err");
  FILE *p = popen((kProgram + " " + args + " 2>'" + errFile + "'").c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(errFile.c_str());
  return r;
}

std::string readAll(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(Veqtlvd, DumpsSampleAsTreeAndLooksUpQualifiedName) {
  const Outcome r = run("'" + kSample + "' curr.addr");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "veqtlvd: buffer \"curr\" from " + kSample + ", 158 bytes\n"
            "  CE00 !b1clk = \"+1\"\n"
            "  CE00 !b1dclk = \"+0\"\n"
            "  CF00 user = \"Sample user\"\n"
            "  CE00 count = \"+42\"\n"
            "  DC00 addr\n"
            "    CF00 street = \"Main Street 1\"\n"
            "    CF00 city = \"Springfield\"\n"
            "    C401 #1 = 0A 0B 0C\n"
            "  CC00 flags = 01 02 03 04\n"
            "  CF00 lang = \"en\"\n"
            "lookup curr.addr:\n"
            "  DC00 addr\n"
            "    CF00 street = \"Main Street 1\"\n"
            "    CF00 city = \"Springfield\"\n"
            "    C401 #1 = 0A 0B 0C\n");

  const Outcome miss = run("'" + kSample + "' curr.nothing");
  EXPECT_EQ(miss.code, 1);
  EXPECT_NE(miss.err.find("no item \"nothing\" in buffer \"curr\""), std::string::npos) << miss.err;
}

TEST(Veqtlvd, RefusesMissingAndCorruptFiles) {
  const std::string sample = readAll(kSample);
  ASSERT_EQ(sample.size(), 158u);
  struct Case {
    const char *leaf;
    std::string bytes;  // written to the file; the missing file is not written
    const char *message;
  };
  const Case cases[] = {
      {"missing.tlv", "", "cannot open"},
      {"truncated.tlv", sample.substr(0, 100), "is corrupt"},
      // a constructor whose inner item claims more bytes than it holds
      {"inner.tlv", std::string("\xDC\x00\x00\x0E" "ab\0\0" "\xCF\x00\x00\x40" "x\0", 14), "is corrupt"},
      {"zeros.tlv", std::string(64, '\0'), "is corrupt"},
      {"huge.tlv", std::string(70000, '\0'), "too large"},
  };
  for (const auto &c : cases) {
    const std::string path = scratch(c.leaf);
    std::remove(path.c_str());
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
    const Outcome r = run("'" + path + "'");
    EXPECT_EQ(r.code, 2) << c.leaf;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.leaf << ": " << r.err;
  }
}

}  // namespace
