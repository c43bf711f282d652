// The settings dialog: three pages (Screen, Playback, Options) of controls
// that live directly in one dialog and are switched by a tab control. It
// reads the settings file when it opens and writes it only on OK.
#pragma once
#include "config/color_controls.h"
#include "config/config_ids.h"
#include "config/config_tab.h"
#include "framework/framework.h"

class CConfigDialog : public CDialog {
    DECLARE_DYNAMIC(CConfigDialog)
public:
    explicit CConfigDialog(CWnd* pParent = nullptr);
    ~CConfigDialog() override;
    CConfigDialog(const CConfigDialog&) = delete;
    CConfigDialog& operator=(const CConfigDialog&) = delete;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    void HideAllPages();
    void ShowScreenPage();
    void ShowPlaybackPage();
    void ShowOptionsPage();
    void ShowCurrentPage();
    void LoadSettings();
    // The steps of LoadSettings, in its order.
    void LoadCloseRules();
    void LoadBackgroundColor();
    void LoadResolutionSwitch();
    void SelectStoredMode();
    void LoadQuality();
    void LoadTransparency();
    void LoadOptions();
    void LoadCustomPlay();
    void FillModeList();
    void SaveDisplayMode();
    void SaveTransparency();
    void SaveSettings();
    void UpdateColorSwatch();

    // Message handlers
    void OnClickOk();
    void OnClickCancel();
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSliderNotify(NMHDR* pNMHDR, LRESULT* pResult);
    void OnKillFocusAlpha();
    void OnClickResolution();
    void OnClickAlpha();
    void OnClickCustomPlay();
    void OnClickBgColor();
    LRESULT OnColorPicked(WPARAM wParam, LPARAM lParam);
    void OnTabSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
    void OnTabSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    void OnClickQuality();
    DECLARE_MESSAGE_MAP()

    CColorEdit m_editRed;
    CColorEdit m_editGreen;
    CColorEdit m_editBlue;
    CColorWnd m_wndColor;
    CButton m_chkMenu;
    CButton m_chkLoop;
    CComboBox m_cmbResolution;
    int m_nModeCount = 0;
    int* m_pModeNumbers = nullptr;  // mode number of each list entry
    CEdit m_editAlpha;
    CSliderCtrl m_sliderAlpha;
    CEdit m_editCount;
    CButton m_chkCursor;
    CButton m_chkAlpha;
    CStatic m_stcTransparent;
    CStatic m_stcOpaque;
    CStatic m_grpAlpha;
    CStatic m_grpCustomPlay;
    CStatic m_grpBgColor;
    CButton m_chkBgColor;
    CStatic m_stcRed;
    CStatic m_stcGreen;
    CStatic m_stcBlue;
    CButton m_chkCustomPlay;
    CStatic m_stcSeconds;
    CButton m_chkResolution;
    CConfigTab m_tab;
    CButton m_chkCloseLeft;
    CButton m_chkCloseRight;
    CButton m_chkCloseMove;
    CComboBox m_cmbQuality;
    CButton m_chkQuality;
};
