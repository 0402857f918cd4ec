// Data Section Creator: the section screen editor on the edit grid.
#include <algorithm>
#include <cstring>

#include "veq/rez.h"
#include "veq/wcu.h"

namespace rez {

namespace {

using dsc::Cell;

struct Undo {
  int row = 0, state = 0, dfc = 0;
  std::vector<Cell> cells;
};
struct Put {
  int row = 0, col = 0, dfc = 0;
  bool valid = false;
  std::vector<Cell> cells;
};

Css g_css;
int g_dfc = 0;
uint32_t g_sdec = 0, g_ddec = 0;
Undo g_rds, g_2rds;
Put g_put;
bool g_showPos = false;
int g_result = 2;

State &S() { return st(); }
dsc::Ses &ses() { return S().ses; }
int rows() { return ses().rows; }
int cols() { return ses().cols; }
Cell &cell(int r, int c) { return ses().at(r, c); }
bool isField(const Cell &c) { return c.field >= 1 && c.field <= 127; }
const Cell kEmpty{};

void mark(int r, int from, int n) {
  if (r < 0 || r >= rows()) return;
  dsc::Line &l = ses().lines[size_t(r)];
  if (from < 0) from = 0;
  if (from + n > cols()) n = cols() - from;
  if (n <= 0) return;
  if (l.redrawFrom < 0) {
    l.redrawFrom = int16_t(from);
    l.redrawCount = int16_t(n);
  } else {
    const int a = std::min<int>(l.redrawFrom, from), b = std::max<int>(l.redrawFrom + l.redrawCount, from + n);
    l.redrawFrom = int16_t(a);
    l.redrawCount = int16_t(b - a);
  }
}
void showRow(int r, int from) {
  mark(r, from, cols() - from);
  dsw_09_disp_edit_struct(r, r, 1);
}
void showRowsFrom(int r) {
  for (int k = r; k < rows(); ++k) mark(k, 0, cols());
  dsw_09_disp_edit_struct(r, r, rows() - r);
}

std::vector<Cell> rowCopy(int r) {
  const auto begin = ses().cells.begin() + ptrdiff_t(r) * (cols() + 1);
  return std::vector<Cell>(begin, begin + cols() + 1);
}
void rowSet(int r, const std::vector<Cell> &cells) {
  std::copy(cells.begin(), cells.end(), ses().cells.begin() + ptrdiff_t(r) * (cols() + 1));
}

// Backs the row up before a change.
void backup(int r, bool deleteRow = false) {
  if (deleteRow) {
    g_rds = {r, 2, g_dfc, rowCopy(r)};
    return;
  }
  if (g_rds.state == 3) {
    g_2rds = {r, 4, g_dfc, rowCopy(r)};
    g_rds.state = 4;
    return;
  }
  if (g_rds.state == 1 && g_rds.row == r) return;
  g_rds = {r, 1, g_dfc, rowCopy(r)};
}

// First and last cell of the run of field f around column c in row r.
void runOf(int r, int c, int &first, int &last) {
  const int f = cell(r, c).field;
  first = last = c;
  while (first > 0 && cell(r, first - 1).field == f) --first;
  while (last + 1 < cols() && cell(r, last + 1).field == f) ++last;
}

int fieldCellsInRow(int r, int f) {
  int n = 0;
  for (int c = 0; c < cols(); ++c) n += cell(r, c).field == f;
  return n;
}

// Asks before a field disappears; 1 go on.
int confirmRemoval(int f) {
  const int kind = dsc::dsr_24_get_ref_type(S().xrf, uint32_t(f));
  return dsr_02_message(kind == 2 || kind == 3 ? "WRN04DELREF" : "WRN03DELFLD");
}

void takeCurrent() {
  Css &c = g_css;
  const Cell &cc = cell(c.row, c.col);
  if (cc.empty()) {
    c.field = 0;
    c.deco = g_sdec;
    c.ld = 0;
  } else {
    c.field = int8_t(cc.field == 0 ? 0 : cc.field);
    c.deco = cc.deco;
    c.ld = cc.ld;
  }
  c.differs = 0;
}

int switchMode();

// A new field number; -1 (after "ERR01MAXFLD" and the switch) when none is left.
int newNumber() {
  if (g_dfc > 126) {
    dsr_02_message("ERR01MAXFLD");
    switchMode();
    return -1;
  }
  return ++g_dfc;
}

}  // namespace

Css &dsm_css() { return g_css; }
int dsm_dfc() { return g_dfc; }
void dsm_set_dfc(int v) { g_dfc = v; }
int dsm_undo_state() { return g_rds.state; }
void dsw_08_handle_soft_key() {}

void dsm_reset() {
  g_css = Css{};
  g_dfc = 0;
  g_rds = Undo{};
  g_2rds = Undo{};
  g_put = Put{};
  g_showPos = false;
  g_result = 2;
}

void dsm_s3_set_interrelation_status(bool take) {
  Css &c = g_css;
  if (take) {
    takeCurrent();
    if (cell(c.row, c.col).empty()) c.differs = 1;
    return;
  }
  const Cell &cc = cell(c.row, c.col);
  c.differs = (cc.field == uint8_t(c.field) && cc.deco == c.deco) ? 0 : 1;
}

// Picture check of the field at (r, c); 0 acceptable.
int dsm_s1_check_picture(int r, int c) {
  if (r < 0 || r >= rows() || c < 0 || c >= cols() || !isField(cell(r, c))) return 0;
  int first, last;
  runOf(r, c, first, last);
  bool changed = false;
  for (int k = first; k <= last; ++k) {
    Cell &x = cell(r, k);
    if (x.ch == 'x' || x.ch == 'z') {
      x.ch = uint8_t(x.ch - 32);
      changed = true;
    }
  }
  const uint8_t f = cell(r, first).field;
  while (first <= last && cell(r, first).ch == ' ') {
    if (first == last) break;
    cell(r, first) = Cell{' ', 0, g_sdec, 0};
    ++first;
    changed = true;
  }
  while (last > first && cell(r, last).ch == ' ') {
    cell(r, last) = Cell{' ', 0, g_sdec, 0};
    --last;
    changed = true;
  }
  if (changed) showRow(r, 0);
  if (first == last && cell(r, first).ch == ' ') {
    dsr_02_message("ERR02BLANK");
    g_css.row = int16_t(r);
    g_css.col = int16_t(first);
    return 1;
  }
  // Blanks inside split the field.
  for (int k = first; k <= last; ++k) {
    if (cell(r, k).ch != ' ' || cell(r, k).field != f) continue;
    if (!dsr_02_message("WRN02DIVFLD")) {
      g_css.row = int16_t(r);
      g_css.col = int16_t(c);
      return 1;
    }
    int end = k;
    while (end <= last && cell(r, end).ch == ' ') cell(r, end++) = Cell{' ', 0, g_sdec, 0};
    if (g_dfc > 126) {
      dsr_02_message("ERR01MAXFLD");
      switchMode();
      return 1;
    }
    const uint8_t nf = uint8_t(++g_dfc);
    for (int m = end; m <= last; ++m) cell(r, m).field = nf;
    showRow(r, 0);
    k = end - 1;
    last = end - 1;  // the rest is checked as its own field below
    break;
  }
  // Decimal separators per field of the span.
  const uint8_t sep = (S().sattr.dp || (S().sss.size() > dsc::H_FLAGS && (S().sss[dsc::H_FLAGS] & 2))) ? '.' : ',';
  for (int k = first; k < cols();) {
    if (!isField(cell(r, k))) {
      ++k;
      continue;
    }
    int a, b;
    runOf(r, k, a, b);
    if (a > last + 1 && cell(r, a).field != f) break;
    int seps = 0, lastSep = -1, digits = 0;
    for (int m = a + 1; m <= b; ++m) {
      if (cell(r, m).ch == sep) {
        ++seps;
        lastSep = m;
        if (seps >= 2) {
          dsr_02_message("ERR04MULTDEC");
          g_css.row = int16_t(r);
          g_css.col = int16_t(m);
          return 1;
        }
      }
    }
    if (seps == 1) {
      for (int m = lastSep + 1; m <= b; ++m) digits += std::strchr("Z90$#*", cell(r, m).ch) != nullptr && cell(r, m).ch;
      if (digits >= 16) {
        dsr_02_message("ERR03MAXDEC");
        g_css.row = int16_t(r);
        g_css.col = int16_t(a);
        return 1;
      }
    }
    k = b + 1;
    if (a > last) break;
  }
  return 0;
}

namespace {

int firstCellOfCurrent(int r) {
  for (int c = 0; c < cols(); ++c) {
    if (cell(r, c).field == uint8_t(g_css.field)) return c;
  }
  return -1;
}

int switchMode() {
  Css &c = g_css;
  if (c.field == 0) {
    backup(c.row);
    const Cell &cc = cell(c.row, c.col);
    if (isField(cc)) {
      c.field = int8_t(cc.field);
      c.deco = cc.deco;
      c.differs = 0;
    } else {
      c.field = int8_t(std::min(g_dfc + 1, 127));
      c.deco = g_ddec;
      c.differs = 1;
    }
    return 0;
  }
  const int first = firstCellOfCurrent(c.row);
  if (first >= 0 && dsm_s1_check_picture(c.row, first)) return 1;
  backup(c.row);
  c.field = 0;
  const Cell &cc = cell(c.row, c.col);
  if (cc.field == 0) {
    c.deco = cc.deco;
    c.ld = cc.ld;
    c.differs = 0;
  } else {
    c.deco = g_sdec;
    c.ld = 0;
    c.differs = 1;
  }
  return 0;
}

int dsm_07_move(int cmd, int tab) {
  Css &c = g_css;
  const bool all = S().wh.allKey;
  const int oldRow = c.row;
  int r = c.row, k = c.col;
  switch (cmd) {
    case 14:
      k = 0;
      if (r < rows() - 1) ++r;
      break;
    case 1: r = all ? 0 : std::max(0, r - 1); break;
    case 2: r = all ? rows() - 1 : std::min(rows() - 1, r + 1); break;
    case 3: k = all ? 0 : std::max(0, k - 1); break;
    case 4: k = all ? cols() - 1 : std::min(cols() - 1, k + 1); break;
    case 5: k = all ? cols() - 1 : std::min(cols() - 1, (k / tab + 1) * tab); break;
    case 6: k = all ? 0 : std::max(0, k % tab ? k - k % tab : k - tab); break;
    case 42:
      r = std::clamp(S().wh.row, 0, rows() - 1);
      k = std::clamp(S().wh.col, 0, cols() - 1);
      break;
    default: break;
  }
  if (c.field != 0 && cell(r, k).field != uint8_t(c.field)) {
    const int first = firstCellOfCurrent(oldRow);
    if (first >= 0 && dsm_s1_check_picture(oldRow, first)) return 1;
  }
  c.row = int16_t(r);
  c.col = int16_t(k);
  dsm_s3_set_interrelation_status(true);
  return 0;
}

int search(bool forward) {
  Css &c = g_css;
  const int total = rows() * cols(), at = c.row * cols() + c.col;
  for (int step = 1; step <= total; ++step) {
    const int i = forward ? (at + step) % total : ((at - step) % total + total) % total;
    const Cell &x = cell(i / cols(), i % cols());
    if (isField(x) && x.field != uint8_t(c.field)) {
      int r = i / cols(), k = i % cols();
      if (!forward) {
        int a, b;
        runOf(r, k, a, b);
        k = a;
      }
      if (c.field != 0) {
        const int first = firstCellOfCurrent(c.row);
        if (first >= 0 && dsm_s1_check_picture(c.row, first)) return 1;
      }
      c.row = int16_t(r);
      c.col = int16_t(k);
      dsm_s3_set_interrelation_status(true);
      return 0;
    }
  }
  return 0;
}

void undo() {
  Css &c = g_css;
  char flag[16] = {};
  KOZ_PB *pb = awi_pb();
  if (pb != nullptr && wcu_g_nb("veqcomm", "exit_cancelled", flag, sizeof flag, &pb) == 0 && flag[0] != '\0' &&
      std::strcmp(flag, "0") != 0) {
    if (int rc = wcu_p_nb("veqcomm", "exit_cancelled", "0", 2, &pb)) dsr_01_close_down(rc);
    return;
  }
  if (g_rds.state == 0 || g_rds.state == 3) {
    wha_bekb();
    return;
  }
  auto firstDiff = [](const std::vector<Cell> &a, const std::vector<Cell> &b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (!(a[i] == b[i])) return int(i);
    }
    return 0;
  };
  int col = 0;
  if (g_rds.state == 2) {
    const int r = g_rds.row;
    for (int k = rows(); k > r; --k) rowSet(k, rowCopy(k - 1));
    rowSet(r, g_rds.cells);
    showRowsFrom(r);
  } else {
    if (g_rds.state == 4) {
      const std::vector<Cell> now = rowCopy(g_2rds.row);
      rowSet(g_2rds.row, g_2rds.cells);
      showRow(g_2rds.row, 0);
      (void)now;
    }
    const std::vector<Cell> now = rowCopy(g_rds.row);
    col = std::min(firstDiff(now, g_rds.cells), cols() - 1);
    rowSet(g_rds.row, g_rds.cells);
    showRow(g_rds.row, 0);
  }
  c.row = int16_t(g_rds.row);
  c.col = int16_t(col);
  g_dfc = g_rds.dfc;
  g_rds.state = 0;
  dsm_s3_set_interrelation_status(true);
}

void insertCell() {
  Css &c = g_css;
  const int r = c.row;
  if (S().wh.allKey) {
    if (c.field != 0) {
      const int first = firstCellOfCurrent(r);
      if (first >= 0 && dsm_s1_check_picture(r, first)) return;
    }
    for (int k = 0; k < cols(); ++k) {
      if (isField(cell(rows() - 1, k)) && !confirmRemoval(cell(rows() - 1, k).field)) return;
    }
    for (int k = rows(); k > r; --k) rowSet(k, rowCopy(k - 1));
    rowSet(r, std::vector<Cell>(size_t(cols() + 1), kEmpty));
    if (g_rds.state != 0 && g_rds.row >= r) {
      ++g_rds.row;
      if (g_rds.row > 199 || g_rds.row >= rows()) g_rds.state = 0;
    }
    showRowsFrom(r);
    c.col = 0;
    dsm_s3_set_interrelation_status(true);
    return;
  }
  const Cell &lastCell = cell(r, cols() - 1);
  if (isField(lastCell) && cell(r, cols() - 2 >= 0 ? cols() - 2 : 0).field != lastCell.field) {
    if (!confirmRemoval(lastCell.field)) return;
    backup(r);
    cell(r, cols() - 1) = kEmpty;
  }
  if (c.field == 0 && isField(cell(r, c.col)) && c.col > 0 && cell(r, c.col - 1).field == cell(r, c.col).field) {
    if (!dsr_02_message("WRN02DIVFLD")) return;
    backup(r);
    const uint8_t old = cell(r, c.col).field;
    const int nf = newNumber();
    if (nf < 0) return;
    for (int k = c.col; k < cols() && cell(r, k).field == old; ++k) cell(r, k).field = uint8_t(nf);
  }
  backup(r);
  for (int k = cols() - 1; k > c.col; --k) cell(r, k) = cell(r, k - 1);
  cell(r, c.col) = Cell{' ', uint8_t(c.field), c.deco, 0};
  showRow(r, c.col);
}

void deleteCell() {
  Css &c = g_css;
  const int r = c.row;
  if (S().wh.allKey) {
    for (int k = 0; k < cols(); ++k) {
      if (isField(cell(r, k))) {
        int a, b;
        runOf(r, k, a, b);
        if (!confirmRemoval(cell(r, k).field)) return;
        k = b;
      }
    }
    backup(r, true);
    for (int k = r; k < rows() - 1; ++k) rowSet(k, rowCopy(k + 1));
    rowSet(rows() - 1, std::vector<Cell>(size_t(cols() + 1), kEmpty));
    showRowsFrom(r);
    c.col = 0;
    dsm_s3_set_interrelation_status(true);
    return;
  }
  const Cell cur = cell(r, c.col);
  if (isField(cur) && fieldCellsInRow(r, cur.field) == 1 && !confirmRemoval(cur.field)) return;
  backup(r);
  for (int k = c.col; k < cols(); ++k) cell(r, k) = cell(r, k + 1);
  cell(r, cols()) = kEmpty;
  if (c.col > 0 && isField(cell(r, c.col - 1)) && cell(r, c.col).field != cell(r, c.col - 1).field) {
    if (dsm_s1_check_picture(r, c.col - 1)) return;
  }
  showRow(r, c.col);
}

int erase() {
  Css &c = g_css;
  const int r = c.row;
  for (int k = c.col; k < cols(); ++k) {
    if (!isField(cell(r, k))) continue;
    int a, b;
    runOf(r, k, a, b);
    if (a >= c.col && !confirmRemoval(cell(r, k).field)) return 1;
    k = b;
  }
  backup(r);
  for (int k = c.col; k <= cols(); ++k) cell(r, k) = kEmpty;
  if (c.col > 0 && isField(cell(r, c.col - 1)) && cell(r, c.col - 1).ch == ' ') --c.col;
  showRow(r, c.col);
  return 0;
}

void putLine() {
  Css &c = g_css;
  if (c.field != 0) {
    const int first = firstCellOfCurrent(c.row);
    if (first >= 0 && dsm_s1_check_picture(c.row, first)) return;
  }
  g_put = {c.row, c.col, g_dfc, true, rowCopy(c.row)};
}

void getLine() {
  Css &c = g_css;
  if (!g_put.valid) {
    wha_bekb();
    return;
  }
  c.col = 0;
  if (erase() != 0) return;
  std::vector<Cell> cells = g_put.cells;
  uint8_t prev = 0;
  int nf = 0;
  for (Cell &x : cells) {
    if (isField(x)) {
      if (x.field != prev) {
        prev = x.field;
        if (g_dfc + 1 >= 128) {
          dsr_02_message("ERR01MAXFLD");
          rowSet(c.row, g_put.cells);
          undo();
          return;
        }
        nf = ++g_dfc;
      }
      x.field = uint8_t(nf);
    } else {
      prev = 0;
    }
  }
  rowSet(c.row, cells);
  showRow(c.row, 0);
  c.col = int16_t(std::min(g_put.col, cols() - 1));
  dsm_s3_set_interrelation_status(true);
}

void deleteField() {
  Css &c = g_css;
  const int r = c.row;
  backup(r);
  const uint8_t f = cell(r, c.col).field;
  int a, b;
  runOf(r, c.col, a, b);
  for (int k = a; k <= b; ++k) cell(r, k) = kEmpty;
  showRow(r, a);
  c.field = 0;
  c.deco = g_sdec;
  c.ld = 0;
  (void)f;
  State &s = S();
  dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto);
  s.curField = cell(c.row, c.col).field;
  s.curFieldName.clear();
}

}  // namespace

void dsm_i0_init() {
  State &s = S();
  const uint32_t disp = s.sss.size() >= dsc::kHeadLen ? dsc::rd32(s.sss.data(), dsc::H_DISPLAY) : 0;
  auto word = [](uint32_t nib) {
    return (nib & 8 ? 0x2000000u : 0) | (nib & 4 ? 0x10000000u : 0) | (nib & 2 ? 0x20000000u : 0) |
           (nib & 1 ? 0x4000000u : 0);
  };
  g_sdec = word(disp >> 12 & 0xF);
  g_ddec = word(disp >> 28 & 0xF);
  const int usedRows = s.sss.size() > dsc::H_USEDROWS ? std::min<int>(s.sss[dsc::H_USEDROWS], rows()) : rows();
  for (int r = 0; r < std::max(usedRows, rows()); ++r) mark(r, 0, cols());
  dsw_09_disp_edit_struct(0, 0, rows());
  g_rds = Undo{};
  g_2rds = Undo{};
  g_put = Put{};
  g_css = Css{};
  takeCurrent();
  if (cell(0, 0).empty()) g_css.differs = 1;
}

void dsm_10_echo() {
  Css &c = g_css;
  const int ch = c.command;
  if (!((ch >= 32 && ch <= 127) || ch >= 160)) return;
  const int r = c.row;
  Cell &cc = cell(r, c.col);
  if (c.field != 0) {
    if (isField(cc) && c.differs && cc.field != uint8_t(c.field)) {
      if (fieldCellsInRow(r, cc.field) == 1 && !confirmRemoval(cc.field)) return;
    }
    if (!isField(cc) || cc.field != uint8_t(c.field)) {
      const bool left = c.col > 0 && cell(r, c.col - 1).field == uint8_t(c.field);
      const bool right = c.col + 1 < cols() && cell(r, c.col + 1).field == uint8_t(c.field);
      if (!left && !right && !(isField(cc) && c.differs)) {
        if (g_dfc > 126) {
          dsr_02_message("ERR01MAXFLD");
          switchMode();
          return;
        }
        c.field = int8_t(++g_dfc);
      } else if (!left && !right && isField(cc)) {
        if (g_dfc > 126) {
          dsr_02_message("ERR01MAXFLD");
          switchMode();
          return;
        }
        c.field = int8_t(++g_dfc);
      }
    }
  } else if (isField(cc)) {
    if (fieldCellsInRow(r, cc.field) == 1) {
      if (!confirmRemoval(cc.field)) return;
    } else if (c.col > 0 && c.col + 1 < cols() && cell(r, c.col - 1).field == cc.field &&
               cell(r, c.col + 1).field == cc.field) {
      if (!dsr_02_message("WRN02DIVFLD")) return;
      backup(r);
      const uint8_t old = cc.field;
      if (g_dfc > 126) {
        dsr_02_message("ERR01MAXFLD");
        switchMode();
        return;
      }
      const uint8_t nf = uint8_t(++g_dfc);
      for (int k = c.col; k < cols() && cell(r, k).field == old; ++k) cell(r, k).field = nf;
    }
  }
  backup(r);
  Cell &target = cell(r, c.col);
  target = Cell{uint8_t(ch), uint8_t(c.field), c.deco, c.ld};
  S().wh.row = c.row;
  S().wh.col = c.col;
  S().wh.deco = c.deco;
  S().wh.field = c.field;
  dsw_11_current();
  dsw_03_echo(S().winId, ch);
  if (c.col < cols() - 1 && c.ld == 0) ++c.col;
  dsm_s3_set_interrelation_status(false);
}

int dsm_01_key(int command, int tab) {
  Css &c = g_css;
  State &s = S();
  c.command = uint8_t(command);
  if (tab < 1) tab = 8;
  if (s.wh.keyType == 0) {
    dsm_10_echo();
  } else {
    switch (command) {
      case 1: case 2: case 3: case 4: case 5: case 6: case 14: case 42: dsm_07_move(command, tab); break;
      case 7: break;
      case 8: undo(); break;
      case 9: {
        int r = 0;
        awi(&r, 20, "HLPMOD");
        break;
      }
      case 10: insertCell(); break;
      case 11: deleteCell(); break;
      case 12: erase(); break;
      case 13: dsr_01_close_down(0);
      case 15: switchMode(); break;
      case 16: case 44: break;
      case 20: {
        // Rename the field under the cursor: names are kept in the object.
        if (dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto)) break;
        const dsc::Cell &here = cell(g_css.row, g_css.col);
        if (!isField(here)) break;
        s.curField = here.field;
        s.curFieldName = size_t(here.field) <= s.xrf.entries.size() ? s.xrf.at(uint32_t(here.field)).name : "";
        dsn_d2_modify_name();
        break;
      }
      case 19:
        g_showPos = !g_showPos;
        dsw_05_show_position(g_showPos ? 1 : 0);
        break;
      case 30: putLine(); break;
      case 31: getLine(); break;
      case 32: search(true); break;
      case 33: search(false); break;
      case 40:
        // A field from the data dictionary, then its name as the dialogue
        // gives it.
        if (dsm_d0_dd() == 0 && !rez_db_text("newfid").empty()) dsn_d2_modify_name();
        break;
      case 41: deleteField(); break;
      case 25: case 26: case 27: case 28: case 29: case 43: {
        // A field operation: the creator's dialogue "FLDOP" gets the field
        // names and the cursor field (with its attributes and code) in the
        // named buffer of its name, under the dialogues' menus.
        rez_file_menu(false);
        dsn_d1_send_fids("FLDOP");
        dsa_d1_cut_fattr("FLDOP", command);
        KOZ_PB *pb = awi_pb();
        wcu_dmod("FLDOP", s.creFile.c_str(), &pb);
        rez_file_menu(true);
        break;
      }
      case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '<': case 'Z':
      case 'p': case 'q': case 'r': case 's': case 't': case 'u': case 'v': case 'w':
        dsm_03_decorations();
        break;
      case 'Q': case 'R': case 'S': case 'T': case 'U': case 'V': case 'W': case 'X':
        dsm_13_write_linedrawing(command, tab);
        break;
      default: wha_bekb(); break;
    }
  }
  if (command == 7 && s.wh.keyType != 0) {
    if (c.field != 0) {
      const int first = firstCellOfCurrent(c.row);
      if (first >= 0 && dsm_s1_check_picture(c.row, first)) {
        g_result = 2;
        return 1;
      }
    }
    for (int r = 0; r <= rows(); ++r) {
      cell(r, cols()) = kEmpty;
      if (r == rows()) {
        for (int k = 0; k <= cols(); ++k) cell(r, k) = kEmpty;
      }
    }
  }
  return 0;
}

// Decorations and line drawing need the default words.
uint32_t dsm_sdec_def() { return g_sdec; }
uint32_t dsm_ddec_def() { return g_ddec; }
void dsm_backup_row(int r) { backup(r); }
void dsm_show_row(int r, int from) { showRow(r, from); }
void dsm_move(int cmd) {
  const bool all = S().wh.allKey;
  S().wh.allKey = false;
  dsm_07_move(cmd, 8);
  S().wh.allKey = all;
}

int dsm_00_main() {
  State &s = S();
  g_result = 2;
  s.proc.filing = 2;
  char tabText[16] = {};
  AWI_ITEM items[] = {{"MODTAB", 1, tabText, sizeof tabText}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  awi(&r, 8, items);
  int tab = std::atoi(tabText);
  if (tab < 1) tab = 8;
  rez_file_menu(true);
  for (const char *sk : {"DSCGSK.24", "DSCGSK.18", "DSCSK.29"}) awi(&r, 13, sk);
  if (s.section.firstTime) {
    dsm_i0_init();
    s.section.firstTime = false;
  }
  if (s.section.refresh) {
    for (int k = 0; k < rows(); ++k) mark(k, 0, cols());
    dsw_09_disp_edit_struct(0, 0, rows());
    s.section.refresh = false;
  }
  g_dfc = s.sss.size() >= dsc::kHeadLen ? int(dsc::rd16(s.sss.data(), dsc::H_FIELDS)) : 0;
  // Field numbers of the grid may be above the object's count while editing.
  for (const Cell &x : ses().cells) {
    if (isField(x) && x.field > g_dfc) g_dfc = x.field;
  }
  s.wh.keyType = s.wh.keyVal = 0;
  {
    KOZ_PB *blk = nullptr;
    if (koz_sr(1, 0, &blk, 512) == 0 && blk != nullptr) {
      koz_func(0x1805, 0x2000000, &blk);
      koz_sr(2, 0, &blk);
    }
  }
  dsw_04_status_line(1);
  rez_status_reset();
  int last = 0;
  for (;;) {
    Css &c = g_css;
    s.wh.row = c.row;
    s.wh.col = c.col;
    s.wh.field = c.field;
    c.deco &= ~0x1Fu;
    s.wh.deco = c.deco;
    c.ld = 0;
    dsw_11_current();
    if (g_showPos) dsw_05_show_position(1);
    if (int rc = dsw_01_get_keyboard(s.winId)) dsr_01_close_down(rc);
    const int cmd = dsw_02_set_key();
    if (cmd != 0) last = dsm_01_key(cmd, tab);
    if (s.wh.keyType == 8 && s.wh.keyVal == 5 && last == 0) break;
    if (s.wh.keyType == 8 && s.wh.keyVal == 15) break;
  }
  if (s.wh.keyVal == 5) {
    g_result = s.proc.filing;
    dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto);
    const Cell &cc = cell(g_css.row, g_css.col);
    s.curField = isField(cc) ? cc.field : 0;
    s.curFieldName = s.curField > 0 && size_t(s.curField) <= s.xrf.entries.size() ? s.xrf.at(uint32_t(s.curField)).name : "";
  }
  dsw_04_status_line(1);
  {
    KOZ_PB *blk = nullptr;
    if (koz_sr(1, 0, &blk, 512) == 0 && blk != nullptr) {
      koz_func(0x1805, 0x1000000, &blk);
      koz_sr(2, 0, &blk);
    }
  }
  for (const char *sk : {"DSCGSK.24", "DSCGSK.18", "DSCSK.29"}) awi(&r, 14, sk);
  // Leaving without the end key: 8/15 quits the creator.
  if (s.wh.keyType == 8 && s.wh.keyVal == 15) return 1;
  return g_result;
}

}  // namespace rez

// ---- Fields from the data dictionary ---------------------------------------------

namespace rez {

namespace {

struct Code2 {
  const char *name;
  int value;
};
const Code2 kPromptCodes[] = {{"af", 1}, {"un", 2}, {"", 0}};

bool freeCell(const Cell &x) { return x.empty() || (x.field == 0 && x.ch == ' '); }

// A flag of the dialogue buffer (non-zero: set).
bool selected(const char *name) { return std::atoi(rez_db_text(name).c_str()) != 0; }

// An item of the named buffer buf (empty when missing).
std::string named(const std::string &buf, const char *name, size_t room = 256) {
  std::vector<char> text(room, '\0');
  KOZ_PB *pb = awi_pb();
  if (pb == nullptr || wcu_g_nb(buf.c_str(), name, text.data(), int(room), &pb) != 0) return {};
  return std::string(text.data(), strnlen(text.data(), room));
}

}  // namespace

int dsm_f3_check_and_count(const std::string &text) {
  for (unsigned char c : text) {
    if (c < 32 || (c >= 128 && c <= 159)) {
      dsr_02_message("Invalid character in picture code");
      return -1;
    }
  }
  return int(text.size());
}

int dsm_f1_make_room(int n) {
  Css &c = g_css;
  const int r = c.row, c0 = c.col;
  if (c0 + n > cols()) {
    dsr_02_message("No room for the field at this location");
    return -1;
  }
  if (isField(cell(r, c0))) {
    dsr_02_message("Can not add field on top of field");
    return -1;
  }
  int b = -1;
  for (int k = c0; k <= c0 + n && k < cols(); ++k) {
    if (!freeCell(cell(r, k))) {
      b = k;
      break;
    }
  }
  if (b < 0) return n + 1;
  int e = b;
  for (int k = cols() - 1; k >= b; --k) {
    if (!freeCell(cell(r, k))) {
      e = k;
      break;
    }
  }
  const int shift = n - (b - c0);
  const int spare = (cols() - 1 - e) - shift;
  if (spare < 0) {
    dsr_02_message("Not enough room for this field, make room and try again");
    return -1;
  }
  const int d = shift + (spare > 0 ? 1 : 0);
  for (int k = e; k >= b; --k) cell(r, k + d) = cell(r, k);
  for (int k = b; k < b + d; ++k) cell(r, k) = kEmpty;
  return d + e + 1;
}

int dsm_f2_add_field(const std::string &text, uint32_t deco, bool isFieldText) {
  Css &c = g_css;
  int number = 0;
  if (isFieldText) {
    if (g_dfc > 126) {
      dsr_02_message("ERR01MAXFLD");
      return -1;
    }
    number = ++g_dfc;
  }
  for (size_t i = 0; i < text.size() && c.col + int(i) < cols(); ++i) {
    cell(c.row, c.col + int(i)) = Cell{uint8_t(text[i]), uint8_t(number), deco, 0};
  }
  if (isFieldText && dsm_s1_check_picture(c.row, c.col) != 0) return -1;
  return 1;
}

void dsm_d7_bas_add(const std::string &buf, int which) {
  for (int kind : {1, 2}) {
    if ((which & kind) == 0) continue;
    const char *item = kind == 1 ? "bas_fld_pre" : "bas_fld_post";
    std::vector<char> text(57000, '\0');
    KOZ_PB *pb = awi_pb();
    const int rc = pb != nullptr ? wcu_g_nb(buf.c_str(), item, text.data(), int(text.size()), &pb) : 51;
    std::string code;
    if (rc != 0) {
      dsr_02_message(rez_format("Internal Error while reading VEQ variable \"%s\": %d", {std::string(item), long(rc)}).c_str());
    } else {
      code.assign(text.data(), strnlen(text.data(), text.size()));
    }
    if (!code.empty()) dsb_d4_basic(code, kind, S().curField);
  }
}

int dsm_d0_dd() {
  State &s = S();
  Css &c = g_css;
  bool rebuilt = false;
  g_rds.state = 0;
  backup(c.row);
  const int savedRow = c.row, savedCol = c.col;
  auto abort = [&](const char *message) {
    if (message != nullptr) dsr_02_message(message);
    undo();
    c.row = int16_t(savedRow);
    c.col = int16_t(savedCol);
    takeCurrent();
    return -1;
  };
  const std::string buf = rez_db_text("ddbuf");
  if (buf.empty()) {
    dsr_02_message("no buffer name given in ddbuf");
    return -1;
  }
  if (isField(cell(c.row, c.col)) && dsr_02_message("WRN13PASTFI") == 0) return 0;
  int layout = 0;
  std::string prompt, picture;
  if (selected("selprompt")) {
    const std::string item = named(buf, "prompt");
    const size_t comma = item.find(',');
    const std::string code = item.substr(0, comma);
    layout = 1;  // a code of neither kind takes the "af" layout
    for (const Code2 *p = kPromptCodes; p->name[0] != '\0'; ++p) {
      if (code == p->name) layout = p->value;
    }
    prompt = comma != std::string::npos ? item.substr(comma + 1) : std::string();
    if (dsm_f3_check_and_count(prompt) < 0) return abort(nullptr);
  }
  if (selected("selpic")) {
    picture = named(buf, "picture");
    if (dsm_f3_check_and_count(picture) < 0) return abort(nullptr);
  }
  const int pl = int(prompt.size()), pc = int(picture.size());
  int counted = 0;
  if (pl > 0 && layout == 2) {
    if (c.row >= rows() - 2) return abort("no room for the field at this location");
    if ((counted = dsm_f1_make_room(pl)) < 0) return abort(nullptr);
    if (pc > 0) {
      g_rds.state = 3;
      backup(c.row + 1);
      const int was = c.row;
      c.row = int16_t(c.row + 1);
      const int got = dsm_f1_make_room(pc);
      c.row = int16_t(was);
      if (got < 0) return abort(nullptr);
    }
  } else if (pl > 0) {
    if ((counted = dsm_f1_make_room(pl + pc + (pc > 0 ? 1 : 0))) < 0) return abort(nullptr);
  } else if (pc > 0) {
    if ((counted = dsm_f1_make_room(pc)) < 0) return abort(nullptr);
  }
  if (pl > 0) {
    const uint32_t deco = selected("selprodec") ? dsm_d2_dec(named(buf, "pro_deco")) : dsm_sdec_def();
    if (dsm_f2_add_field(prompt, deco, false) < 0) return abort(nullptr);
  }
  if (pc > 0) {
    if (pl > 0 && layout == 2) {
      c.row = int16_t(c.row + 1);
    } else if (pl > 0) {
      c.col = int16_t(c.col + pl);
      cell(c.row, c.col) = kEmpty;
      c.col = int16_t(c.col + 1);
    }
    const uint32_t deco = selected("selpicdec") ? dsm_d2_dec(named(buf, "pic_deco")) : dsm_ddec_def();
    if (dsm_f2_add_field(picture, deco, true) < 0) return abort(nullptr);
  }
  if (pl > 0 && layout == 2) {
    showRow(savedRow, 0);
    showRow(savedRow + 1, 0);
  } else {
    mark(savedRow, savedCol, std::max(counted, pl + pc + 1));
    dsw_09_disp_edit_struct(savedRow, savedRow, 1);
  }
  takeCurrent();
  if (isField(cell(c.row, c.col))) {
    if (selected("selname")) {
      if (dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto)) return abort(nullptr);
      rebuilt = true;
      s.curField = cell(c.row, c.col).field;
      s.curFieldName = rez_db_text("fieldname");
      if (dsn_n3_validate_id(s.curField) != 0) return abort(nullptr);
      dsn_03_make_obj();
    }
    if (selected("selattr")) {
      if (!rebuilt) {
        if (dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto)) return abort(nullptr);
        rebuilt = true;
        s.curField = cell(c.row, c.col).field;
      }
      if (dsa_d3_fattr(buf.c_str()) != 0) return abort(nullptr);
    }
    const int which = (selected("selprebasic") ? 1 : 0) | (selected("selpostbasic") ? 2 : 0);
    if (which != 0) {
      if (!rebuilt) {
        if (dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto)) return abort(nullptr);
        rebuilt = true;
        s.curField = cell(c.row, c.col).field;
      }
      dsm_d7_bas_add(buf, which);
    }
  }
  if (selected("selopts")) {
    if (!rebuilt) {
      if (dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto)) return abort(nullptr);
      rebuilt = true;
      s.curField = isField(cell(c.row, c.col)) ? cell(c.row, c.col).field : 0;
    }
    if (dsa_d6_opts(buf.c_str()) != 0) return abort(nullptr);
  }
  if (rebuilt) {
    if (s.section.firstTime) {
      dsm_i0_init();
      s.section.firstTime = false;
    }
    g_dfc = int(dsc::rd16(s.sss.data(), dsc::H_FIELDS));
    s.wh.keyType = s.wh.keyVal = 0;
  }
  return 0;
}

}  // namespace rez

namespace rez {

Picture dsm_f4_get_picture() {
  State &s = S();
  Picture p;
  const Css &c = g_css;
  p.curRow = c.row + 1;
  p.curCol = c.col + 1;
  if (dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto)) return p;
  const Cell &here = cell(c.row, c.col);
  if (here.empty()) {
    p.type = "empty";
    return p;
  }
  if (!isField(here)) {
    p.type = "static";
    p.deco = here.deco;
    return p;
  }
  // The field's first cell: the first of its run in the first row it has.
  int row = c.row, col = c.col;
  for (int r = 0; r < rows(); ++r) {
    bool found = false;
    for (int k = 0; k < cols() && !found; ++k) {
      if (cell(r, k).field == here.field) {
        row = r;
        col = k;
        found = true;
      }
    }
    if (found) break;
  }
  for (int k = col; k < cols() && cell(row, k).field == here.field; ++k) p.picture += char(cell(row, k).ch);
  p.field = here.field;
  p.row = row + 1;
  p.col = col + 1;
  p.deco = cell(row, col).deco;
  const uint32_t flags = dsc::rd32(s.sss.data(), dsc::kHeadLen + dsc::kEntryLen * (here.field - 1u) + dsc::F_FLAGS);
  p.type = (flags & 3) == 0 ? "numeric" : "alphanum";
  p.name = size_t(here.field) <= s.xrf.entries.size() ? s.xrf.at(here.field).name : "";
  return p;
}

}  // namespace rez
