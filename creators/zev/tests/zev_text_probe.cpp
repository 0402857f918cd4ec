// The source-editor texts and environment lists of the step attribute
// dialogues, line by line for an outside model: each input line is a
// request with hex-coded texts, each answer one line with hex-coded texts.
//   env LIST      -> fields N=V ... (hex pairs) ; joined list
//   list LIST     -> the editor text ; the list read back
//   lines A B ... -> the editor text ; the items read back
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "veq/zev.h"

namespace {

std::string unhex(const std::string &h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

std::string hex(const std::string &s) {
  std::string out;
  char b[3];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out.empty() ? "-" : out;
}

// "-" stands for the empty text.
std::string arg(const std::string &w) { return w == "-" ? std::string() : unhex(w); }

}  // namespace

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string what, w;
    in >> what;
    std::vector<std::string> args;
    while (in >> w) args.push_back(arg(w));
    if (what == "env" && args.size() == 1) {
      std::map<std::string, std::string> m;
      std::cout << "fields";
      for (const auto &[name, value] : dma::envFields(args[0])) {
        std::cout << ' ' << hex(name) << ' ' << hex(value);
        m[name] = value;
      }
      std::cout << " ; " << hex(dma::envJoin(m)) << '\n';
    } else if (what == "list" && args.size() == 1) {
      const std::string text = dma::listText(args[0]);
      std::cout << hex(text) << " ; " << hex(dma::textList(text)) << '\n';
    } else if (what == "lines") {
      const std::string text = dma::linesText(args);
      std::cout << hex(text) << " ;";
      for (const std::string &l : dma::textLines(text)) std::cout << ' ' << hex(l);
      std::cout << '\n';
    } else {
      std::cout << "? " << line << '\n';
    }
  }
  return 0;
}
