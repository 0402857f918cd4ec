// Tagged text into TLV items (see dpf_tagged.h).
#include "dpf_tagged.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace veq::tdp {
namespace {

std::string unescape(const std::string &s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char k = s[++i];
    if (k == 'n') {
      out += '\n';
    } else if (k == 'x' && i + 2 < s.size()) {
      const std::string hex = s.substr(i + 1, 2);
      out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
      i += hex.size();
    } else {
      out += k;
    }
  }
  return out;
}

void put16(std::vector<uint8_t> &b, std::size_t at, std::size_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

}  // namespace

bool dpf_tagged(const std::string &text, std::vector<uint8_t> &out, std::string &error) {
  out.clear();
  struct Open {
    std::string name;
    std::size_t at;
  };
  std::vector<Open> open;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line.erase(0, first);
    const std::size_t close = line.find('>');
    if (line[0] != '<' || close == std::string::npos) {
      error = "line " + std::to_string(number) + ": no tag";
      return false;
    }
    const std::string tag = line.substr(1, close - 1);
    if (!tag.empty() && tag[0] == '/') {
      if (open.empty() || open.back().name != tag.substr(1)) {
        error = "line " + std::to_string(number) + ": </" + tag.substr(1) + "> closes nothing open";
        return false;
      }
      const std::size_t at = open.back().at, len = out.size() - at;
      if (len > 0xFFFF) {
        error = "line " + std::to_string(number) + ": item too long";
        return false;
      }
      put16(out, at + 2, len);
      if (len % 2) out.push_back(0);
      open.pop_back();
      continue;
    }
    std::istringstream parts(tag);
    std::string name;
    int nid = 0;
    parts >> name >> nid;
    if (name.empty() || nid < 0 || nid > 255) {
      error = "line " + std::to_string(number) + ": bad tag";
      return false;
    }
    const std::string rest = line.substr(close + 1);
    const std::size_t at = out.size();
    const bool constr = rest.empty() && line.find("</" + name + ">") == std::string::npos &&
                        (name != "do" && name != "tu");
    out.push_back(constr ? 0xDC : 0xCF);
    out.push_back(static_cast<uint8_t>(nid));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    if (constr) {
      if (name.size() % 2 == 0) out.push_back(0);
      open.push_back({name, at});
      continue;
    }
    const std::string value = unescape(rest);
    out.insert(out.end(), value.begin(), value.end());
    out.push_back(0);
    const std::size_t len = out.size() - at;
    if (len > 0xFFFF) {
      error = "line " + std::to_string(number) + ": item too long";
      return false;
    }
    put16(out, at + 2, len);
    if (len % 2) out.push_back(0);
  }
  if (!open.empty()) {
    error = "<" + open.back().name + "> is not closed";
    return false;
  }
  return true;
}

}  // namespace veq::tdp
