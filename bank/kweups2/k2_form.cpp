// FormateaCampos: the display form of a transaction's fields (account with
// its separators, amount with thousands dots and a decimal comma, date with
// slashes, debit/credit as a letter, zero values blank) into "fillst", and
// the value forms the journal lines share.
#include <cstdlib>

#include "k2_int.h"
#include "upf_int.h"

namespace kw2 {

std::string plus_form(const std::string &value) {
  if (value.empty() || value[0] != '+') return value;
  std::string s = value.substr(1);
  for (char &c : s)
    if (c == '.') c = ',';
  return s;
}

std::string amount_form(const std::string &value) {
  std::string s = plus_form(value), sign;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    sign = s.substr(0, 1);
    s.erase(0, 1);
  }
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] == '.') s[i] = ',';
  std::size_t sep = s.size() > 1 ? s.find_last_of(',') : std::string::npos;
  if (sep == std::string::npos || sep == 0) sep = s.size();
  std::string out = sign;
  out.reserve(sign.size() + s.size() + s.size() / 3);
  for (std::size_t p = 0; p < s.size(); ++p) {
    if (p > 0 && p < sep && (sep - p) % 3 == 0) out += '.';
    out += s[p];
  }
  return out;
}

std::string date_form(const std::string &v) {
  if (v.size() == 6) return v.substr(0, 2) + "/" + v.substr(2, 2) + "/" + v.substr(4, 2);
  if (v.size() == 5) return v.substr(0, 1) + "/" + v.substr(1, 2) + "/" + v.substr(3, 2);
  return v;
}

namespace {

// The item's value; false (the item missing) leaves it empty.
bool item(const char *buffer, const char *name, std::string &out) { return upf_unpack_item(buffer, name, out) == 0; }

std::string stripped(std::string v) {
  upf_strip_number(v);
  return v;
}

void put(const char *name, const std::string &value) { upf_pack_buffer("fillst", name, value.c_str()); }

// The account of "cta1" by its type; false when nothing is to be written.
bool accountOf(const std::string &cta, long tipo, const std::string &bof, std::string &out) {
  switch (tipo) {
    case 0: {
      const std::string a = stripped(cta);
      if (a.size() < 10) {
        out = a;
        return true;
      }
      std::string folio = a.substr(9, a.size() - 10);
      upf_pad_zeros(folio, 7);
      out = a.substr(0, 2) + "/" + a.substr(2, 4) + "/" + a.substr(6, 3) + "/" + folio + "-" + a.back();
      return true;
    }
    case 1:
    case 2:
      out = cta.empty() ? cta : cta.substr(0, cta.size() - 1) + "-" + cta.back();
      return true;
    case 3:
      out = cta;
      return true;
    case 4: {
      std::string b = bof;
      if (!b.empty() && b[0] == '+') b.erase(0, 1);
      if (!b.empty()) b.pop_back();
      upf_pad_zeros(b, 8);
      out = b.substr(0, 4) + "/" + b.substr(4, 4) + "/" + cta;
      return true;
    }
    default:
      return false;
  }
}

void noAuthorisation() {
  for (const char *n : {"auto1", "auto2", "auto3", "autolis"}) {
    upf_log(4, "%s = NULL\n", n);
    put(n, "");
  }
}

}  // namespace

int16_t FormateaCampos(int argc, char **, int, char **) {
  upf_log(4, ">> FormateaCampos\n");
  if (argc != 3) {
    upf_log(1, "Monta Buffer: Error en parametros %d\n", argc);
    return 10;
  }
  const char *b = upf_get_buffer(2);
  std::string trn, v;
  if (!item(b, "trn", trn) || trn.empty()) {
    upf_log(4, "TRN = NULL\n");
    put("trn", "");
  }

  if (!item(b, "cta1", v)) {
    upf_log(4, "CTA1 = NULL\n");
    put("cta1", "");
  } else {
    std::string t, bof, out;
    const long tipo = item(b, "tipcta", t) ? std::strtol(t.c_str(), nullptr, 10) : 0;
    if (tipo == 4) {
      if (!item(b, "bof", bof) || bof.empty()) {
        upf_log(1, "Falta Variable bof para tipo cuenta 4\n");
        return 10;
      }
      upf_log(4, "BCO = %s - OK\n", bof.c_str());
    }
    if (accountOf(v, tipo, bof, out)) {
      upf_log(4, "CTA1 = %s - OK\n", out.c_str());
      put("cta1", out);
    }
  }

  if (!item(b, "imp", v)) {
    put("imp", "");
  } else {
    v = plus_form(v);
    if (v == "0" || (v.size() == 2 && v[0] == '0')) v.clear();
    else v = amount_form(v);
    upf_log(4, "IMP = %s\n", v.c_str());
    put("imp", v);
  }

  if (!item(b, "cc", v)) put("cc", "");
  else put("cc", (v = stripped(v)) == "0" ? "" : v);

  if (!item(b, "tst", v)) {
    put("tst", "");
  } else if ((v = stripped(v)) == "0") {
    if (trn.compare(0, 4, "3106") == 0 || trn.compare(0, 4, "4106") == 0) put("0", "");
    put("tst", "");
  } else {
    put("tst", v);
  }

  if (!item(b, "tal", v)) put("tal", "");
  else put("tal", (v = stripped(v)) == "0" ? "" : v);

  if (!item(b, "cdh", v)) {
    put("cdh", "");
  } else {
    const long c = std::strtol(v.c_str(), nullptr, 10);
    upf_log(4, c == 1 ? "CDH = D - OK\n" : c == 2 ? "CDH = H - OK\n" : "CDH = NULL\n");
    put("cdh", c == 1 ? "D" : c == 2 ? "H" : "");
  }

  if (!item(b, "val", v)) put("val", "");
  else put("val", date_form(stripped(v)));

  if (!item(b, "lot", v) || v.empty()) put("lot", "");
  else put("lot", (v = stripped(v)).compare(0, 1, "0") == 0 ? "" : v);

  if (!item(b, "nol", v)) put("nol", "");
  else put("nol", (v = stripped(v)).compare(0, 1, "0") == 0 ? "" : v);

  if (!item(b, "niv", v) || (v = stripped(v)).size() != 1 || v[0] == '0') {
    upf_log(4, "NIV = NULL\n");
    put("niv", "");
    noAuthorisation();
    return 0;
  }
  put("niv", v);
  std::string aut;
  item(b, "aut", aut);
  aut = stripped(aut);
  const long level = aut.size() > 3 ? std::strtol(v.c_str(), nullptr, 10) : 0;
  if (level < 1 || level > 3) {
    noAuthorisation();
    return 0;
  }
  put("auto1", aut);
  put("auto2", level >= 2 ? aut : "AUTO");
  put("auto3", level >= 3 ? aut : "AUTO");
  put("autolis", "AUTO");
  return 0;
}

}  // namespace kw2
