// Lines of a text profile, read the same way by the cached profile editor
// (osdep) and the bank framework's office profile.
//
// A line is trimmed of blanks, tabs and line ends, and a NUL byte ends its
// text. A section header "[name]" names the text between '[' and the first
// ']' (or the end); a value line "name=value" names the text before the
// first '='; both names are trimmed and stripped of one quote at each end.
// A value is the trimmed text after the first '=' with its quotes
// (com_prof_unquote removes them when the value is read). A comment is a
// line whose first non-blank character is ';'. Other lines hold nothing.
#pragma once

#include <string>

enum class ComProfKind { none, section, value, comment };

struct ComProfLine {
  ComProfKind kind = ComProfKind::none;
  std::string name;   // section or value name, or the whole comment
  std::string value;  // value lines only
};

inline std::string com_prof_trim(const std::string &s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// One quote (either kind) off each end.
inline std::string com_prof_unquote(std::string s) {
  if (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.erase(0, 1);
  if (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.pop_back();
  return s;
}

inline ComProfLine com_prof_line(const std::string &raw) {
  const std::string line = com_prof_trim(raw.c_str());  // a NUL ends the text
  if (line.empty()) return {};
  if (line[0] == '[') {
    const size_t close = line.find(']');
    return {ComProfKind::section,
            com_prof_unquote(com_prof_trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1))),
            {}};
  }
  if (line[0] == ';') return {ComProfKind::comment, line, {}};
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return {};
  return {ComProfKind::value, com_prof_unquote(com_prof_trim(line.substr(0, eq))), com_prof_trim(line.substr(eq + 1))};
}
