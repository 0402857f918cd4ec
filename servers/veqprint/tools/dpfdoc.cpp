// dpfdoc: writes a page description for document_print from tagged text
// (dpf_tagged.h): dpfdoc TEXT DOCUMENT.
#include <fstream>
#include <iostream>
#include <sstream>

#include "dpf_tagged.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: dpfdoc TEXT DOCUMENT",
    "    writes the page description of the tagged TEXT into the file DOCUMENT",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "dpfdoc")) return 0;
  if (argc != 3) return veq_usageFail(kUsage, 2);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "dpfdoc: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> doc;
  std::string error;
  if (!veq::tdp::dpf_tagged(text.str(), doc, error)) {
    std::cerr << "dpfdoc: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(doc.data()), static_cast<std::streamsize>(doc.size()));
  if (!out.flush()) {
    std::cerr << "dpfdoc: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
