// The section generators of the teller-printer parameter file: for every
// printer and kind, the lines of one form's section and the warnings they
// raise. Units: the PR50 (TP50) counts its top margin in 1/240 inch and its
// left margin in characters; the APP printer (TP18) its margins in 1/144
// inch and its lines in 1/1440 inch; the TEP printer (TP32) in 1/60 inch.
// The form's fields are those of the form parameter block (pm_int.h).
//
// The arithmetic is done in 64 bits with divisions that truncate toward
// zero: for the values of real forms it gives what 32 bits give, and values
// far outside them (any block a printer-parameter file holds) cannot
// overflow. `s` is the line spacing in use: `ls`, or 40 when it is 0.
#include <cstdint>

#include "pm_int.h"

namespace prmedit {

namespace {

static_assert(sizeof(long) == 8, "the section values are printed with %ld as 64-bit numbers");

long spacing(const Pblock &b) { return b.ls ? b.ls : 40; }
bool passbook(const Pblock &b) { return b.tipo == 1; }  // any other tipo is a document
bool horizontal(const Pblock &b) { return b.lomo == 1; }  // any other lomo is vertical

// --- TP50: Olivetti PR50 -------------------------------------------------------

void tp50_print(text_out &out, text_out &warn, const Pblock &b) {
  const char *font = nullptr;
  switch (b.font) {
    case 0: font = "0           # Draft"; break;
    case 2: font = "2           # Draft2"; break;
    case 3: font = "3           # NLQ"; break;
    case 9: font = "9           # OCR - A"; break;
    case 10: font = "10          # OCR - B"; break;
    default:
      font = "0          # Draft";
      warn.put("Warning, form '%s': Font %d is not supported in TP50. Draft will be used as default\n", b.nombre,
               b.font);
      break;
  }
  out.put("Font = %s\nCharSet = 600\nExpanded = 0\nBold = 0\nDoubleHeight = 0\nUnderline = 0\nScriptAttr = 0\n", font);
}

void tp50_layout(text_out &out, text_out &warn, const Pblock &b) {
  const long s = spacing(b);
  long t = b.tof + long{b.ajuste_v_PR50} * 240 / 100;
  if (t < 70) t = 70;
  if (b.ajuste_v_PR50 != 0)
    out.put("# Top margin affected by tuning: %ld = %d + %ld*240/100\n", t, b.tof, long{b.ajuste_v_PR50});

  const char *pitch = "10";
  long c = 10, offset = 0;  // characters per inch; the margin's offset in characters
  switch (b.pitch) {
    case 0: break;
    case 1: pitch = "12", c = 12, offset = 1; break;
    case 2: pitch = "15", c = 15, offset = 2; break;
    case 3: pitch = "cond", c = 17, offset = 2; break;
    case 4:
      pitch = "12", c = 12, offset = 2;
      warn.put("Warning, form '%s': Proportional pitch is not supported in TP50. 12 cpi will be used\n", b.nombre);
      break;
    default:
      warn.put("Warning, form '%s': Pitch %d is not supported in TP50. A 10 cpi pitch will be used as default\n",
               b.nombre, b.pitch);
      break;
  }
  out.put("Pitch = %s\n", pitch);

  if (passbook(b))
    out.raw(horizontal(b) ? "Type = 4     # Horizontal binding passbook\n" : "Type = 3     # Vertical binding passbook\n");
  else if (b.pressure == 1)
    out.raw("Type = 2     # Power print document\n");
  else if (b.hsp == 1)
    out.raw("Type = 1     # High speed printing document\n");
  else
    out.raw("Type = 0     # Default document\n");

  out.put("LineSpacing = %ld\n", s);
  out.put("NoOfLines = %ld\n", long{b.long_doc_inch} * 24 / (s * 10));
  if (t > 999) {
    out.raw("TopMargin = 999 # Not enough for this document. Set to maximum value\n");
    warn.put("Warning, form '%s': Maximum top margin 999/240\" (105 mm) exceeded. Please set a lower value\n",
             b.nombre);
  } else {
    out.put("TopMargin = %ld\n", t);
  }
  out.put("BottomMargin = %d\n", b.bot);

  const long h = c * b.ajuste_h_PR50 / 100, base = b.lm - offset;
  long l = base + h;
  if (l < 1) {
    warn.put("Warning, form '%s': Left margin too small for PR50. Minimum will be used\n", b.nombre);
    l = 1;
  }
  if (l != base) out.put("Left margin affected by tuning: %ld = %ld + %ld\n", l, base, h);
  out.put("LeftMargin = %ld\n", l);
}

// --- TP18: Halvren R4818 (APP) -------------------------------------------------

void tp18_doc(text_out &out, text_out &, const Pblock &b) {
  int n = 0;
  const char *text = nullptr;
  if (!passbook(b)) {
    n = b.spf == 0 ? 0 : 1;
    text = b.spf == 0 ? "Normal document, fast positioning" : "Normal document, accurate positioning";
  } else if (!horizontal(b)) {
    n = b.thickness == 1 ? 3 : 2;
    text = b.thickness == 1 ? "Thick cover passbook with vertical binding" : "Thin cover passbook with vertical binding";
  } else {
    n = b.thickness == 1 ? 6 : 5;
    text = b.thickness == 1 ? "Thick cover passbook with horizontal binding"
                            : "Thin cover passbook with horizontal binding";
  }
  const char *suffix = "";
  if (b.spf == 2) {
    n += 10;
    suffix = "(With Safe Paper Feed)";
  }
  out.put("Type = %d             # %s %s\n", n, text, suffix);
  out.raw(b.ConLector == 0 || b.ConLector == 2 ? "BottomJustified = 0\n"
                                               : "BottomJustified = 1       #  Features CMC7 read!\n");
  out.raw("JustLinePos = 22\nUpperEdge = 0\n");
  out.put("DocWidth = %ld\n", long{b.ancho_doc_inch} / 10);
  out.put("CentreWidth = %ld\n", passbook(b) ? long{b.ancho_centro} * 6 / 10 : 0L);
}

void tp18_print(text_out &out, text_out &, const Pblock &b) {
  out.put("HighSpeed = %d\n", b.hsp == 1 ? 1 : 0);
  out.put("Mono = 0\nPressure = %d \nExpanded= 0\nSlope = 0\nOrientation=0\n", b.pressure == 1 ? 1 : 0);
}

void tp18_layout(text_out &out, text_out &warn, const Pblock &b) {
  long c = 10;
  switch (b.pitch) {
    case 1: c = 12; break;
    case 2: c = 15; break;
    case 3: c = 16; break;
    case 4: c = 12; break;
    default: break;
  }
  const long s = spacing(b);
  long u = 0;  // the line unit, 1/1440 inch
  switch (s) {
    case 30: out.raw("LineSpacing = 18     # 30 = 8 lpi according to table\n"), u = 180; break;
    case 34: out.raw("LineSpacing = 20     # 34 = 7 lpi according to table\n"), u = 200; break;
    case 40: out.raw("LineSpacing = 24     # 40 = 6 lpi according to table\n"), u = 240; break;
    case 48: out.raw("LineSpacing = 200    # 48 = 5 lpi according to table\n"), u = 288; break;
    case 60: out.raw("LineSpacing = 36     # 60 = 4 lpi according to table\n"), u = 360; break;
    default:
      out.put("LineSpacing = %ld       # %ld*0,6\n", s * 3 / 5, s);
      u = s * 6;
      break;
  }
  out.put("# tof = %d\n", b.tof);
  long t = long{b.tof} * 144 / 240 - 39;
  if (b.ajuste_v_APP != 0) {
    const long k = long{b.ajuste_v_APP} * 144 / 100;
    out.put("  # Nominal top margin: %ld. Correction: %ld\n", t, k);
    t += k;
  }
  out.put("NoOfLines = %ld\n", (long{b.long_doc_inch} * 144 / 100 - 22) * 10 / u);
  out.put("TopMargin = %ld\n", t);
  const long a = long{b.ancho_doc_inch} * 144 / 100;
  long m = long{b.lm} * 144 / c;
  if (b.ajuste_h_APP != 0) {
    const long k = long{b.ajuste_h_APP} * 144 / 100;
    out.put("  # Nominal left margin: %ld. Correction: %ld\n", m, k);
    m += k;
  }
  out.put("#adi144=%ld, lm144=%ld\n", a, m);
  long left = m - a + 1171;  // 1171/144 inch, 206.6 mm from the right edge
  if (left < 0) {
    warn.put("Warning, form '%s', left margin out of range. Margin set to minimum (206.6 mm from right edge)\n",
             b.nombre);
    left = 0;
  }
  out.put("LeftMargin = %ld  # 1171 - (%ld -%ld)\n", left, a, m);
  out.raw("RightMargin = 0\n");
}

void tp18_rend(text_out &out, text_out &warn, const Pblock &b) {
  const char *pitch = "1   #10 cpi";
  switch (b.pitch) {
    case 0: break;
    case 1: pitch = "2   #12 cpi"; break;
    case 2: pitch = "3   #15 cpi"; break;
    case 3: pitch = "4   #Condensed"; break;
    case 4: pitch = "5   #Proportional"; break;
    default:
      warn.put("Warning, form '%s': Pitch %d is not supported by TP18. 10 cpi will be used as default\n", b.nombre,
               b.pitch);
      break;
  }
  const char *font = "Font = 1\nQuality =1    # Draft";
  switch (b.font) {
    case 0: break;
    case 2: font = "Font = 6\nQuality =1    # Draft2"; break;
    case 3: font = "Font = 6\nQuality =2    # NLQ"; break;
    case 9: font = "Font = 1\nQuality =3    # OCR - B"; break;
    case 10: font = "Font = 1\nQuality =2    # OCR - A"; break;
    default:
      warn.put("Warning, form '%s': Font %d is not supported in TP18. Draft font will be used as default\n", b.nombre,
               b.font);
      break;
  }
  out.put("Pitch = %s\n", pitch);
  out.put("%s\nSpaceSize = 1\nUnderline = 0\nCharSets= \"B1BB\"\nCharSetFlags = \"0010\"\n", font);
}

void tp18_ocr(text_out &out, text_out &, const Pblock &) {
  out.raw("Retries = 4\nErrorPrint = ?\nMethod = 3\nSupChars = \"|  \"\nLimitChars =\nFont = 0\n");
}

// --- TP32: Halvren R4832 (TEP) -------------------------------------------------

void tp32_doc(text_out &out, text_out &, const Pblock &b) {
  if (b.tipo == 0) out.raw("Type = 1           # Normal document, accurate positioning\n");
  else if (b.tipo == 1 && b.lomo == 0) out.raw("Type = 2           # Vertical binding passbook\n");
  else if (b.tipo == 1 && b.lomo == 1) out.raw("Type = 3           # Horizontal binding passbook\n");
  out.raw("LeftJustified = 1\nUpperEdge = 0\nBottomEdge = 0\n");
  out.put("DocWidth = %ld\n", long{b.ancho_doc_inch} / 10);
  out.put("CentreWidth = %ld\n", passbook(b) ? long{b.ancho_centro} * 6 / 10 : 0L);
}

void tp32_print(text_out &out, text_out &, const Pblock &) {
  out.raw("LowSpeed = 0\nMono = 0\nPressure = 0\nExpanded = 0\n");
}

void tp32_layout(text_out &out, text_out &, const Pblock &b) {
  const long s = spacing(b), doc = b.long_doc_inch;
  long t = b.tof + long{b.ajuste_v_TEP} * 12 / 5;
  if (t < 0) t = 0;
  if (t != b.tof) out.put("#  tof (%d) altered to %ld for tuning\n", b.tof, t);

  long d = 100;  // ten times the characters per inch
  switch (b.pitch) {
    case 1: d = 120; break;
    case 2: d = 150; break;
    case 3: d = 166; break;
    case 4: d = 120; break;
    default: break;
  }

  const long aux = (doc * 24 - t * 10) / s, x = aux / 10, y = aux % 10;
  out.put("# Aux = (%ld*24 - %ld*10)/%ld \n#   x = aux/10 = %ld      y = aux%%10 = %ld\n", doc, t, s, x, y);
  long p = 0;
  if (b.posinic == 0) {
    out.raw("# We'll add 1 to NoOfLines since posinic is 0\n");
    p = 1;
  }
  if (y < 5) {
    out.put("# NoOfLines = %ld   # x-2 because y < 5\n", x - 2 + p);
    out.put("# BottomLine = %ld   # (y+20)*(ils/240)*6\n", (y + 20) * s * 6 / 240);
  } else {
    out.put("# NoOfLines = %ld   # x-1 because y >= 5\n", x - 1 + p);
    out.put("# BottomLine = %ld   # (y+10)*(ils/240)*6\n", (y + 10) * s * 6 / 240);
  }

  // s / 4 to the nearest integer, halves upward; at least 1, since the
  // lines below divide by it (a spacing of 1 would give 0).
  long q = (s + 2) / 4;
  if (q < 1) q = 1;
  out.put("LineSpacing = %ld\n", q);

  const long printable = doc - t * 5 / 12;  // 1/100 inch
  out.put("\n Printable area length in 1/100\": %ld ---> %ld-%ld-(%ld*5/12)\n\n", printable, doc, 0L, t);
  const long n = printable * 6 / (q * 10);
  long bottom = printable * 6 / 10 - q * n, lines = n + 1;  // bottom: the remaining 1/60 inch
  out.put("# NoOfLines=%ld, BottomLine=%ld\n", lines, bottom);
  // The parentheses of the BottomLine comments are written as text: the
  // comment reads P((s*5)).
  if (bottom < 14) {
    const long k = (14 - bottom) / q + ((14 - bottom) % q ? 1 : 0);
    lines -= k;
    bottom += q * k;
    out.put("NoOfLines = %ld  # %ld/((%ld*5)/12) minus %ld that had to be taken out \n", lines, printable, s, k);
    out.put("BottomLine = %ld  # %ld((%ld*5)) plus %ld*%ld extra to reach the minimum value \n", bottom, printable, s,
            k, q);
  } else {
    out.put("#NoOfLines = %ld  # %ld/((%ld*5)/12)\n", lines, printable, s);
    out.put("#BottomLine = %ld  # %ld((%ld*5))\n", bottom, printable, s);
  }

  const long w = long{b.lm} * 1000 / d;
  long margin = (long{b.ancho_doc_inch} - w) * 60 / 100;
  if (d == 166) margin = margin * 166 / 150;
  margin -= b.ajuste_h_TEP;
  if (d == 166)
    out.put("Margin = %ld    #  (((%ld - %ld) - [((%d*1000)/%ld))*60)/100]*166/150 - %ld \n", margin,
            long{b.ancho_doc_inch}, 0L, b.lm, d, long{b.ajuste_h_TEP});
  else
    out.put("Margin = %ld    #  (((%ld - %ld) - ((%d*1000)/%ld))*60)/100 - %ld\n", margin, long{b.ancho_doc_inch}, 0L,
            b.lm, d, long{b.ajuste_h_TEP});
}

void tp32_rend(text_out &out, text_out &warn, const Pblock &b) {
  int code = 2;
  switch (b.pitch) {
    case 0: break;
    case 1: code = 1; break;
    case 2: code = 0; break;
    case 3:
      code = 0;
      warn.put("Warning, form '%s', condensed pitch is not supported in R4832. 15 cpi will be used\n", b.nombre);
      break;
    case 4:
      code = 1;
      warn.put("Warning, form '%s', proportional pitch is not supported in R4832. 12 cpi will be used\n", b.nombre);
      break;
    default:
      warn.put("Warning, form '%s', pitch %d is not supported in R4832. 10 cpi will be used as default\n", b.nombre,
               b.pitch);
      break;
  }
  out.put("Pitch = %d\n", code);
  out.raw("NumFont = 1\nLowerCase = 1\nUnderline = 0\nCharSet = 0\nCharSetVer = 3\nOcrSet = 1\n");
}

}  // namespace

const printer_def printers[printer_count] = {
    {"TP50", "Olivetti PR50", {nullptr, tp50_print, tp50_layout, nullptr, nullptr}, true},
    {"TP18", "Halvren R4818 (APP)", {tp18_doc, tp18_print, tp18_layout, tp18_rend, tp18_ocr}, true},
    {"TP32", "Halvren R4832 (TEP)", {tp32_doc, tp32_print, tp32_layout, tp32_rend, nullptr}, false},
};

void kwe_section(text_out &out, const Pblock &b) {
  out.put("KWEPos = %d\nKWENoOfLines = %d\nKWEMessage = \"%.80s\"\n", b.posinic, b.nl, b.mensaje_meter);
}

}  // namespace prmedit
