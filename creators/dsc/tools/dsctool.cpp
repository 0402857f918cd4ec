// dsctool: a data section object as text and back, through the object-file
// layer (the text form is described in dsc_text.h).
//   dsctool grid DIR NAME        writes the section NAME of DIR as text
//   dsctool make TEXT DIR NAME   builds the section from TEXT ("-": standard
//                                input) and writes it as NAME into DIR
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "veq_shortdir.h"
#include "dsc_text.h"
#include "veq/bind_fih.h"
#include "veq/pcconv.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: dsctool grid DIR NAME",
    "       dsctool make TEXT DIR NAME",
    "    shows the data section NAME of the object directory DIR as text, or builds",
    "    one from TEXT (\"-\": standard input) and writes it as NAME",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

// The common library's context and its object-file package, open for one
// command.
struct Files {
  Files() {
    comOpenDll();
    fih_Open(&status);
  }
  ~Files() {
    fih_Close();
    comCloseDll();
  }
  int32_t *status = nullptr;
};

int grid(const char *dir, const char *name) {
  Files files;
  uint8_t *buf = nullptr;
  if (int rc = fih_BufAlloc(256, &buf)) return fprintf(stderr, "dsctool: no memory (rc %d)\n", rc), 1;
  const VeqShortDir shortDir(dir);
  int rc = fih_Read(&files.status, 'S', name, shortDir.c_str(), &buf);
  int16_t size = 0;
  fih_BufSize(&buf, &size);
  dsc::Object obj;
  if (rc == 0) obj.assign(buf, buf + uint16_t(size));
  fih_BufFree(&buf);
  if (rc) return fprintf(stderr, "dsctool: %s not read from %s (rc %d)\n", name, dir, rc), 1;
  std::string text;
  if (dsc::Error e = dsc::dsc_text_write(obj, text))
    return fprintf(stderr, "dsctool: %s: %s (code %d, offset %u)\n", name, e.what.c_str(), e.code, e.place), 1;
  fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int make(const char *path, const char *dir, const char *name) {
  std::stringstream in;
  if (strcmp(path, "-") == 0) {
    in << std::cin.rdbuf();
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) return fprintf(stderr, "dsctool: %s cannot be read\n", path), 1;
    in << file.rdbuf();
  }
  dsc::Object obj;
  if (dsc::Error e = dsc::dsc_text_make(in.str(), obj)) {
    if (e.place) return fprintf(stderr, "dsctool: %s:%u: %s\n", path, e.place, e.what.c_str()), 1;
    return fprintf(stderr, "dsctool: %s: %s (code %d)\n", path, e.what.c_str(), e.code), 1;
  }
  Files files;
  uint8_t *buf = nullptr;
  if (int rc = fih_BufAlloc(uint16_t(obj.size()), &buf)) return fprintf(stderr, "dsctool: no memory (rc %d)\n", rc), 1;
  memcpy(buf, obj.data(), obj.size());
  com_pcwr(buf);
  const VeqShortDir shortDir(dir);
  int rc = fih_Write(&files.status, 'S', name, shortDir.c_str(), &buf);
  fih_BufFree(&buf);
  if (rc) return fprintf(stderr, "dsctool: %s not written to %s (rc %d)\n", name, dir, rc), 1;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "dsctool")) return 0;
  if (argc == 4 && strcmp(argv[1], "grid") == 0) return grid(argv[2], argv[3]);
  if (argc == 5 && strcmp(argv[1], "make") == 0) return make(argv[2], argv[3], argv[4]);
  return usage();
}
