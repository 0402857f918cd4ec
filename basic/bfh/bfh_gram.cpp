// Grammars of declaration lines: dll parameters, dll return texts, nusk and
// ups parameters, and structure members. Each check answers 0 with the
// line's items (Nid and text, in the order stored), or the number of the
// word (from 1) at which the line is wrong.
//
// Dll parameter, dll return and member lines are split into words at white
// space and at "[", "]", "(", ")" and ","; the first word that starts with
// "rem" (any case) runs to the end of the line and is the comment. Before
// that, "string" must be followed by "[", at most one word (the size; none
// stands for "-") and "]", and in members "struct" by "(" and the structure
// type name and ")", or by "(", the name, ",", "buf_ref", "(", a buffer
// reference and "))". The words are then matched against the accepted
// forms, each a sequence of word kinds.
#include <cctype>
#include <initializer_list>

#include "bfh_int.h"

namespace {

// Word kinds of the forms.
enum Cat {
  P,       // ByVal, ByRef
  BYREF,   // ByRef
  T,       // dll parameter type other than string: char .. double, struct
  TM,      // member type other than string and struct
  RT,      // return type other than string: char .. double, void
  STR,     // string
  STRUCT,  // struct
  S,       // size: "-" or a decimal number
  DASH,    // "-"
  D,       // in, out, inout
  R,       // the comment
  NM,      // member name (304)
  TN,      // structure type name (305)
  B        // buffer reference (306)
};

struct Words {
  std::vector<std::string> w;
  int comment = -1;  // index of the comment word, -1 when none
  int bufRef = -1;   // index of the word inside buf_ref( ), -1 when none
};

bool isSep(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == ']' || c == '(' || c == ')' ||
         c == ',';
}

bool startsRem(std::string_view w) { return w.size() >= 3 && bfhIeq(w.substr(0, 3), "rem"); }

bool oneOf(std::string_view w, std::initializer_list<const char *> list) {
  for (const char *k : list)
    if (bfhIeq(w, k)) return true;
  return false;
}

bool isName(std::string_view w) {
  if (w.empty()) return false;
  const auto c0 = static_cast<unsigned char>(w[0]);
  if (!std::isalpha(c0) && c0 < 0xC0 && c0 != '!' && c0 != '%' && c0 != '#') return false;
  int dots = 0;
  for (char c : w) {
    if (std::isspace(static_cast<unsigned char>(c))) return false;
    dots += c == '.';
  }
  return dots <= 1;
}

bool isSize(std::string_view w) {
  if (w == "-") return true;
  while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
  if (w.empty()) return false;
  for (char c : w)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool fits(Cat c, const Words &ws, size_t i) {
  const std::string &w = ws.w[i];
  switch (c) {
    case P: return oneOf(w, {"ByVal", "ByRef"});
    case BYREF: return bfhIeq(w, "ByRef");
    case T: return oneOf(w, {"char", "int", "long", "short", "float", "double", "struct"});
    case TM: return oneOf(w, {"char", "int", "long", "short", "float", "double"});
    case RT: return oneOf(w, {"char", "int", "long", "short", "float", "double", "void"});
    case STR: return bfhIeq(w, "string");
    case STRUCT: return bfhIeq(w, "struct");
    case S: return isSize(w);
    case DASH: return w == "-";
    case D: return oneOf(w, {"in", "out", "inout"});
    case R: return int(i) == ws.comment;
    case NM: case TN: return isName(w);
    case B: return int(i) == ws.bufRef && isName(w);
  }
  return false;
}

using Form = std::vector<Cat>;

// The form that the words fit whole (its index), or -1 with *wrong the
// number of the word at which the line is wrong: behind the longest start
// that some form takes, or, with longRule, 1 when the line is longer than
// every form that starts like it.
int match(const Words &ws, const std::vector<Form> &forms, int *wrong, bool longRule = false) {
  const size_t n = ws.w.size();
  size_t best = 0;
  std::vector<size_t> taken(forms.size());  // words of the line each form takes
  for (size_t f = 0; f < forms.size(); ++f) {
    size_t k = 0;
    while (k < forms[f].size() && k < n && fits(forms[f][k], ws, k)) ++k;
    if (k == n && k == forms[f].size()) return int(f);
    taken[f] = k;
    best = std::max(best, k);
  }
  bool longer = false;  // some form is taken whole by a start of the line
  bool goesOn = false;  // some form taken as far goes on
  for (size_t f = 0; f < forms.size(); ++f)
    if (taken[f] == best) (best == forms[f].size() ? longer : goesOn) = true;
  *wrong = longRule && best < n && longer && !goesOn ? 1 : int(best) + 1;
  return -1;
}

// Splits a line into words (see the top of the file); 0, or the number of
// the word "string" or "struct" whose brackets are wrong.
int split(std::string_view line, bool members, Words &ws) {
  // The comment: from the first word that starts with "rem".
  std::string_view body = line;
  std::string_view comment;
  for (size_t i = 0; i < line.size();) {
    if (isSep(line[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < line.size() && !isSep(line[j])) ++j;
    if (startsRem(line.substr(i, j - i))) {
      body = line.substr(0, i);
      comment = line.substr(i);
      while (!comment.empty() && std::isspace(static_cast<unsigned char>(comment.back())))
        comment.remove_suffix(1);
      break;
    }
    i = j;
  }

  // Tokens: words, and the separators that the shape checks read.
  std::vector<std::string_view> tok;
  for (size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (isSep(c)) {
      tok.push_back(body.substr(i++, 1));
    } else {
      size_t j = i;
      while (j < body.size() && !isSep(body[j])) ++j;
      tok.push_back(body.substr(i, j - i));
      i = j;
    }
  }
  auto isWord = [&](size_t i) { return i < tok.size() && !isSep(tok[i][0]); };
  auto is = [&](size_t i, char c) { return i < tok.size() && tok[i].size() == 1 && tok[i][0] == c; };

  for (size_t i = 0; i < tok.size(); ++i) {
    if (!isWord(i)) continue;
    const int number = int(ws.w.size()) + 1;
    ws.w.emplace_back(tok[i]);
    if (bfhIeq(tok[i], "string")) {
      if (!is(i + 1, '[')) return number;
      if (is(i + 2, ']')) {
        ws.w.emplace_back("-");
        i += 2;
      } else if (isWord(i + 2) && is(i + 3, ']')) {
        ws.w.emplace_back(tok[i + 2]);
        i += 3;
      } else {
        return number;
      }
    } else if (members && bfhIeq(tok[i], "struct")) {
      if (!is(i + 1, '(') || !isWord(i + 2)) return number;
      if (is(i + 3, ')')) {
        ws.w.emplace_back(tok[i + 2]);
        i += 3;
      } else if (is(i + 3, ',') && isWord(i + 4) && bfhIeq(tok[i + 4], "buf_ref") && is(i + 5, '(') &&
                 isWord(i + 6) && is(i + 7, ')') && is(i + 8, ')')) {
        ws.w.emplace_back(tok[i + 2]);
        ws.bufRef = int(ws.w.size());
        ws.w.emplace_back(tok[i + 6]);
        i += 8;
      } else {
        return number;
      }
    }
  }
  if (!comment.empty()) {
    ws.comment = int(ws.w.size());
    ws.w.emplace_back(comment);
  }
  return 0;
}

// The items of the words by the kinds of their form.
void store(const Words &ws, const Form &form, const int *nidOf, std::vector<BfhItem> &items) {
  for (size_t i = 0; i < form.size(); ++i) items.push_back(BfhItem{nidOf[form[i]], ws.w[i]});
}

// Nid of each word kind in dll parameters and members.
constexpr int kDllNid[] = {301, 301, 302, 302, 302, 302, 302, 303, 303, 304, 305, 0, 0, 0};
constexpr int kMemberNid[] = {301, 301, 302, 302, 302, 302, 302, 303, 303, 0, 307, 304, 305, 306};
constexpr int kReturnNid[] = {400, 400, 401, 401, 401, 401, 401, 402, 402, 0, 0, 0, 0, 0};

}  // namespace

int bfhDllParam(std::string_view line, bool pascal, std::vector<BfhItem> &items) {
  static const std::vector<Form> forms = {
      {},
      {T}, {R},
      {P, T}, {T, D}, {T, R}, {STR, S},
      {P, T, R}, {P, T, D}, {BYREF, STR, S}, {T, D, R}, {STR, S, D}, {STR, S, R},
      {P, T, D, R}, {BYREF, STR, S, D}, {BYREF, STR, S, R}, {STR, S, D, R},
      {BYREF, STR, S, D, R}};
  Words ws;
  if (int w = split(line, false, ws)) return w;
  const bool byVal = !ws.w.empty() && bfhIeq(ws.w[0], "ByVal");
  if (byVal && ws.w.size() > 1 && bfhIeq(ws.w[1], "string")) return 1;
  int wrong = 0;
  const int f = match(ws, forms, &wrong, true);
  if (f < 0) return wrong;
  const Form &form = forms[size_t(f)];
  // With a passing and a direction, the direction is "in" unless it is
  // ByRef or a structure.
  if (form.size() >= 3 && form[0] == P && form[2] == D && byVal && !bfhIeq(ws.w[1], "struct") &&
      !bfhIeq(ws.w[2], "in"))
    return 1;
  if (pascal && byVal && form.size() >= 2 && form[0] == P && bfhIeq(ws.w[1], "struct")) return 1;
  store(ws, form, kDllNid, items);
  return 0;
}

int bfhDllReturn(std::string_view text, std::vector<BfhItem> &items) {
  static const std::vector<Form> forms = {{}, {RT}, {P, RT}, {STR, DASH}, {BYREF, STR, DASH}};
  Words ws;
  if (int w = split(text, false, ws)) return w;
  if (ws.comment >= 0) ws.w.pop_back();  // a comment is allowed and not kept
  ws.comment = -1;
  const size_t n = ws.w.size();
  if (n > 3) return 1;
  if (n >= 1 && !fits(P, ws, 0) && !fits(RT, ws, 0) && !fits(STR, ws, 0)) return 1;
  if (n >= 2 && fits(P, ws, 0)) {
    // void only ByVal, string only ByRef.
    if (bfhIeq(ws.w[1], "void") && !bfhIeq(ws.w[0], "ByVal")) return 1;
    if (bfhIeq(ws.w[1], "string") && !bfhIeq(ws.w[0], "ByRef")) return 1;
  }
  int wrong = 0;
  const int f = match(ws, forms, &wrong);
  if (f < 0) return wrong;
  store(ws, forms[size_t(f)], kReturnNid, items);
  return 0;
}

int bfhMember(std::string_view line, std::vector<BfhItem> &items) {
  static const std::vector<Form> forms = {
      {R},
      {TM, NM}, {STRUCT, TN},
      {P, TM, NM}, {P, STRUCT, TN}, {STR, S, NM}, {TM, NM, R}, {STRUCT, TN, B}, {STRUCT, TN, R},
      {P, TM, NM, R}, {P, STR, S, NM}, {P, STRUCT, TN, B}, {P, STRUCT, TN, R}, {STR, S, NM, R},
      {STRUCT, TN, B, R},
      {P, STR, S, NM, R}, {P, STRUCT, TN, B, R}};
  Words ws;
  if (int w = split(line, true, ws)) return w;
  if (ws.w.empty()) return 0;  // a blank line
  int wrong = 0;
  const int f = match(ws, forms, &wrong);
  if (f < 0) return wrong;
  const Form &form = forms[size_t(f)];
  // A string passed by value has a fixed size.
  if (form[0] == P && bfhIeq(ws.w[0], "ByVal") && form[1] == STR && ws.w[2] == "-") return 1;
  store(ws, form, kMemberNid, items);
  return 0;
}

int bfhNuskParam(std::string_view line, BfhKind kind, std::vector<BfhItem> &items) {
  // Read character by character: [type] [direction] name [= "default"]
  // [rem ...]; ups takes a name only behind out or inout, else "=" and a
  // default may follow directly. A fault is at 1 + the elements read.
  constexpr size_t kName = 30, kDefault = 126;
  size_t i = 0;
  int read = 0;
  auto blanks = [&] {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  };
  auto nameChar = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '.' || u >= 0xC0;
  };
  auto word = [&] {
    blanks();
    const size_t from = i;
    while (i < line.size() && nameChar(line[i])) ++i;
    return line.substr(from, i - from);
  };
  auto comment = [&](std::string_view w) {  // the rest of the line from "rem"
    std::string_view c = line.substr(size_t(w.data() - line.data()));
    while (!c.empty() && std::isspace(static_cast<unsigned char>(c.back()))) c.remove_suffix(1);
    return std::string(c);
  };

  std::string type, dir, name, rem;
  size_t mark = i;
  std::string_view w = word();
  if (w.empty() && (blanks(), i == line.size())) return 0;  // an empty line
  if (bfhIeq(w, "rem")) {
    items.push_back(BfhItem{305, comment(w)});
    return 0;
  }
  if (oneOf(w, {"string", "ustring", "num", "buffer"})) {
    type = w;
    ++read;
    mark = i;
    w = word();
  }
  if (oneOf(w, {"in", "out", "inout"})) {
    dir = w;
    ++read;
    mark = i;
    w = word();
  }
  const bool outDir = bfhIeq(dir, "out") || bfhIeq(dir, "inout");
  const bool wantName = kind != BFH_UPS || outDir;
  if (wantName) {
    if (w.empty() || bfhIeq(w, "rem") || w.size() >= kName) return read + 1;
    name = w;
    ++read;
  } else if (!w.empty()) {
    if (!bfhIeq(w, "rem")) return read + 1;
    i = mark;  // the comment is read below
  }
  blanks();
  if (i < line.size() && line[i] == '=') {
    const bool mayDefault = kind == BFH_UPS ? !outDir : !bfhIeq(type, "buffer") && (dir.empty() || bfhIeq(dir, "in"));
    if (!mayDefault) return read + 1;
    const size_t from = i++;
    blanks();
    if (i >= line.size() || line[i] != '"') return read + 1;
    for (++i;; ++i) {
      if (i >= line.size()) return read + 1;  // no closing quote
      if (line[i] != '"') continue;
      if (i + 1 < line.size() && line[i + 1] == '"') {
        ++i;
        continue;
      }
      break;
    }
    ++i;
    std::string def(line.substr(from, i - from));
    // "=" straight before the quoted text, as the default is kept.
    def.erase(1, def.find('"') - 1);
    if (def.size() > kDefault) return read + 1;
    name += def;
    ++read;
  }
  blanks();
  if (i < line.size()) {
    w = word();
    if (!bfhIeq(w, "rem")) return read + 1;
    rem = comment(w);
  }
  if (!type.empty()) items.push_back(BfhItem{302, type});
  if (!name.empty()) items.push_back(BfhItem{307, name});
  if (!dir.empty()) items.push_back(BfhItem{304, dir});
  if (!rem.empty()) items.push_back(BfhItem{305, rem});
  return 0;
}

BfhKind bfhKind(std::string_view t) {
  if (bfhIeq(t, "dll")) return BFH_DLL;
  if (bfhIeq(t, "nusk")) return BFH_NUSK;
  if (bfhIeq(t, "nuskField")) return BFH_NUSKFIELD;
  if (bfhIeq(t, "ups")) return BFH_UPS;
  return BFH_NOKIND;
}
