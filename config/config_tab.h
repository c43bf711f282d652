// The page tabs of the settings dialog, with labels drawn by the program.
#pragma once
#include "framework/framework.h"

class CConfigTab : public CTabCtrl {
    DECLARE_DYNAMIC(CConfigTab)
public:
    ~CConfigTab() override = default;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    DECLARE_MESSAGE_MAP()
};
