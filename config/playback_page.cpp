// The Playback and Options pages: custom play, close rules and the three
// player options.
#include "config/config_dialog.h"
#include "config/profile_access.h"

using namespace config;

namespace {
// Reduces any non-zero value to BST_CHECKED. A play mode of 2 passed on directly would equal
// BST_INDETERMINATE.
int CheckState(int stored) { return stored != 0 ? BST_CHECKED : BST_UNCHECKED; }
}  // namespace

void CConfigDialog::LoadCloseRules() {
    m_chkCloseLeft.SetCheck(CheckState(ReadSetting(settings::kCloseLeft, settings::kDefaultOff)));
    m_chkCloseRight.SetCheck(CheckState(ReadSetting(settings::kCloseRight, settings::kDefaultOff)));
    m_chkCloseMove.SetCheck(CheckState(ReadSetting(settings::kCloseMove, settings::kDefaultOff)));
}

void CConfigDialog::LoadOptions() {
    m_chkMenu.SetCheck(CheckState(ReadSetting(settings::kMenu, settings::kDefaultOff)));
    m_chkLoop.SetCheck(CheckState(ReadSetting(settings::kLoop, settings::kDefaultOff)));
    m_chkCursor.SetCheck(CheckState(ReadSetting(settings::kCursor, settings::kDefaultOff)));
}

// One stored number carries both the switch and the choice: 0 is off, 1 replay, 2 next frame,
// matching what PlayModeFromControls produces.
void CConfigDialog::LoadCustomPlay() {
    int playMode = ReadSetting(settings::kPlayMode, settings::kDefaultOff);
    BOOL on = playMode != 0;
    m_chkCustomPlay.SetCheck(CheckState(playMode));
    // Off preselects the replay choice; any non-zero mode but 1 is "next frame".
    ::CheckDlgButton(m_hWnd, playMode == 0 || playMode == 1 ? IDC_REPLAY : IDC_NEXT_FRAME, BST_CHECKED);
    m_editCount.EnableWindow(on);
    GetDlgItem(IDC_REPLAY)->EnableWindow(on);
    GetDlgItem(IDC_NEXT_FRAME)->EnableWindow(on);
    // The count is filled in even while its edit is disabled, so a value is already there when
    // custom play gets switched on.
    SetControlNumber(m_editCount, ReadSetting(settings::kCount, settings::kDefaultCountDialog));
}

// Changes only which controls are enabled. The radio choice and the typed count survive switching
// custom play off and on again.
void CConfigDialog::OnClickCustomPlay() {
    BOOL on = IsChecked(m_chkCustomPlay);
    m_editCount.EnableWindow(on);
    GetDlgItem(IDC_REPLAY)->EnableWindow(on);
    GetDlgItem(IDC_NEXT_FRAME)->EnableWindow(on);
}
