// The Screen page: background colour, transparency, the resolution switch
// and quality. Each check box enables exactly the controls of its group.
#include "config/config_dialog.h"
#include "config/profile_access.h"

using namespace config;

void CConfigDialog::LoadBackgroundColor() {
    BOOL on = ReadSetting(settings::kChangeBgColor, settings::kDefaultOff) != 0;
    m_chkBgColor.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    m_editRed.EnableWindow(on);
    m_editGreen.EnableWindow(on);
    m_editBlue.EnableWindow(on);
    // The swatch learns its state only from a change of it, so it always
    // gets one before it is first painted.
    m_wndColor.EnableWindow(FALSE);
    if (on) m_wndColor.EnableWindow(TRUE);

    int red = ReadSetting(settings::kRed, settings::kDefaultColor);
    int green = ReadSetting(settings::kGreen, settings::kDefaultColor);
    int blue = ReadSetting(settings::kBlue, settings::kDefaultColor);
    SetControlNumber(m_editRed, red);
    SetControlNumber(m_editGreen, green);
    SetControlNumber(m_editBlue, blue);
    m_wndColor.SetColor(red, green, blue);
}

void CConfigDialog::UpdateColorSwatch() {
    m_wndColor.SetColor(ControlNumber(m_editRed), ControlNumber(m_editGreen), ControlNumber(m_editBlue));
}

void CConfigDialog::OnClickBgColor() {
    BOOL on = IsChecked(m_chkBgColor);
    m_editRed.EnableWindow(on);
    m_editGreen.EnableWindow(on);
    m_editBlue.EnableWindow(on);
    m_wndColor.EnableWindow(on);
}

LRESULT CConfigDialog::OnColorPicked(WPARAM, LPARAM) {
    COLORREF color = m_wndColor.GetColor();
    SetControlNumber(m_editRed, GetRValue(color));
    SetControlNumber(m_editGreen, GetGValue(color));
    SetControlNumber(m_editBlue, GetBValue(color));
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 0;
}

void CConfigDialog::LoadTransparency() {
    BOOL on = ReadSetting(settings::kUseAlpha, settings::kDefaultOff) != 0;
    m_chkAlpha.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    m_sliderAlpha.EnableWindow(on);
    m_editAlpha.EnableWindow(on);
    // The slider keeps the position within its range 0..255.
    m_sliderAlpha.SetPos(ReadSetting(settings::kAlpha, settings::kDefaultAlpha));
    SetControlNumber(m_editAlpha, m_sliderAlpha.GetPos());
}

void CConfigDialog::OnClickAlpha() {
    BOOL on = IsChecked(m_chkAlpha);
    m_sliderAlpha.EnableWindow(on);
    m_editAlpha.EnableWindow(on);
}

// Every repaint of the slider puts its position into the edit, so the edit
// follows the thumb while it moves.
void CConfigDialog::OnSliderNotify(NMHDR*, LRESULT* pResult) {
    SetControlNumber(m_editAlpha, m_sliderAlpha.GetPos());
    *pResult = 0;
}

void CConfigDialog::OnKillFocusAlpha() {
    m_sliderAlpha.SetPos(ControlNumber(m_editAlpha));
}

void CConfigDialog::SaveTransparency() {
    WriteSetting(settings::kUseAlpha, IsChecked(m_chkAlpha));
    WriteSetting(settings::kAlpha, ClampAlpha(ControlNumber(m_editAlpha)));
}

void CConfigDialog::LoadResolutionSwitch() {
    BOOL on = ReadSetting(settings::kChangeResolution, settings::kDefaultOff) != 0;
    m_chkResolution.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    m_cmbResolution.EnableWindow(on);
}

void CConfigDialog::OnClickResolution() {
    m_cmbResolution.EnableWindow(IsChecked(m_chkResolution));
}

void CConfigDialog::LoadQuality() {
    BOOL on = ReadSetting(settings::kUseQuality, settings::kDefaultOff) != 0;
    m_chkQuality.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    m_cmbQuality.EnableWindow(on);

    CString stored = AfxGetApp()->GetProfileString(settings::kQualityType.section, settings::kQualityType.key,
                                                   settings::kDefaultQualityType);
    // Exact, case-sensitive match; none selects the first (sorted) entry.
    int selected = 0;
    for (int i = 0; i < m_cmbQuality.GetCount(); ++i) {
        CString entry;
        m_cmbQuality.GetLBText(i, entry);
        if (entry == stored.GetString()) {
            selected = i;
            break;
        }
    }
    m_cmbQuality.SetCurSel(selected);
}

void CConfigDialog::OnClickQuality() {
    m_cmbQuality.EnableWindow(IsChecked(m_chkQuality));
}
