// Test helpers of the buffer files: a TMP directory of the test process,
// the names of its buffer files, and buffer file images built byte by byte.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "veq/buffile.h"
#include "veq/dllkit.h"

namespace bftest {

namespace fs = std::filesystem;

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spill(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One field item: type, big-endian length, fid, value, pad.
inline std::string item(const std::string &fid, const std::string &value) {
  const std::size_t n = 4 + fid.size() + 1 + value.size() + 1;
  std::string s = {'\xCF', '\x00', static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
  s += fid + '\0' + value + '\0';
  if (n % 2) s += '\0';
  return s;
}

// A whole buffer file of named fields.
inline std::string image(const std::vector<std::pair<std::string, std::string>> &fields) {
  std::string body;
  for (const auto &[f, v] : fields) body += item(f, v);
  const std::size_t n = 4 + body.size();
  return std::string{'\xB4', '\x56', static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + body;
}

// The TMP directory is read once per process: one directory per test
// process, emptied before every case, and both lists freed.
class BufferFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    static const std::string dir = [] {
      const char *run = std::getenv("VEQ_RUNDIR");
      std::string d = std::string(run ? run : "/tmp") + "/bf_" + std::to_string(getpid());
      setenv("TMP", d.c_str(), 1);
      return d;
    }();
    dir_ = dir;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(dll_tmp_dir(), dir_);
    BufOpClear(0);
  }
  void TearDown() override {
    BufOpClear(0);
    fs::remove_all(dir_);
  }
  // The local path of buffer file <letter><pid>.<n>.
  std::string file(char letter, int n) const {
    return dir_ + "/" + letter + std::to_string(getpid() & 0xFFFF) + "." + std::to_string(n);
  }
  // The value of a field of an input buffer, or "<rc>" when it fails.
  static std::string field(const char *buffer, const char *fid, int size = 0) {
    char out[512] = {};
    const int rc = ContenidoEnCampo(buffer, fid, out, size);
    return rc ? "<" + std::to_string(rc) + ">" : std::string(out);
  }
  std::string dir_;
};

}  // namespace bftest
