// Edit clipboard operations (osd_copa...) on an entry field or a multi-line
// edit: copy, cut, paste, undo, the caret's column and the cursor's line.
#include <algorithm>
#include <cstring>
#include <string>

#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace {

bool is_mle(PM_HWND control) { return osd_ctrl_editType(control) == 1; }

PM_MR mle_or_entry(PM_HWND control, uint32_t mle_msg, uint32_t entry_msg) {
  return pm_sendMsg(control, is_mle(control) ? mle_msg : entry_msg, 0, 0);
}

// Index in the window text of the control's character offset `off`: a line
// end written as CR LF counts as one character in the control's offsets.
size_t text_index(const std::string &text, int64_t off) {
  size_t i = 0;
  for (int64_t o = 0; o < off && i < text.size(); ++o)
    i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
  return i;
}

// The result of osd_copa_GetTextLine: valid until the next call.
char g_line[255];

}  // namespace

extern "C" {

PM_MR osd_copa_CopyToClipboard(PM_HWND control) { return mle_or_entry(control, MLM_COPY, EM_COPY); }

PM_MR osd_copa_CutSelectedText(PM_HWND control) { return mle_or_entry(control, MLM_CUT, EM_CUT); }

PM_MR osd_copa_PasteFromClipboard(PM_HWND control) {
  return mle_or_entry(control, MLM_PASTE, EM_PASTE);
}

PM_MR osd_copa_UndoEditOperation(PM_HWND control) {
  return pm_sendMsg(control, MLM_UNDO, 0, 0);
}

int32_t osd_copa_GetCaretColumnPosition(PM_HWND control) {
  if (is_mle(control)) {
    int32_t first = static_cast<int32_t>(pm_sendMsg(control, MLM_QUERYSEL, MLFQS_MINSEL, 0));
    int32_t line_start = static_cast<int32_t>(
        pm_sendMsg(control, MLM_CHARFROMLINE, static_cast<PM_MP>(static_cast<intptr_t>(-1)), 0));
    return first - line_start + 1;
  }
  return static_cast<int32_t>(pm_sendMsg(control, EM_QUERYSEL, 0, 0) & 0xFFFF) + 1;
}

const char *osd_copa_GetTextLine(PM_HWND control) {
  char cls[32];
  if (pm_queryClassName(control, cls, sizeof cls) <= 0) return nullptr;
  bool mle = std::strcmp(cls, WC_MLE) == 0;
  bool entry = std::strcmp(cls, WC_ENTRYFIELD) == 0;
  if (!mle && !entry) return nullptr;
  int32_t len = pm_queryWindowTextLength(control);
  if (len < 0) return nullptr;
  std::string text(static_cast<size_t>(len) + 1, '\0');
  text.resize(static_cast<size_t>(std::max(0, pm_queryWindowText(control, text.data(), len + 1))));
  if (entry) {
    if (text.empty() || text.size() > 254) return nullptr;
    std::memcpy(g_line, text.c_str(), text.size() + 1);
    return g_line;
  }
  auto ask = [&](uint32_t msg, int64_t mp1) {
    return static_cast<int64_t>(static_cast<intptr_t>(
        pm_sendMsg(control, msg, static_cast<PM_MP>(static_cast<intptr_t>(mp1)), 0)));
  };
  int64_t cursor = ask(MLM_QUERYSEL, MLFQS_CURSORSEL);
  int64_t line = ask(MLM_LINEFROMCHAR, cursor);
  int64_t lines = ask(MLM_QUERYLINECOUNT, 0);
  size_t start = text_index(text, ask(MLM_CHARFROMLINE, line));
  size_t end = text.size();
  if (line + 1 < lines) {
    size_t next = text_index(text, ask(MLM_CHARFROMLINE, line + 1));
    if (next > start) {
      end = next - 1;  // the line end
      if (end > start && text[end - 1] == '\r') --end;
    }
  }
  if (start >= end || end - start >= sizeof g_line || text.size() < end) return nullptr;
  std::memcpy(g_line, text.data() + start, end - start);
  g_line[end - start] = '\0';
  return g_line;
}

}  // extern "C"
