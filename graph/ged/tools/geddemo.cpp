// geddemo: looks at element descriptions of the graph editor.
//
//   geddemo lines [FILE|-]   the lines of a description (the built-in one
//                            without FILE) as the parser meets them: the
//                            line delimiter in force, then per line its
//                            name and attribute entries, or the settings
//                            line as it stands.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "ged_default.h"
#include "ged_lex.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: geddemo lines [FILE|-]",
    "    prints the lines of an element description (FILE, '-' for standard input,",
    "    the built-in description without FILE) as the parser meets them: the line",
    "    delimiter in force, then each line's name and attribute entries.",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

bool readAll(const char *name, std::string &text) {
  if (std::strcmp(name, "-") == 0) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string shown(char c) {
  if (static_cast<unsigned char>(c) < 32) return "^" + std::string(1, static_cast<char>(c + 64));
  return std::string(1, c);
}

const char *const kSettings[] = {"Linedelim=", "Namedelim=", "Attrdelim=", "Valuedelim=",
                                 "IndentSpace=", "LineSpace=", "FieldSpace=", "BranchSpace="};

int lines(const std::string &text) {
  char lineDelim = '\n', nameDelim = ':', attrDelim = ';';
  std::string work;
  int n = gedSkipWhiteSpace(text.data(), text.size(), lineDelim, work);
  std::printf("line delimiter %s, %d lines\n", shown(lineDelim).c_str(), n);
  std::vector<char *> parts(static_cast<size_t>(n) + 2);
  int k = gedBreakline(work.data(), lineDelim, parts.data(), n + 1);
  for (int i = 0; i < k; ++i) {
    const char *line = parts[static_cast<size_t>(i)];
    if (!*line) continue;
    const char *setting = nullptr;
    const char *value = nullptr;
    for (const char *kw : kSettings)
      if ((value = gedKeyword(line, kw))) {
        setting = kw;
        break;
      }
    if (setting) {
      // Delimiters change for the lines that follow, as in the parser.
      char d = 0;
      if (!std::strcmp(setting, "Namedelim=") && gedDelimiter(value, d)) nameDelim = d;
      if (!std::strcmp(setting, "Attrdelim=") && gedDelimiter(value, d)) attrDelim = d;
      std::printf("%3d setting %s%s\n", i + 1, setting, value);
      continue;
    }
    std::string copy = line;
    char *halves[33];
    if (gedBreakline(copy.data(), nameDelim, halves, 32) < 2) {
      std::printf("%3d (no name delimiter) %s\n", i + 1, line);
      continue;
    }
    std::printf("%3d %s\n", i + 1, halves[0]);
    char *attrs[129];
    int a = gedBreakline(halves[1], attrDelim, attrs, 128);
    for (int j = 0; j < a; ++j) std::printf("      %s\n", attrs[j]);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "geddemo")) return 0;
  if (argc < 2 || argc > 3 || std::strcmp(argv[1], "lines") != 0) return usage();
  std::string text;
  if (argc == 3) {
    if (!readAll(argv[2], text)) {
      std::fprintf(stderr, "geddemo: cannot read %s\n", argv[2]);
      return 1;
    }
  } else {
    text = gedDefaultDescription();
  }
  return lines(text);
}
