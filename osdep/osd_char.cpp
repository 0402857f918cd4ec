// Characters: conversion between the PC code pages 437 and 850 and the ANSI
// set (ISO 8859-1) of dialog boxes and objects, and the character mapping of
// the terminal input.
//
// Four fixed tables convert the upper halves (codes 128 to 255); codes below
// 128 never change. PC to ANSI: a character with an ISO 8859-1 counterpart
// maps to it, any other (and the PC no-break space 255) to 128; code page
// 437 adds three look-alikes (227, 232, 237). ANSI to PC: a character the
// code page has maps to it, any other (128 to 160 among them) to 176; code
// page 437 adds look-alikes, some of them below 128 (167 to 21, ...).
//
// The process code page is 850. Other code pages go through the window
// system's code-page translation to and from 850 and then use its tables:
// PC to ANSI keeps the input character when the translation gives nothing
// above 127; ANSI to PC gives 176 for a character the code page lacks (and
// for 255, the no-break space).
#include <cstdint>

#include "veq/osd.h"
#include "veq/pm_cp.h"

namespace {

constexpr int kProcessCodePage = 850;

const uint8_t kPc437ToAnsi[128] = {
    199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197,
    201, 230, 198, 244, 246, 242, 251, 249, 255, 214, 220, 162, 163, 165, 128, 128,
    225, 237, 243, 250, 241, 209, 170, 186, 191, 128, 172, 189, 188, 161, 171, 187,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 223, 128, 182, 128, 128, 181, 128, 248, 128, 128, 128, 128, 216, 128, 128,
    128, 177, 128, 128, 128, 128, 247, 128, 176, 128, 183, 128, 128, 178, 128, 128,
};

const uint8_t kAnsiToPc437[128] = {
    176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176,
    176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176,
    176, 173, 155, 156, 15,  157, 124, 21,  176, 176, 166, 174, 170, 45,  176, 176,
    248, 241, 253, 176, 39,  230, 227, 250, 44,  176, 167, 175, 172, 171, 176, 168,
    176, 176, 176, 176, 142, 143, 146, 128, 176, 144, 176, 176, 176, 176, 176, 176,
    176, 165, 176, 176, 176, 176, 153, 205, 237, 176, 176, 176, 154, 176, 176, 225,
    133, 160, 131, 176, 132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140, 139,
    235, 164, 149, 162, 147, 176, 148, 246, 232, 151, 163, 150, 129, 176, 176, 152,
};

const uint8_t kPc850ToAnsi[128] = {
    199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197,
    201, 230, 198, 244, 246, 242, 251, 249, 255, 214, 220, 248, 163, 216, 215, 128,
    225, 237, 243, 250, 241, 209, 170, 186, 191, 174, 172, 189, 188, 161, 171, 187,
    128, 128, 128, 128, 128, 193, 194, 192, 169, 128, 128, 128, 128, 162, 165, 128,
    128, 128, 128, 128, 128, 128, 227, 195, 128, 128, 128, 128, 128, 128, 128, 164,
    240, 208, 202, 203, 200, 128, 205, 206, 207, 128, 128, 128, 128, 166, 204, 128,
    211, 223, 212, 210, 245, 213, 181, 254, 222, 218, 219, 217, 253, 221, 175, 180,
    173, 177, 128, 190, 182, 167, 247, 184, 176, 168, 183, 185, 179, 178, 128, 128,
};

const uint8_t kAnsiToPc850[128] = {
    176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176,
    176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176,
    176, 173, 189, 156, 207, 190, 221, 245, 249, 184, 166, 174, 170, 240, 169, 238,
    248, 241, 253, 252, 239, 230, 244, 250, 247, 251, 167, 175, 172, 171, 243, 168,
    183, 181, 182, 199, 142, 143, 146, 128, 212, 144, 210, 211, 222, 214, 215, 216,
    209, 165, 227, 224, 226, 229, 153, 158, 157, 235, 233, 234, 154, 237, 232, 225,
    133, 160, 131, 198, 132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140, 139,
    208, 164, 149, 162, 147, 228, 148, 246, 155, 151, 163, 150, 129, 236, 231, 152,
};

// Key bytes of the terminal input for the characters '3' to 'Z' (type 3).
const uint8_t kTerminalKeys['Z' - '3' + 1] = {
    0x40, 0x41, 0x44, 0x84, 0x04, 0x05, 0x81, 0x80, 0x0C, 0x0D, 0x06, 0x07, 0x01, 0x02,
    0x11, 0x12, 0x42, 0x10, 0x53, 0x45, 0x85, 0x0E, 0x0F, 0x21, 0x22, 0x82, 0x20, 0xC3,
    0x24, 0x14, 0x25, 0x15, 0x08, 0x09, 0x0A, 0x0B, 0x96, 0x66, 0x03, 0x00,
};

unsigned char pcToAnsi(unsigned char c, int cp) {
  if (c < 128 || cp == 0) return c;
  if (cp == 850) return kPc850ToAnsi[c - 128];
  if (cp == 437) return kPc437ToAnsi[c - 128];
  unsigned char in850 = 0;
  if (!pm_cpTranslateChar(static_cast<uint32_t>(cp), 850, c, &in850) || in850 < 128) return c;
  return kPc850ToAnsi[in850 - 128];
}

unsigned char ansiToPc(unsigned char c, int cp) {
  if (c < 128 || cp == 0) return c;
  if (cp == 850) return kAnsiToPc850[c - 128];
  if (cp == 437) return kAnsiToPc437[c - 128];
  const unsigned char in850 = kAnsiToPc850[c - 128];
  unsigned char out = 0;
  if (!pm_cpTranslateChar(850, static_cast<uint32_t>(cp), in850, &out) || out == 255) return 176;
  return out;
}

// A string conversion uses the code page given, or the process's for 0.
int convert(const char *src, char *dst, int cp, unsigned char (*fn)(unsigned char, int)) {
  if (!src || !dst) return 0;
  if (cp == 0) cp = kProcessCodePage;
  size_t i = 0;
  do dst[i] = static_cast<char>(fn(static_cast<unsigned char>(src[i]), cp));
  while (src[i++]);
  return 1;
}

}  // namespace

extern "C" {

unsigned char osd_char_pcToAnsi(unsigned char c) { return pcToAnsi(c, kProcessCodePage); }

unsigned char osd_char_ansiToPc(unsigned char c) { return ansiToPc(c, kProcessCodePage); }

int osd_char_pcStringToAnsi(const char *src, char *dst, int codepage) {
  return convert(src, dst, codepage, pcToAnsi);
}

int osd_char_ansiStringToPc(const char *src, char *dst, int codepage) {
  return convert(src, dst, codepage, ansiToPc);
}

unsigned char osd_char_vthPcToAnsi(unsigned char *out, unsigned char c, int *flag) {
  if (flag) *flag = 1;
  unsigned char r = osd_char_pcToAnsi(c);
  if (out) *out = r;
  return r;
}

// Type 2: 0x20..0x3F become the control codes 0x00..0x1F. Type 3: '3'..'Z'
// are keys (a blank, the flag set, the key byte from the table), '0'..'2'
// and '['..'~' move up by 128, and five signs have codes of their own.
// Every type converts codes of 128 and above to the PC code page.
unsigned char osd_char_vthAnsiToPc(unsigned char *out, unsigned char *key, unsigned char c, int type,
                                   int *flag) {
  unsigned char ch = c, kb = 255;
  if (c >= 128) {
    ch = osd_char_ansiToPc(c);
  } else if (type == 2) {
    if (c >= 0x20 && c <= 0x3F) ch = static_cast<unsigned char>(c - 0x20);
  } else if (type == 3) {
    if ((c >= '0' && c <= '2') || (c >= '[' && c <= '~')) {
      ch = static_cast<unsigned char>(c + 128);
    } else if (c >= '3' && c <= 'Z') {
      ch = ' ';
      kb = kTerminalKeys[c - '3'];
      if (flag) *flag = 1;
    } else {
      switch (c) {
        case '!': ch = 127; break;
        case '"': ch = 158; break;
        case '#': ch = 159; break;
        case ')': ch = 169; break;
        case '*': ch = 170; break;
        default: break;
      }
    }
  }
  if (out) *out = ch;
  if (key) *key = kb;
  return key ? kb : ch;
}

void osd_char_stringToUpper(char *) {}

void osd_char_stringToLower(char *) {}

}  // extern "C"
