// The indexed-tab control's objects: one CKTbiAdm per control window, one
// CKTbiGroup per row of tabs, one CKTbiFlap per tab. Coordinates are the
// window manager's: x to the right, y upwards from the bottom edge.
#pragma once

#include <cstdint>
#include <string>

#include "tbi_list.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"
#include "veq/tbi.h"

class CKTbiAdm;
class CKTbiGroup;

// Measures of a label in one font.
struct TbiTextMetrics {
  int32_t mnemonicX = 0, mnemonicWidth = 0, textWidth = 0;
};

class CKTbiFlap {
 public:
  CKTbiFlap(CKTbiAdm *adm, CKTbiGroup *group, uint16_t id, const char *label, void *user);
  // Takes the disabled marker and the mnemonic marker off and measures the
  // display text in both fonts. Labels are kept whole, whatever their length.
  void SetLable(const char *label);

  uint16_t id;
  CKTbiAdm *adm;
  CKTbiGroup *group;
  std::string text;   // as shown
  std::string label;  // as given, without the disabled marker
  char mnemonic = 0;
  size_t mnemonicAt = std::string::npos;  // index of the mnemonic in text
  TbiTextMetrics bold, normal;
  int32_t lastFont = 0;  // the font of the last paint (2), 0 after an active paint
  bool disabled = true;
  void *user = nullptr;
  int32_t extra = 0;  // the extra pel of this tab's width
};

class CKTbiGroup {
 public:
  CKTbiGroup(CKTbiAdm *adm, uint16_t id) : id(id), adm(adm) {}
  ~CKTbiGroup();
  CKTbiGroup(const CKTbiGroup &) = delete;
  CKTbiGroup &operator=(const CKTbiGroup &) = delete;
  // Adds the tab by its id (placeholders for the missing lower ids, an
  // existing tab of the id replaced in its place); an enabled tab becomes
  // the group's active flap.
  void AddFlap(CKTbiFlap *flap);
  CKTbiFlap *Flap(uint16_t flapId) const;
  CKTbiFlap *FlapAt(int32_t index) const;
  CKTbiFlap *ActiveFlap() const { return Flap(activeFlapId); }
  int32_t Count() const { return flaps.GetCount(); }
  // Destroys the tab of that id: true when there was one. A deleted active
  // tab gives way to the next enabled tab, else to the previous one.
  bool DeleteFlap(uint16_t flapId);

  uint16_t id;
  int32_t tabWidth = 0;
  int32_t tabHeight = 20;
  uint16_t nextFlapId = 0;
  uint16_t activeFlapId = 0xFFFF;
  CKPtrList flaps;  // of CKTbiFlap, ordered by id
  CKTbiAdm *adm;
  int32_t extraSum = 0;
};

class CKTbiAdm : public CSelfList {
 public:
  explicit CKTbiAdm(PM_HWND window);
  ~CKTbiAdm() override;
  // The instance of the window (made when there is none); none without
  // memory.
  static CKTbiAdm *TbiNewAdm(PM_HWND window);
  static CKTbiAdm *Of(PM_HWND window);

  // ---- tabs
  void AddFlap(uint16_t groupId, uint16_t flapId, const char *label, void *user);
  void DeleteFlap(uint16_t groupId, uint16_t flapId);
  // 1 done or nothing to do, 0 a disabled tab.
  int SelectTab(uint16_t groupId, uint16_t flapId);
  bool FindMnemonic(int ch, CKTbiGroup **group, CKTbiFlap **flap) const;
  CKTbiGroup *Group(uint16_t groupId) const;
  CKTbiGroup *GroupAt(int32_t index) const;
  int32_t QueryAnswer() const;
  void DesignMode();
  void RunningMode(bool on);
  void Reset();
  void DeleteGroups();
  // Asks for a new layout by placing the window again (WM_WINDOWPOSCHANGED).
  void ReCalcClientArea();

  // ---- layout and painting
  void SetFont(PM_HPS ps);
  void CalcSize(int32_t width, int32_t height);
  void PaintFrame(bool erase);
  void LeftButtonDown(int32_t x, int32_t y);
  void PlaceInPage(PM_HWND window) const;
  PM_RECT Page() const { return page; }

  // ---- focus and notifications
  void Notify(uint16_t code, PM_MP mp2) const;
  void FocusGained(PM_HWND lost);
  void FocusLost(PM_HWND gained);

  PM_HAB hab = 0;
  PM_HWND hwnd;
  int32_t boldFont = 0, normalFont = 0;
  int32_t width = 0, height = 0;
  int32_t pageWidth = 0, pageHeight = 0;
  int32_t rowWidth = 0;
  int32_t frontTop = 0;
  int32_t rowShift = 5;
  int32_t rowStep = 17;
  int32_t activeLine = 1, raise = 2, lineWidth = 1, innerLine = 1;
  int32_t frameMargin = 3;
  int32_t leftMargin = 3, rightMargin = 3, tabAreaHeight = 0, bottomMargin = 3;
  int32_t textTop = 5, textLeft = 4, textRight = 4, activeInset = 5;
  PM_RECT page{};
  uint16_t highestGroup = 0;
  uint16_t activeGroupId = 0xFFFF;
  CKPtrList groups;  // of CKTbiGroup, back row first, front row last
  bool focus = false;
  int16_t qGroupId = -1, qFlapId = -1, qGroupIndex = -1, qFlapIndex = -1;
  CKTbiGroup *activeGroup = nullptr;
  CKTbiFlap *activeFlap = nullptr;
  bool inhibit = false;
  bool running = false;

 private:
  void afterSelect(CKTbiGroup *group, CKTbiFlap *flap, bool notify);
  void paintGroup(PM_HPS ps, CKTbiGroup *g, int32_t x, int32_t top, int32_t level);
  void paintGroupActive(PM_HPS ps, CKTbiGroup *g, int32_t top);
  void paintFlap(PM_HPS ps, CKTbiFlap *f, int32_t x, int32_t top, int32_t tabHeight, bool front);
  void paintActiveFlap(PM_HPS ps, CKTbiFlap *f, int32_t x, int32_t top, int32_t tabHeight);
  void paintText(PM_HPS ps, CKTbiFlap *f, int32_t x, int32_t top, int32_t tabHeight, bool active);
  // Measures a label's display text in both fonts.
  void measure(CKTbiFlap *f);
};
