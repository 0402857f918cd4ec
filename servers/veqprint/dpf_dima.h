// Section images and field editing of the document formatter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veq::tdp {

// What the editing needs of a field's descriptor.
struct DpfFieldDesc {
  int kind = 1;        // 0 numeric, 1 alphanumeric, 2 and 3 printed blank
  bool masked = false;
  bool shown = true;
  bool right = false;  // right alignment
  int length = 0;      // value length
  int width = 0;       // display width
  int pictureKind = 0; // 2: the decimal point floats to the value's decimals
  bool blank = false;  // the value item asks to be printed blank (Nid bit 4)
};

// An edited field: its text over the whole width and where its significant
// part ends.
struct DpfEdited {
  std::string text;
  int significant = 0;
};

// Edits a value by its picture (numeric fields) or as text.
DpfEdited dpf_efld(const DpfFieldDesc &f, const std::string &value, const std::string &picture, char fill,
                   bool decimalPoint);
// A floating-decimal picture rearranged for a value with decimals
// decimals: that many digit places right of the decimal point, the integer
// part of the picture in front of it; a leading or trailing sign keeps its
// place. A picture without the decimal point comes back unchanged.
std::string dpf_epct(const std::string &picture, int decimals, char point);
// Writes the marks of an attribute change into out and updates word.
void dpf_datt(uint32_t newWord, uint32_t &word, std::string &out);
// A character of the image as a line-drawing code (with a set switch when
// it belongs to the other set; a blank when to none); 0 resets to single.
std::string dpf_dldc(uint8_t ch, bool &dbl);
// Converts a data section's image into printer text; lines is the image's
// number of lines. 100 for a damaged object or a field number outside its
// descriptors.
int dpf_dima(const std::vector<uint8_t> &section, std::string &text, int &lines);

}  // namespace veq::tdp
