// geddemo: looks at element descriptions of the graph editor.
//
//   geddemo lines [FILE|-]   the lines of a description (the built-in one
//                            without FILE) as the parser meets them: the
//                            line delimiter in force, then per line its
//                            name and attribute entries, or the settings
//                            line as it stands.
//   geddemo describe [FILE|-] what the parser makes of it: pictures, field
//                            definitions, step kinds, bins and their file,
//                            switches and spacing.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "ged_default.h"
#include "ged_lex.h"
#include "veq/ged.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: geddemo lines [FILE|-]",
    "    prints the lines of an element description (FILE, '-' for standard input,",
    "    the built-in description without FILE) as the parser meets them: the line",
    "    delimiter in force, then each line's name and attribute entries.",
    "usage: geddemo describe [FILE|-]",
    "    prints what the parser makes of the description: pictures, field definitions,",
    "    step kinds with their numbers and fields, bins and the bin file, switches and",
    "    spacing.",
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

const char *nameOf(const gedName *n) { return n && n->Name() ? n->Name() : "-"; }

const char *kindOf(const gedStepType *t) {
  if (dynamic_cast<const gedStepTypeHead *>(t)) return "head";
  if (dynamic_cast<const gedStepTypeNode *>(t)) return "node";
  if (dynamic_cast<const gedStepTypeLeaf *>(t)) return "leaf";
  if (dynamic_cast<const gedStepTypeHeader *>(t)) return "header";
  if (dynamic_cast<const gedStepTypeFooter *>(t)) return "footer";
  return "?";
}

void printDef(const char *role, gedStepDef *d) {
  if (!d) return;
  std::printf("  %-8s %-12s nid %-5u picture %-8s open %-8s fields", role, nameOf(d),
              static_cast<unsigned>(d->nid), nameOf(d->bitmap), nameOf(d->open));
  if (d->type) {
    gedStepTFList &links = d->type->fields;
    for (gedStepTypeField *l = links.First(); l; l = links.Next()) {
      std::printf(" %s", nameOf(l->field));
      if (l->count != 1 || l->gap != 0) std::printf("[%d]%d", l->count, l->gap);
    }
  }
  std::printf("\n");
}

void printBins(const char *what, gedBinList &list) {
  std::printf("  %-8s", what);
  for (int rc = list.start(); rc == 0; rc = list.fwd()) {
    auto *b = static_cast<gedBin *>(list.get());
    std::printf(" %s (%s, picture %s)", nameOf(b), b->type == GEDBINOPEN ? "open" : "closed",
                nameOf(b->bitmap));
  }
  // Kept in the run directory's "ged" folder when steps are copied.
  if (list.File()) std::printf(", file ged/%s", list.File());
  std::printf("\n");
}

int describe(const std::string &text) {
  gedBMList bitmaps;
  gedStepTList types;
  gedStepFList fields(1);
  gedStepDList defs;
  gedBinList store, drop, expand;
  // The graph window's defaults.
  BclBool editor = 0, graph = 1, pushbuttons = 0, treelines = 1, compress = 1;
  long indent = 7, line = 6, field = 0, branch = 8;
  {
    gedCustom parse(text.c_str(), bitmaps, types, fields, defs, store, drop, expand, editor, graph,
                    pushbuttons, treelines, compress, indent, line, field, branch, nullptr);
  }
  std::printf("pictures:");
  for (int rc = bitmaps.start(); rc == 0; rc = bitmaps.fwd()) {
    auto *b = static_cast<gedBitmap *>(bitmaps.get());
    std::printf(" %s=%s", nameOf(b), b->Reference() ? b->Reference() : "-");
  }
  std::printf("\nfields:\n");
  for (gedStepField *f = fields.First(); f; f = fields.Next())
    std::printf("  %-12s nid %-5u %s pos %d width %d height %d%s%s%s\n", nameOf(f),
                static_cast<unsigned>(f->nid), f->condition ? "condition" : "field    ", f->pos,
                f->width, f->height, f->visible ? " visible" : "", f->input ? " input" : "",
                f->fullWidth ? " fullWidth" : "");
  std::printf("step kinds:\n");
  printDef("head", defs.Head());
  printDef("header", defs.Header());
  printDef("footer", defs.Footer());
  for (int rc = defs.start(); rc == 0; rc = defs.fwd()) {
    auto *d = static_cast<gedStepDef *>(defs.get());
    printDef(kindOf(d->type), d);
  }
  std::printf("bins:\n");
  printBins("store", store);
  printBins("drop", drop);
  printBins("expand", expand);
  std::printf("switches: editor %d graph %d pushbuttons %d treelines %d compressMarks %d\n",
              editor, graph, pushbuttons, treelines, compress);
  std::printf("spacing: indent %ld line %ld field %ld branch %ld\n", indent, line, field, branch);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "geddemo")) return 0;
  if (argc < 2 || argc > 3) return usage();
  bool describing = std::strcmp(argv[1], "describe") == 0;
  if (!describing && std::strcmp(argv[1], "lines") != 0) return usage();
  std::string text;
  if (argc == 3) {
    if (!readAll(argv[2], text)) {
      std::fprintf(stderr, "geddemo: cannot read %s\n", argv[2]);
      return 1;
    }
  } else {
    text = gedDefaultDescription();
  }
  return describing ? describe(text) : lines(text);
}
