// The frame of the settings dialog: binding, start-up, page switching,
// keyboard rules and the OK sequence. The pages' own steps live in
// screen_page.cpp, playback_page.cpp and display_modes.cpp.
#include "config/config_dialog.h"

#include "config/profile_access.h"

using namespace config;

namespace {

// Each ID in these three tables belongs to one page. A new control must be added to the table of
// its page, or it stays visible whichever tab is chosen. IDC_TAB, IDC_OK and IDC_CANCEL are in
// none of them for that reason.
const int kScreenPage[] = {IDC_BGCOLOR_GROUP, IDC_BGCOLOR, IDC_RED_LABEL, IDC_GREEN_LABEL,
                           IDC_BLUE_LABEL, IDC_RED, IDC_GREEN, IDC_BLUE, IDC_ALPHA_VALUE,
                           IDC_ALPHA_SLIDER, IDC_ALPHA, IDC_TRANSPARENT_LABEL, IDC_OPAQUE_LABEL,
                           IDC_ALPHA_GROUP, IDC_RESOLUTION, IDC_RESOLUTION_LIST, IDC_QUALITY,
                           IDC_QUALITY_LIST};
const int kPlaybackPage[] = {IDC_CUSTOM_PLAY_GROUP, IDC_CUSTOM_PLAY, IDC_COUNT, IDC_SECONDS_LABEL,
                             IDC_REPLAY, IDC_NEXT_FRAME, IDC_CLOSE_RIGHT, IDC_CLOSE_LEFT,
                             IDC_CLOSE_MOVE};
const int kOptionsPage[] = {IDC_LOOP, IDC_MENU, IDC_CURSOR};

// Tab texts: 画面 (Screen), 再生 (Playback), オプション (Options).
const char* const kTabTexts[] = {"\x89\xe6\x96\xca", "\x8d\xc4\x90\xb6",
                                 "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93"};
// "の設定" (settings of), after the program's name in the title.
const char kTitleSuffix[] = "\x82\xcc\x90\xdd\x92\xe8";

// The array is taken by reference so that N follows the table's length. Only visibility changes: a
// hidden control keeps its text and check state, which lets SaveSettings read all pages at once.
template <size_t N>
void ShowControls(HWND dialog, const int (&ids)[N], int command) {
    for (int id : ids) ::ShowWindow(::GetDlgItem(dialog, id), command);
}

}  // namespace

IMPLEMENT_DYNAMIC(CConfigDialog, CDialog)

CConfigDialog::CConfigDialog(CWnd* pParent) : CDialog(IDD_CONFIG, pParent) {}

// The dialog owns this array, which must be null or come from new[].
CConfigDialog::~CConfigDialog() {
    delete[] m_pModeNumbers;
}

// The slider's two notifications share a handler: custom draw arrives while the thumb is being
// repainted, released capture at the end of a drag.
BEGIN_MESSAGE_MAP(CConfigDialog, CDialog)
    ON_BN_CLICKED(IDC_OK, OnClickOk)
    ON_BN_CLICKED(IDC_CANCEL, OnClickCancel)
    ON_WM_CREATE()
    ON_EN_KILLFOCUS(IDC_RED, UpdateColorSwatch)
    ON_EN_KILLFOCUS(IDC_GREEN, UpdateColorSwatch)
    ON_EN_KILLFOCUS(IDC_BLUE, UpdateColorSwatch)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_ALPHA_SLIDER, OnSliderNotify)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_ALPHA_SLIDER, OnSliderNotify)
    ON_EN_KILLFOCUS(IDC_ALPHA_VALUE, OnKillFocusAlpha)
    ON_BN_CLICKED(IDC_RESOLUTION, OnClickResolution)
    ON_BN_CLICKED(IDC_ALPHA, OnClickAlpha)
    ON_BN_CLICKED(IDC_CUSTOM_PLAY, OnClickCustomPlay)
    ON_BN_CLICKED(IDC_BGCOLOR, OnClickBgColor)
    ON_MESSAGE(WM_COLOR_PICKED, OnColorPicked)
    ON_NOTIFY(TCN_SELCHANGING, IDC_TAB, OnTabSelChanging)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTabSelChange)
    ON_BN_CLICKED(IDC_QUALITY, OnClickQuality)
END_MESSAGE_MAP()

void CConfigDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_RED, m_editRed);
    DDX_Control(pDX, IDC_GREEN, m_editGreen);
    DDX_Control(pDX, IDC_BLUE, m_editBlue);
    DDX_Control(pDX, IDC_BGCOLOR_GROUP, m_grpBgColor);
    DDX_Control(pDX, IDC_MENU, m_chkMenu);
    DDX_Control(pDX, IDC_LOOP, m_chkLoop);
    DDX_Control(pDX, IDC_RESOLUTION_LIST, m_cmbResolution);
    DDX_Control(pDX, IDC_ALPHA_VALUE, m_editAlpha);
    DDX_Control(pDX, IDC_ALPHA_SLIDER, m_sliderAlpha);
    DDX_Control(pDX, IDC_COUNT, m_editCount);
    DDX_Control(pDX, IDC_CURSOR, m_chkCursor);
    DDX_Control(pDX, IDC_ALPHA, m_chkAlpha);
    DDX_Control(pDX, IDC_TRANSPARENT_LABEL, m_stcTransparent);
    DDX_Control(pDX, IDC_OPAQUE_LABEL, m_stcOpaque);
    DDX_Control(pDX, IDC_ALPHA_GROUP, m_grpAlpha);
    DDX_Control(pDX, IDC_BGCOLOR, m_chkBgColor);
    DDX_Control(pDX, IDC_RED_LABEL, m_stcRed);
    DDX_Control(pDX, IDC_GREEN_LABEL, m_stcGreen);
    DDX_Control(pDX, IDC_BLUE_LABEL, m_stcBlue);
    DDX_Control(pDX, IDC_CUSTOM_PLAY_GROUP, m_grpCustomPlay);
    DDX_Control(pDX, IDC_CUSTOM_PLAY, m_chkCustomPlay);
    DDX_Control(pDX, IDC_SECONDS_LABEL, m_stcSeconds);
    DDX_Control(pDX, IDC_RESOLUTION, m_chkResolution);
    DDX_Control(pDX, IDC_TAB, m_tab);
    DDX_Control(pDX, IDC_CLOSE_LEFT, m_chkCloseLeft);
    DDX_Control(pDX, IDC_CLOSE_RIGHT, m_chkCloseRight);
    DDX_Control(pDX, IDC_CLOSE_MOVE, m_chkCloseMove);
    DDX_Control(pDX, IDC_QUALITY_LIST, m_cmbQuality);
    DDX_Control(pDX, IDC_QUALITY, m_chkQuality);
}

// Creation fails only if the default processing reports -1; other results become 0, which lets it
// continue.
int CConfigDialog::OnCreate(LPCREATESTRUCT) {
    return Default() == -1 ? -1 : 0;
}

// The order matters: attach the controls, set limits and fill lists, hide the pages, load the
// stored values, and only then apply the system's restrictions.
BOOL CConfigDialog::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the members to their windows. None of the
    // control members can be used before it.
    CDialog::OnInitDialog();
    m_nModeCount = 0;
    // This limits the length, not the value: 999 can still be typed, and CColorWnd would show it
    // as 999 & 0xFF = 231.
    m_editRed.LimitText(3);
    m_editGreen.LimitText(3);
    m_editBlue.LimitText(3);
    // Pixels in the group box's client area; being its child, the swatch
    // shows and hides with the group.
    m_wndColor.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(260, 20, 310, 70),
                      &m_grpBgColor, 0);
    m_editAlpha.LimitText(3);
    // A trackbar starts with the range 0 to 100 and clamps positions to it, so the full byte range
    // is set before LoadSettings.
    m_sliderAlpha.SetRange(0, 255, FALSE);
    FillModeList();
    // Gives the list a selection to fall back on before LoadSettings calls SelectStoredMode.
    m_cmbResolution.SetCurSel(0);
    m_editCount.LimitText(3);
    // The tabs must exist before LoadSettings selects one. Their order is fixed by the cases in
    // ShowCurrentPage and by the index kept under kSelectedTab.
    for (int i = 0; i < 3; ++i) m_tab.InsertItem(i, kTabTexts[i]);
    HideAllPages();
    LoadSettings();
    SetWindowText(CString(AfxGetAppName()) + kTitleSuffix);

    // Window transparency exists from Windows 2000 on.
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the size is filled in. The structure would then stay zeroed, and
    // major version 0 would take the branch for old systems.
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    // Comes after LoadSettings, so that loading cannot enable these controls again.
    if (version.dwMajorVersion < 5) {
        m_chkAlpha.EnableWindow(FALSE);
        m_sliderAlpha.EnableWindow(FALSE);
        m_editAlpha.EnableWindow(FALSE);
    }
    UpdateColorSwatch();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return TRUE;  // the focus goes to the first tab stop, Cancel
}

// FALSE lets the message go on to the focused window, TRUE swallows it. Enter in a CColorEdit thus
// reaches its OnKeyDown, which drops the focus, and the resulting EN_KILLFOCUS runs the handler
// for that field.
BOOL CConfigDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN) {
        // Enter bypasses the dialog manager: it reaches the focused control
        // and never presses a button. Escape does nothing at all.
        if (pMsg->wParam == VK_RETURN) return FALSE;
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CConfigDialog::HideAllPages() {
    ShowControls(m_hWnd, kScreenPage, SW_HIDE);
    ShowControls(m_hWnd, kOptionsPage, SW_HIDE);
    ShowControls(m_hWnd, kPlaybackPage, SW_HIDE);
}

void CConfigDialog::ShowScreenPage() { ShowControls(m_hWnd, kScreenPage, SW_SHOW); }
void CConfigDialog::ShowPlaybackPage() { ShowControls(m_hWnd, kPlaybackPage, SW_SHOW); }
void CConfigDialog::ShowOptionsPage() { ShowControls(m_hWnd, kOptionsPage, SW_SHOW); }

// Shows one page without hiding the others, so HideAllPages must have run first. Without a focused
// tab the index is -1 and nothing appears.
void CConfigDialog::ShowCurrentPage() {
    switch (m_tab.GetCurFocus()) {
    case 0: ShowScreenPage(); break;
    case 1: ShowPlaybackPage(); break;
    case 2: ShowOptionsPage(); break;
    default: break;
    }
}

// Sent while the old tab is still current. A nonzero result would forbid the change.
void CConfigDialog::OnTabSelChanging(NMHDR*, LRESULT* pResult) {
    HideAllPages();
    *pResult = 0;
}

// By now the new index is in place: going from tab 0 to tab 2, OnTabSelChanging has hidden
// everything and GetCurFocus returns 2, so the options appear.
void CConfigDialog::OnTabSelChange(NMHDR*, LRESULT* pResult) {
    ShowCurrentPage();
    *pResult = 0;
}

// Expects attached controls, inserted tabs, a filled mode list and hidden pages, as OnInitDialog
// leaves them.
void CConfigDialog::LoadSettings() {
    // Without TCS_BUTTONS the focus item is the selected tab; a change sends
    // the selection notifications, and ShowCurrentPage covers no change.
    m_tab.SetCurFocus(InitialPage(ReadSetting(settings::kSelectedTab, settings::kDefaultSelectedTab)));
    ShowCurrentPage();
    LoadCloseRules();
    LoadBackgroundColor();
    LoadResolutionSwitch();
    SelectStoredMode();
    LoadQuality();
    LoadTransparency();
    LoadOptions();
    LoadCustomPlay();
}

// The colour is stored twice from the same edits, here under the copy keys and in SaveSettings
// under the main ones. All reading of controls comes before EndDialog.
void CConfigDialog::OnClickOk() {
    WriteSetting(settings::kCopyRed, ControlNumber(m_editRed));
    WriteSetting(settings::kCopyGreen, ControlNumber(m_editGreen));
    WriteSetting(settings::kCopyBlue, ControlNumber(m_editBlue));
    SaveDisplayMode();
    SaveTransparency();
    SaveSettings();
    EndDialog(IDOK);
}

void CConfigDialog::OnClickCancel() {
    EndDialog(IDCANCEL);
}

// Resolution and transparency are not written here; OnClickOk leaves them to SaveDisplayMode and
// SaveTransparency.
void CConfigDialog::SaveSettings() {
    WriteSetting(settings::kSelectedTab, m_tab.GetCurFocus());
    WriteSetting(settings::kChangeBgColor, IsChecked(m_chkBgColor));
    WriteSetting(settings::kCloseLeft, IsChecked(m_chkCloseLeft));
    WriteSetting(settings::kCloseRight, IsChecked(m_chkCloseRight));
    WriteSetting(settings::kCloseMove, IsChecked(m_chkCloseMove));
    WriteSetting(settings::kUseQuality, IsChecked(m_chkQuality));
    CString quality;
    // Quality is stored as the item's text, not its index, so rewording an item changes what is
    // saved. An item must be selected.
    m_cmbQuality.GetLBText(m_cmbQuality.GetCurSel(), quality);
    AfxGetApp()->WriteProfileString(settings::kQualityType.section, settings::kQualityType.key, quality);
    WriteSetting(settings::kRed, ControlNumber(m_editRed));
    WriteSetting(settings::kGreen, ControlNumber(m_editGreen));
    WriteSetting(settings::kBlue, ControlNumber(m_editBlue));
    WriteSetting(settings::kMenu, IsChecked(m_chkMenu));
    WriteSetting(settings::kLoop, IsChecked(m_chkLoop));
    WriteSetting(settings::kCursor, IsChecked(m_chkCursor));
    // The check box and IDC_REPLAY are folded into one stored number. IDC_REPLAY has no member in
    // DoDataExchange and is therefore read by its ID; the state of IDC_NEXT_FRAME is not
    // consulted.
    WriteSetting(settings::kPlayMode,
                 PlayModeFromControls(IsChecked(m_chkCustomPlay),
                                      ::IsDlgButtonChecked(m_hWnd, IDC_REPLAY) == BST_CHECKED));
    WriteSetting(settings::kCount, ControlNumber(m_editCount));
}
