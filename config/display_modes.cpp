// The display mode list: the machine's usable modes as labelled entries, the
// stored mode selected on opening, the selected one saved on OK.
#include "config/config_dialog.h"
#include "config/profile_access.h"

using namespace config;

namespace {
bool Accepted(const DEVMODEA& mode) {
    return IsModeAccepted(mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency);
}
}  // namespace

// Enumerates twice with the same filter, first to size the array and then to fill list and array
// together. SaveDisplayMode indexes the array with the list selection, so the list must keep the
// order in which entries are added.
void CConfigDialog::FillModeList() {
    DEVMODEA mode = {};
    // EnumDisplaySettingsA expects the structure size to be set before the call.
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; ::EnumDisplaySettingsA(nullptr, i, &mode); ++i)
        if (Accepted(mode)) ++m_nModeCount;

    m_pModeNumbers = new int[m_nModeCount];
    int listed = 0;
    // The bound on listed keeps writes inside the array if the second enumeration yields more
    // accepted modes than the first.
    for (DWORD i = 0; listed < m_nModeCount && ::EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        if (!Accepted(mode)) continue;
        m_cmbResolution.AddString(ModeLabel(static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmPelsWidth),
                                            static_cast<int>(mode.dmPelsHeight),
                                            static_cast<int>(mode.dmDisplayFrequency)).c_str());
        // Stores the system's index, which counts rejected modes too: if modes 0 and 1 are
        // rejected and 2 is accepted, entry 0 holds 2.
        m_pModeNumbers[listed++] = static_cast<int>(i);
    }
}

void CConfigDialog::SelectStoredMode() {
    // Building the label with the function that made the entries reduces the search to a text
    // comparison in which all four numbers have to agree.
    std::string stored = ModeLabel(ReadSetting(settings::kColorBits, settings::kDefaultOff),
                                   ReadSetting(settings::kWidth, settings::kDefaultOff),
                                   ReadSetting(settings::kHeight, settings::kDefaultOff),
                                   ReadSetting(settings::kRefreshRate, settings::kDefaultOff));
    // No match keeps the selection OnInitDialog made.
    for (int i = 0; i < m_cmbResolution.GetCount(); ++i) {
        CString entry;
        m_cmbResolution.GetLBText(i, entry);
        if (entry.str() == stored) {
            m_cmbResolution.SetCurSel(i);
            return;
        }
    }
}

void CConfigDialog::SaveDisplayMode() {
    // With no entries there is nothing to read back, so all stored display settings, the
    // resolution switch included, stay as they were.
    if (m_cmbResolution.GetCount() <= 0) return;
    WriteSetting(settings::kChangeResolution, IsChecked(m_chkResolution));
    int selected = m_cmbResolution.GetCurSel();
    WriteSetting(settings::kModeNumber, m_pModeNumbers[selected]);
    // The four numbers are read back out of the entry's own text.
    CString label;
    m_cmbResolution.GetLBText(selected, label);
    ModeValues values = ParseModeLabel(label.str());
    WriteSetting(settings::kColorBits, values.bitsPerPel);
    WriteSetting(settings::kWidth, values.width);
    WriteSetting(settings::kHeight, values.height);
    WriteSetting(settings::kRefreshRate, values.frequency);
}
