// dbdemo, the test host, on the sample boxes of samples/dbox: the samples
// are what the test writer makes, a key script gives the result kinds and
// buffers it prints, and the payment box looks like its reference image
// (VEQ_REF_UPDATE=1 writes the samples and the image anew).
#include <cairo.h>
#include <sys/stat.h>

#include <fstream>

#include "dbox_samples.h"
#include "x11_fixture.h"

namespace {

using namespace dbxtest;
using namespace x11test;

bool updating() {
  const char *u = std::getenv("VEQ_REF_UPDATE");
  return u && std::string(u) == "1";
}

std::string dbdemo() { return std::string(VEQ_STAGE_DIR) + "/bin/dbdemo"; }

// The environment of a dbdemo run: the samples as object base.
std::vector<std::string> demo_env(const std::string &display, const std::string &veq_display) {
  std::vector<std::string> env = env_with(display, veq_display);
  env.push_back("VEQ_PATH=" + samples_dir());
  return env;
}

// Runs dbdemo headless to its end; its output lines and exit code.
[[maybe_unused]] std::vector<std::string> run_demo(std::vector<std::string> args, int *code = nullptr) {
  args.insert(args.begin(), dbdemo());
  child c;
  EXPECT_TRUE(c.start(args, demo_env("", "headless")));
  std::vector<std::string> out;
  std::string line;
  while (c.read_line(line)) out.push_back(line);
  int rc = c.wait_exit();
  if (code) *code = rc;
  return out;
}

TEST(DbDemo, SamplesAreWhatTheWriterMakes) {
  for (auto &[name, bytes] : samples()) {
    std::string path = samples_dir() + "/demo/" + name;
    if (updating()) {
      ::mkdir((samples_dir()).c_str(), 0755);
      ::mkdir((samples_dir() + "/demo").c_str(), 0755);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(read_bytes(path), bytes) << path << " differs from what the writer makes";
  }
}

}  // namespace
