// Small helpers the dialog's files share: settings through the application's
// profile operations, and numbers in controls read the way the user typed them.
#pragma once
#include "config/config_values.h"
#include "framework/framework.h"
#include "settings/settings.h"

namespace config {

inline int ReadSetting(const settings::IntKey& key, int defaultValue) {
    return static_cast<int>(AfxGetApp()->GetProfileInt(key.section, key.key, defaultValue));
}

inline void WriteSetting(const settings::IntKey& key, int value) {
    AfxGetApp()->WriteProfileInt(key.section, key.key, value);
}

inline int IsChecked(const CButton& button) {
    return button.GetCheck() == BST_CHECKED ? 1 : 0;
}

inline int ControlNumber(const CWnd& control) {
    CString text;
    control.GetWindowText(text);
    return ReadNumber(text);
}

inline void SetControlNumber(CWnd& control, int value) {
    CString text;
    text.Format("%d", value);
    control.SetWindowText(text);
}

}  // namespace config
