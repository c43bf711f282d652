#include "config/config_tab.h"

IMPLEMENT_DYNAMIC(CConfigTab, CTabCtrl)

BEGIN_MESSAGE_MAP(CConfigTab, CTabCtrl)
END_MESSAGE_MAP()

// Only the label text, in the device context as the control hands it over;
// the selected tab looks like the others.
void CConfigTab::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (GetItemCount() <= 0) return;
    char text[256] = "";
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 255;
    SendMessage(TCM_GETITEMA, lpDrawItemStruct->itemID, reinterpret_cast<LPARAM>(&item));
    RECT rect = lpDrawItemStruct->rcItem;
    rect.left += 5;
    rect.top += 3;
    ::DrawTextA(lpDrawItemStruct->hDC, text, -1, &rect, 0);
}
