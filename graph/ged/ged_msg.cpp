// gedWindow's control messages (GEDM_): the host's line and item, contents
// in and out, selection, user data and suspended painting; the right
// button; everything else to the default processing.
//
// A sender is trusted no further than a message defines: addresses may be
// null, counts negative, sizes absurd; each is refused with the message's
// refusal reply.
#include "ged_window.h"

namespace {

// The largest user-data block a host may announce (the control allocates
// it at once).
constexpr long kMaxUserData = 16L * 1024 * 1024;

PM_MR byte(long rc) { return static_cast<PM_MR>(rc & 0xFF); }

}  // namespace

PM_MR gedWindow::AuxMsgHandler(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_BUTTON2DOWN) {
    if (graph_) {
      PM_RECT r{};
      pm_queryWindowRect(window, &r);
      const long x = static_cast<int16_t>(mp1 & 0xFFFF);
      const long y = (r.yTop - r.yBottom) - static_cast<int16_t>((mp1 >> 16) & 0xFFFF);
      graph_->LeftClick(0, 0, 0, x, y);
      pm_updateWindow(window);
    }
    return oscWindow::AuxMsgHandler(window, msg, mp1, mp2);
  }
  if (msg < GEDM_SETBITMAPCONTEXT || msg > GEDM_SUSPENDPAINT || msg == 0x1003 || msg == 0x1004 || !graph_)
    return oscWindow::AuxMsgHandler(window, msg, mp1, mp2);
  gedGraph &g = *graph_;
  switch (msg) {
    case GEDM_SETBITMAPCONTEXT:
      bitmapContext_ = reinterpret_cast<void *>(mp2);
      return 1;
    case GEDM_REMOVEALL:
      g.RemoveAll();
      pm_invalidateRect(window, nullptr, 1);
      return 1;
    case GEDM_CUSTOMIZE:
      Customize(reinterpret_cast<const char *>(mp2));
      layoutGraph();
      pm_invalidateRect(window, nullptr, 1);
      return 1;
    case GEDM_QUERYCURRENTLINE: return static_cast<PM_MR>(g.UserStepIndex(BclBool(0)));
    case GEDM_SETCURRENTLINE: return byte(g.UserStepIndex(static_cast<long>(static_cast<int32_t>(mp2))));
    case GEDM_QUERYCURRENTITEMID: return g.hostItem;
    case GEDM_SETCURRENTITEMID: return byte(g.UserItemId(static_cast<uint16_t>(mp2 & 0xFFFF)));
    case GEDM_QUERYCURRENTINDEX: return static_cast<PM_MR>(g.GetCurrentIndex());
    case GEDM_QUERYCURRENTITEM: return g.GetCurrentItem();
    case GEDM_QUERYSELSCOPE: return g.selScope;
    case GEDM_SETDATAFORMAT: return byte(g.DataFormat(static_cast<int>(mp1 & 0xFF)));
    case GEDM_QUERYDATAFORMAT: return g.dataFormat;
    case GEDM_SETSELSCOPE: return byte(g.SelScope(static_cast<int>(mp1 & 0xFF)));
    case GEDM_TREELINESON:
    case GEDM_TREELINESOFF:
      g.treeLines = msg == GEDM_TREELINESON;
      g.RecalcPositions();
      pm_invalidateRect(window, nullptr, 1);
      return 1;
    case GEDM_COMPRESSMARKSON:
    case GEDM_COMPRESSMARKSOFF:
      g.compressMarks = msg == GEDM_COMPRESSMARKSON;
      g.RecalcPositions();
      pm_invalidateRect(window, nullptr, 1);
      return 1;
    case GEDM_EDITORON: AsEditorOn(); return 1;
    case GEDM_EDITOROFF: AsEditorOff(); return 1;
    case GEDM_QUERYLINECOUNT: return static_cast<PM_MR>(g.Count());
    case GEDM_QUERYSELECTCOUNT: return static_cast<PM_MR>(g.GetSelectCount());
    case GEDM_QUERYSELECTARRAY: {
      const int32_t slots = static_cast<int32_t>(mp1);
      if (!mp2 || slots <= 0) return 0;
      return static_cast<PM_MR>(g.GetSelectArray(reinterpret_cast<int32_t *>(mp2), slots));
    }
    case GEDM_QUERYALL: return mp2 ? byte(g.GetAll(reinterpret_cast<void *>(mp2))) : 0;
    case GEDM_INSERT: {
      if (!classWindow_ || !customized_ || !mp2) return 0;
      const BCLBOOL was = suspended_;
      suspended_ = 1;
      const BCLBOOL rc = g.Insert(reinterpret_cast<const void *>(mp2), static_cast<int>(static_cast<int32_t>(mp1)),
                                  BclBool(1));
      suspended_ = was;
      if (!suspended_ && (collected_ || allDue_)) SuspendPaint(0, 1);
      return byte(rc);
    }
    case GEDM_DELETE: {
      const BCLBOOL rc = static_cast<BCLBOOL>(g.Delete(static_cast<int>(mp1 & 0xFF)));
      pm_updateWindow(window);
      return byte(rc);
    }
    case GEDM_REPLACE: {
      if (!mp2) return 0;
      const BCLBOOL rc = g.Replace(reinterpret_cast<const void *>(mp2), static_cast<int>(mp1 & 0xFF));
      pm_updateWindow(window);
      return byte(rc);
    }
    case GEDM_QUERYLINESELECTED: return byte(g.IsLineSelected());
    case GEDM_QUERYLINECLASS: return static_cast<PM_MR>(g.GetLineClass());
    case GEDM_QUERYLINETYPE: return static_cast<PM_MR>(g.GetLineType() & 0xFFFF);
    case GEDM_QUERYSUBLINECOUNT: return static_cast<PM_MR>(g.GetSubLinesCount(BclBool(0)));
    case GEDM_QUERYLINEEXPANDED: {
      gedGraphStep *s = g.GetUserStep();
      return s && !s->collapsed ? 1 : 0;
    }
    case GEDM_EXPANDLINE: return byte(g.LineExpand());
    case GEDM_COLLAPSELINE: return byte(g.LineCompress());
    case GEDM_QUERYLINELEVEL: return static_cast<PM_MR>(g.GetLineLevel());
    case GEDM_QUERYITEMSELECTCOUNT: return static_cast<PM_MR>(g.GetItemSelectCount());
    case GEDM_QUERYITEMSELECTARRAY: {
      const int32_t slots = static_cast<int32_t>(mp1);
      if (!mp2 || slots <= 0) return 0;
      const long n = g.GetItemSelectArray(reinterpret_cast<int32_t *>(mp2), slots);
      return n < 0 ? 0 : static_cast<PM_MR>(n);
    }
    case GEDM_QUERYITEMSELECTED: return byte(g.IsItemSelected());
    case GEDM_SETITEMFOCUS: return byte(g.SetItemFocus());
    case GEDM_SETITEMSELECTED: return byte(g.SetItemSelected());
    case GEDM_QUERYITEMCLASS: return static_cast<PM_MR>(g.GetItemClass());
    case GEDM_QUERYITEMTEXTLENGTH: return static_cast<PM_MR>(g.GetItemTextLength());
    case GEDM_QUERYITEMTEXT: return mp2 ? byte(g.GetItemText(reinterpret_cast<char *>(mp2))) : 0;
    case GEDM_SETITEMCONTENTS: {
      // Without a record there is no line to read: the first check fails.
      if (!mp2) return 1;
      const int rc = g.SetItemText(reinterpret_cast<const tagSETITEMCONTENTS *>(mp2));
      pm_updateWindow(window);
      return static_cast<PM_MR>(rc);
    }
    case GEDM_QUERYUSERDATA: return reinterpret_cast<PM_MR>(g.GetUserData());
    case GEDM_SETUSERDATA:
      if (!mp2 && g.GetUserDataSize() > 0) return 0;
      return byte(g.SetUserData(reinterpret_cast<const void *>(mp2)));
    case GEDM_QUERYUSERDATATYPE: return static_cast<PM_MR>(g.GetUserDataType());
    case GEDM_SETUSERDATATYPE: return byte(g.SetUserDataType(static_cast<int>(static_cast<int32_t>(mp2))));
    case GEDM_QUERYUSERDATASIZE: return static_cast<PM_MR>(g.GetUserDataSize());
    case GEDM_SETUSERDATASIZE: {
      const long size = static_cast<int32_t>(mp2);
      if (size < 0 || size > kMaxUserData) return 0;
      return byte(g.SetUserDataSize(size));
    }
    case GEDM_QUERYALLSIZE: return static_cast<PM_MR>(g.GetAllSize());
    case GEDM_SUSPENDPAINT: SuspendPaint(static_cast<BCLBOOL>(mp1 & 0xFF), mp2 != 0); return 0;
    default: break;
  }
  return oscWindow::AuxMsgHandler(window, msg, mp1, mp2);
}
