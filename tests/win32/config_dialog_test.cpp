// The settings dialog of the real program, driven from outside under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "config/config_ids.h"
#include "config/config_values.h"
#include "config_driver.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, Keys>>;

// The text the system's profile writer makes of these sections and keys.
std::string IniText(const Sections& sections) {
    std::string text;
    for (const auto& section : sections) {
        // The result is compared with whole settings files, so it has to match byte for byte: CRLF
        // line ends, no blank line between sections, no spaces around the equals sign.
        text += "[" + section.first + "]\r\n";
        for (const auto& key : section.second) text += key.first + "=" + key.second + "\r\n";
    }
    return text;
}


// The three lists follow the tab order, so page 0 is this one, page 1 playback and page 2 options.
// The colour swatch is not among them: tests reach it through Swatch() and check its visibility
// separately.
const int kScreenControls[] = {IDC_BGCOLOR_GROUP, IDC_BGCOLOR, IDC_RED_LABEL, IDC_GREEN_LABEL,
                               IDC_BLUE_LABEL, IDC_RED, IDC_GREEN, IDC_BLUE, IDC_ALPHA_VALUE,
                               IDC_ALPHA_SLIDER, IDC_ALPHA, IDC_TRANSPARENT_LABEL, IDC_OPAQUE_LABEL,
                               IDC_ALPHA_GROUP, IDC_RESOLUTION, IDC_RESOLUTION_LIST, IDC_QUALITY,
                               IDC_QUALITY_LIST};
const int kPlaybackControls[] = {IDC_CUSTOM_PLAY_GROUP, IDC_CUSTOM_PLAY, IDC_COUNT, IDC_SECONDS_LABEL,
                                 IDC_REPLAY, IDC_NEXT_FRAME, IDC_CLOSE_RIGHT, IDC_CLOSE_LEFT,
                                 IDC_CLOSE_MOVE};
const int kOptionsControls[] = {IDC_LOOP, IDC_MENU, IDC_CURSOR};

// Which page's controls are visible: each page entirely or not at all.
int ShownPage(const ConfigDriver& d) {
    // Stops at the first control whose visibility differs from the wanted one. It is generic
    // because the three arrays differ in length.
    auto all = [&](const auto& ids, bool visible) {
        for (int id : ids)
            if (d.Visible(id) != visible) return false;
        return true;
    };
    for (int page = 0; page < 3; ++page) {
        // A page counts as shown if its own controls are all visible and those of the other two
        // are all hidden. For page 1 the three calls ask for hidden, visible, hidden.
        bool ok = all(kScreenControls, page == 0) && all(kPlaybackControls, page == 1) &&
                  all(kOptionsControls, page == 2);
        if (ok) return page;
    }
    // A mixture of pages, or no page at all, ends here. Since -1 is no page number, the comparison
    // in the calling test fails.
    return -1;
}

// The number is the system's enumeration index, which the dialog saves as Type, and not the
// position in the list. If modes 0 and 2 are accepted and 1 is refused, the second list entry has
// number 2.
struct Mode {
    std::string label;
    int number;
};
// The modes the list should offer, as this machine enumerates them.
std::vector<Mode> AcceptedModes() {
    std::vector<Mode> modes;
    DEVMODEA mode = {};
    // EnumDisplaySettings needs the structure's size filled in before the call.
    mode.dmSize = sizeof mode;
    // The index also counts refused modes, so the stored numbers can have gaps. The loop ends at
    // the first index for which the system has no mode.
    for (int i = 0; ::EnumDisplaySettingsA(nullptr, i, &mode); ++i)
        if (config::IsModeAccepted(mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency))
            modes.push_back({config::ModeLabel(mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight,
                                               mode.dmDisplayFrequency),
                             i});
    return modes;
}

// A settings file with every key, as an earlier OK may have left it.
const char kStoredFile[] =
    "[Tab]\r\nSelected Tab=2\r\n[BGColor]\r\nChange BGColor=1\r\nRed=10\r\nGreen=20\r\nBlue=30\r\n"
    "[Alpha]\r\nUseAlpha=1\r\nAlpha=100\r\n; kept as written\r\n[Quality]\r\nUse=1\r\nType=Low\r\n"
    "[Close]\r\nLeft Button=5\r\n[Option]\r\nLoop=1\r\n[Advanced Option]\r\nPlayMode=2\r\nCount=9\r\n";

TEST(ConfigDialog, FreshDefaultsAndSpaceOnCancelClosesWithoutWriting) {
    // No settings are written before opening, so the values checked below are the dialog's own
    // defaults.
    ConfigDriver d(NewProgram("cfgfresh"));
    ASSERT_TRUE(d.Open());

    EXPECT_EQ(ShownPage(d), 0);
    EXPECT_TRUE(::IsWindowVisible(d.Swatch()));
    for (int id : {IDC_BGCOLOR, IDC_ALPHA, IDC_RESOLUTION, IDC_QUALITY, IDC_CUSTOM_PLAY, IDC_CLOSE_LEFT,
                   IDC_CLOSE_RIGHT, IDC_CLOSE_MOVE, IDC_MENU, IDC_LOOP, IDC_CURSOR, IDC_NEXT_FRAME})
        EXPECT_FALSE(d.Checked(id)) << id;
    // Replay is the preselected one of the two play modes, although custom play itself is off and
    // both buttons are disabled.
    EXPECT_TRUE(d.Checked(IDC_REPLAY));
    for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE, IDC_ALPHA_SLIDER, IDC_ALPHA_VALUE, IDC_RESOLUTION_LIST,
                   IDC_QUALITY_LIST, IDC_COUNT, IDC_REPLAY, IDC_NEXT_FRAME})
        EXPECT_FALSE(d.Enabled(id)) << id;
    EXPECT_FALSE(::IsWindowEnabled(d.Swatch()));
    // Disabled controls still hold their defaults. These are the values OK saves from an untouched
    // dialog.
    EXPECT_EQ(d.Text(IDC_RED), "255");
    EXPECT_EQ(d.Text(IDC_GREEN), "255");
    EXPECT_EQ(d.Text(IDC_BLUE), "255");
    EXPECT_EQ(d.SliderPos(IDC_ALPHA_SLIDER), 255);
    EXPECT_EQ(d.Text(IDC_ALPHA_VALUE), "255");
    EXPECT_EQ(d.ListSelection(IDC_QUALITY_LIST), "High");
    // The order matters as well: an unknown stored quality falls back to the first entry,
    // AutoHigh, while a missing one selects High.
    EXPECT_EQ(d.ListEntries(IDC_QUALITY_LIST),
              (std::vector<std::string>{"AutoHigh", "AutoLow", "High", "Low"}));
    EXPECT_EQ(d.Text(IDC_COUNT), "3");

    // Space presses the button that has the focus, so the key below proves something about Cancel
    // only if the focus starts there.
    ASSERT_EQ(d.Focus(), d.Item(IDC_CANCEL));
    d.Key(IDC_CANCEL, VK_SPACE);
    EXPECT_TRUE(d.WaitClosed());
    EXPECT_FALSE(d.HasSettings());
}

// The program file Sample.v2.scr, in a folder of its own: a path of 100
// characters, and one of 259 (CreateProcess takes no longer one), which
// does not fit the system's usual 256-byte path buffers: cut there, it
// would name the program "Sample".
TEST(ConfigDialog, TitleAndSettingsFileAreNamedAfterTheProgramAtAnyPathLength) {
    for (size_t length : {100, 259}) {
        SCOPED_TRACE(length);
        // The name Sample.v2.scr has 13 characters, so the folder takes the rest: 87 of 100, or
        // 246 of 259. The name is appended without a separator, so the folder's length has to
        // include the closing one.
        const std::string folder = ts::MakeDeepFolder(length - 13);
        ASSERT_FALSE(folder.empty());
        const std::string program = folder + "Sample.v2.scr";
        // The program is copied under the new name because the title and the settings file are
        // derived from the name of the running file.
        ASSERT_TRUE(ts::WriteBytes(program, ts::ReadBytes(ts::WinPath(REELSCREEN_STUB))));
        {
            // The inner block destroys the driver before the folder holding its program and
            // settings is removed.
            ConfigDriver d(program);
            ASSERT_TRUE(d.Open());
            // Only the last extension is dropped: the dot inside the name stays, so the title
            // begins with Sample.v2 and not Sample.
            EXPECT_EQ(d.Text(d.Dialog()), "Sample.v2\x82\xcc\x90\xdd\x92\xe8");  // Sample.v2の設定
            d.Click(IDC_OK);
            ASSERT_TRUE(d.WaitClosed());
            EXPECT_TRUE(d.HasSettings());
        }
        ts::RemoveDeepFolder(folder);
    }
}

TEST(ConfigDialog, EveryStartOfTheConfigurationOpensTheDialog) {
    // Covers the switch alone, the switch with a zero window handle, and a start without
    // arguments.
    for (const char* args : {"/c", "/c:0", ""}) {
        ConfigDriver d(NewProgram("cfgstart"));
        EXPECT_TRUE(d.Open(args)) << "'" << args << "'";
    }
    // Owned by the window named after the colon.
    ConfigDriver owner(NewProgram("cfgowner"));
    // The owner has to be open first, as its window handle goes into the other program's command
    // line. Being declared first, it is also destroyed last.
    ASSERT_TRUE(owner.Open());
    ConfigDriver d(NewProgram("cfgowned"));
    // The handle is passed as a decimal number: a window 0x10052 gives /c:65618.
    std::string args = "/c:" + std::to_string(reinterpret_cast<INT_PTR>(owner.Dialog()));
    ASSERT_TRUE(d.Open(args.c_str()));
    EXPECT_EQ(::GetWindow(d.Dialog(), GW_OWNER), owner.Dialog());
}

TEST(ConfigDialog, OkOnAFreshFileWritesEverySectionInOrder) {
    ConfigDriver d(NewProgram("cfgok"));
    ASSERT_TRUE(d.Open());
    // The list has to be read while the dialog is open, as its controls are gone once OK has
    // closed it.
    std::vector<std::string> modes = d.ListEntries(IDC_RESOLUTION_LIST);
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());

    Sections expected = {{"Background Color", {{"Red", "255"}, {"Green", "255"}, {"Blue", "255"}}}};
    std::vector<Mode> accepted = AcceptedModes();
    ASSERT_EQ(modes.size(), accepted.size());
    // Without any accepted mode the Resolution section is left out altogether, so it is expected
    // only when the list has entries.
    if (!accepted.empty()) {
        // With nothing stored the first list entry is the one saved. Color, Width, Height and
        // RefreshRate are the numbers in its label, while Type is its enumeration index.
        config::ModeValues first = config::ParseModeLabel(accepted[0].label);
        expected.push_back({"Resolution",
                            {{"ChangeResolution", "0"},
                             {"Type", std::to_string(accepted[0].number)},
                             {"Color", std::to_string(first.bitsPerPel)},
                             {"Width", std::to_string(first.width)},
                             {"Height", std::to_string(first.height)},
                             {"RefreshRate", std::to_string(first.frequency)}}});
    }
    // The background colour is written twice, in Background Color at the top of the file and again
    // here in BGColor beside its check box.
    Sections rest = {
        {"Alpha", {{"UseAlpha", "0"}, {"Alpha", "255"}}},
        {"Tab", {{"Selected Tab", "0"}}},
        {"BGColor", {{"Change BGColor", "0"}, {"Red", "255"}, {"Green", "255"}, {"Blue", "255"}}},
        {"Close", {{"Left Button", "0"}, {"Right Button", "0"}, {"Mouse Move", "0"}}},
        {"Quality", {{"Use", "0"}, {"Type", "High"}}},
        {"Option", {{"Menu", "0"}, {"Loop", "0"}, {"Cursor", "0"}}},
        {"Advanced Option", {{"PlayMode", "0"}, {"Count", "3"}}},
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    // Comparing the whole text fixes the order of sections and keys too, and rules out extra ones.
    EXPECT_EQ(d.ReadSettings(), IniText(expected));
}

TEST(ConfigDialog, StoredValuesAreShownAndSavedUnchanged) {
    ConfigDriver d(NewProgram("cfgstored"));
    // The settings must be in place before the dialog opens, because it fills its controls from
    // them at the start.
    d.WriteSettings(kStoredFile);
    ASSERT_TRUE(d.Open());
    EXPECT_EQ(ShownPage(d), 2);
    EXPECT_FALSE(::IsWindowVisible(d.Swatch()));
    EXPECT_TRUE(d.Checked(IDC_BGCOLOR));
    EXPECT_TRUE(d.Enabled(IDC_RED));
    EXPECT_TRUE(::IsWindowEnabled(d.Swatch()));
    EXPECT_EQ(d.Text(IDC_BLUE), "30");
    EXPECT_TRUE(d.Checked(IDC_ALPHA));
    EXPECT_EQ(d.SliderPos(IDC_ALPHA_SLIDER), 100);
    EXPECT_EQ(d.Text(IDC_ALPHA_VALUE), "100");
    EXPECT_EQ(d.ListSelection(IDC_QUALITY_LIST), "Low");
    // The file has Left Button=5. A nonzero value other than 1 still ticks the box, and OK then
    // saves it as 1, as the list of expected lines below shows.
    EXPECT_TRUE(d.Checked(IDC_CLOSE_LEFT));
    EXPECT_TRUE(d.Checked(IDC_LOOP));
    // PlayMode=2 stands for the next-frame button, PlayMode=1 for replay.
    EXPECT_TRUE(d.Checked(IDC_NEXT_FRAME));
    EXPECT_FALSE(d.Checked(IDC_REPLAY));
    EXPECT_EQ(d.Text(IDC_COUNT), "9");
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    std::string saved = d.ReadSettings();
    // Most strings span several lines, so a match also proves that these keys are neighbours in
    // this order. Only these parts are compared, because OK adds sections and keys that the stored
    // file lacks.
    for (const char* line : {"Selected Tab=2\r\n", "Change BGColor=1\r\nRed=10\r\nGreen=20\r\nBlue=30\r\n",
                             "UseAlpha=1\r\nAlpha=100\r\n", "Use=1\r\nType=Low\r\n", "Left Button=1\r\n",
                             "Loop=1\r\n", "PlayMode=2\r\nCount=9\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
}

TEST(ConfigDialog, OnlyOkWritesAndEnterNeverCloses) {
    enum Way { kCancel, kCloseCommand, kAltF4 };
    for (Way way : {kCancel, kCloseCommand, kAltF4}) {
        // A new program and a newly written file for each way of closing keep one round from
        // affecting the next.
        ConfigDriver d(NewProgram("cfgclose"));
        d.WriteSettings(kStoredFile);
        ASSERT_TRUE(d.Open());
        // Neither Escape nor Enter, wherever the focus is, closes it.
        d.Key(d.Focus(), VK_ESCAPE);
        // Enter is tried on both buttons and on a check box, since dialogs commonly turn it into a
        // press of the default button.
        for (int id : {IDC_CANCEL, IDC_OK, IDC_LOOP}) {
            d.FocusOn(id);
            d.Key(id, VK_RETURN);
        }
        // The stored red is 10. Typing 12 leaves an unsaved change, so a write while closing would
        // show up in the comparison at the end.
        d.Type(IDC_RED, "12");
        d.Key(IDC_RED, VK_RETURN);
        EXPECT_TRUE(d.Running()) << way;

        if (way == kCancel) d.Click(IDC_CANCEL);
        // Posting returns at once, without waiting for the other program to handle the command.
        // The wait for closing follows separately.
        if (way == kCloseCommand) ::PostMessageA(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        if (way == kAltF4) d.AltF4();
        ASSERT_TRUE(d.WaitClosed()) << way;
        // The whole file must be untouched, including its comment line and Left Button=5, which OK
        // would have turned into 1.
        EXPECT_EQ(d.ReadSettings(), kStoredFile) << way;
    }
}

TEST(ConfigDialog, StoredTabOpensItsPageAndOutOfRangeOpensTheScreenPage) {
    // Valid pages are 0 to 2. The values 3 and -1 lie just outside on either side, open page 0,
    // and are replaced by 0 on OK.
    struct Case { const char* stored; int page; const char* saved; } cases[] = {
        {"1", 1, "1"}, {"3", 0, "0"}, {"-1", 0, "0"},
    };
    for (const Case& c : cases) {
        ConfigDriver d(NewProgram("cfgtab"));
        d.WriteSettings(std::string("[Tab]\r\nSelected Tab=") + c.stored + "\r\n");
        ASSERT_TRUE(d.Open());
        EXPECT_EQ(ShownPage(d), c.page) << c.stored;
        EXPECT_EQ(::IsWindowVisible(d.Swatch()) != FALSE, c.page == 0) << c.stored;
        d.Click(IDC_OK);
        ASSERT_TRUE(d.WaitClosed());
        // The default 99 is no page number, so a missing key cannot pass for a saved 0.
        EXPECT_EQ(::GetPrivateProfileIntA("Tab", "Selected Tab", 99, d.IniPath().c_str()), atoi(c.saved))
            << c.stored;
    }
}

TEST(ConfigDialog, TabKeysSwitchPagesAndTheSwatchGoesWithTheScreenPage) {
    ConfigDriver d(NewProgram("cfgpages"));
    ASSERT_TRUE(d.Open());
    d.FocusOn(IDC_TAB);
    d.Key(IDC_TAB, VK_RIGHT);
    EXPECT_EQ(ShownPage(d), 1);
    EXPECT_FALSE(::IsWindowVisible(d.Swatch()));
    d.Key(IDC_TAB, VK_RIGHT);
    EXPECT_EQ(ShownPage(d), 2);
    d.Key(IDC_TAB, VK_LEFT);
    d.Key(IDC_TAB, VK_LEFT);
    EXPECT_EQ(ShownPage(d), 0);
    EXPECT_TRUE(::IsWindowVisible(d.Swatch()));
    // Ends on page 1 because 0 is also the default: a saved 1 shows that the current page was
    // written.
    d.Key(IDC_TAB, VK_RIGHT);
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    EXPECT_EQ(::GetPrivateProfileIntA("Tab", "Selected Tab", 99, d.IniPath().c_str()), 1);
}

TEST(ConfigDialog, ColourEditsFeedTheSwatchAndAreSavedAsTyped) {
    ConfigDriver d(NewProgram("cfgcolour"));
    ASSERT_TRUE(d.Open());
    d.Click(IDC_BGCOLOR);
    ASSERT_TRUE(d.Enabled(IDC_RED));
    ASSERT_TRUE(::IsWindowEnabled(d.Swatch()));
    EXPECT_EQ(d.SwatchColor(), RGB(255, 255, 255));

    // Enter hands the typed value to the swatch and moves the focus out of the edit, without
    // closing the dialog.
    d.Type(IDC_RED, "12");
    d.Key(IDC_RED, VK_RETURN);
    EXPECT_NE(d.Focus(), d.Item(IDC_RED));
    EXPECT_EQ(d.SwatchColor(), RGB(12, 255, 255));

    d.Type(IDC_RED, "300");
    d.Key(IDC_RED, VK_RETURN);
    d.Type(IDC_GREEN, "ab", IDC_BLUE);  // leaving by Tab hands the value over too
    // The swatch takes the low byte of each number: 300 - 256 = 44. Text that is no number counts
    // as 0, and blue keeps its 255. The edit itself goes on showing 300.
    EXPECT_EQ(d.SwatchColor(), RGB(44, 0, 255));
    EXPECT_EQ(d.Text(IDC_RED), "300");

    d.Click(IDC_BGCOLOR);
    // With the box off the swatch shows a fixed grey in place of the edits' colour, which is still
    // saved below.
    EXPECT_EQ(d.SwatchColor(), RGB(212, 208, 200));
    EXPECT_FALSE(d.Enabled(IDC_RED));

    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    // Both sections receive the number as typed, 300 and not the swatch's 44. The default 1
    // differs from the three expected values and so reveals a missing key.
    for (const char* section : {"BGColor", "Background Color"}) {
        EXPECT_EQ(::GetPrivateProfileIntA(section, "Red", 1, d.IniPath().c_str()), 300) << section;
        EXPECT_EQ(::GetPrivateProfileIntA(section, "Green", 1, d.IniPath().c_str()), 0) << section;
        EXPECT_EQ(::GetPrivateProfileIntA(section, "Blue", 1, d.IniPath().c_str()), 255) << section;
    }
    EXPECT_EQ(::GetPrivateProfileIntA("BGColor", "Change BGColor", 9, d.IniPath().c_str()), 0);
}

// Clicks the cell of the colour dialog's basic colour grid (8 x 6).
void ChooseBasicColor(HWND colorDialog, int row, int column) {
    // The rectangle is in screen coordinates, while mouse messages carry client coordinates, hence
    // the conversion before posting.
    RECT grid;
    ::GetWindowRect(::GetDlgItem(colorDialog, 0x2d0), &grid);
    int dx = (grid.right - grid.left) / 8;
    int dy = (grid.bottom - grid.top) / 6;
    // Aims a quarter of the way into the cell, clear of its edges. Rows and columns count from 0:
    // in a grid of 200 x 120 pixels, row 3 and column 4 give 100 + 6 across and 60 + 5 down.
    POINT point = {grid.left + column * dx + dx / 4, grid.top + row * dy + dy / 4};
    ::ScreenToClient(colorDialog, &point);
    ::PostMessageA(colorDialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    ::PostMessageA(colorDialog, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

TEST(ConfigDialog, TheSwatchOpensTheColourDialogAndFillsTheEdits) {
    ConfigDriver d(NewProgram("cfgpicker"));
    // The stored check box enables the swatch from the start, so it can be clicked right away.
    d.WriteSettings("[BGColor]\r\nChange BGColor=1\r\n");
    ASSERT_TRUE(d.Open());

    ::PostMessageA(d.Swatch(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::PostMessageA(d.Swatch(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The click was only posted, so the colour dialog appears some time later and has to be waited
    // for.
    HWND picker = d.WaitOtherDialog();
    ASSERT_NE(picker, nullptr);
    ChooseBasicColor(picker, 3, 4);  // pure blue
    // The colour has to be chosen before OK is pressed, or the dialog would return the earlier
    // one.
    d.Settle();
    ::PostMessageA(::GetDlgItem(picker, IDOK), BM_CLICK, 0, 0);
    d.Settle();
    EXPECT_FALSE(::IsWindow(picker));
    EXPECT_EQ(d.Text(IDC_RED), "0");
    EXPECT_EQ(d.Text(IDC_GREEN), "0");
    EXPECT_EQ(d.Text(IDC_BLUE), "255");
    EXPECT_EQ(d.SwatchColor(), RGB(0, 0, 255));

    // Cancelled: the edits are rewritten from the swatch's unchanged colour.
    d.Type(IDC_RED, "300");
    d.Key(IDC_RED, VK_RETURN);
    ::PostMessageA(d.Swatch(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::PostMessageA(d.Swatch(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    picker = d.WaitOtherDialog();
    ASSERT_NE(picker, nullptr);
    ::PostMessageA(::GetDlgItem(picker, IDCANCEL), BM_CLICK, 0, 0);
    d.Settle();
    // The swatch had taken 300 as 44, so cancelling replaces the typed 300 by 44. Blue still has
    // the 255 picked before.
    EXPECT_EQ(d.Text(IDC_RED), "44");
    EXPECT_EQ(d.Text(IDC_BLUE), "255");
}

TEST(ConfigDialog, TransparencyEditIsLimitedBySliderAndOnSave) {
    struct Case { const char* typed; int pos; int saved; } cases[] = {{"300", 255, 255}, {"-20", 0, 0}};
    for (const Case& c : cases) {
        ConfigDriver d(NewProgram("cfgalpha"));
        ASSERT_TRUE(d.Open());
        d.Click(IDC_ALPHA);
        ASSERT_TRUE(d.Enabled(IDC_ALPHA_SLIDER));
        ASSERT_TRUE(d.Enabled(IDC_ALPHA_VALUE));
        // The third argument names the control that gets the focus next. Leaving the edit is what
        // passes the value to the slider, which stops at 0 and 255.
        d.Type(IDC_ALPHA_VALUE, c.typed, IDC_RESOLUTION);
        EXPECT_EQ(d.SliderPos(IDC_ALPHA_SLIDER), c.pos) << c.typed;
        d.Click(IDC_OK);
        ASSERT_TRUE(d.WaitClosed());
        // The saved number is limited too, unlike the colours, which keep a typed 300. The default
        // 999 lies outside the range and marks a missing key.
        EXPECT_EQ(::GetPrivateProfileIntA("Alpha", "Alpha", 999, d.IniPath().c_str()), c.saved) << c.typed;
        EXPECT_EQ(::GetPrivateProfileIntA("Alpha", "UseAlpha", 9, d.IniPath().c_str()), 1);
    }
}

TEST(ConfigDialog, MovingTheSliderUpdatesTheEdit) {
    ConfigDriver d(NewProgram("cfgslide"));
    ASSERT_TRUE(d.Open());
    d.Click(IDC_ALPHA);
    d.FocusOn(IDC_ALPHA_SLIDER);
    d.Key(IDC_ALPHA_SLIDER, VK_LEFT);
    d.Key(IDC_ALPHA_SLIDER, VK_LEFT);
    // The slider starts at 255 and each arrow key moves it by one.
    EXPECT_EQ(d.SliderPos(IDC_ALPHA_SLIDER), 253);
    EXPECT_EQ(d.Text(IDC_ALPHA_VALUE), "253");

    // A drag with the mouse: press on the thumb, move left, let go.
    HWND slider = d.Item(IDC_ALPHA_SLIDER);
    // Measured after the arrow keys, so that the press lands on the thumb where it now stands.
    RECT thumb = d.SliderThumb(IDC_ALPHA_SLIDER);
    POINT at = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    d.MouseDown(slider, at);
    // The edit is compared after every move, so it must follow during the drag and not just when
    // the button is released.
    for (int step = 0; step < 4; ++step) {
        at.x -= 10;
        d.MouseMove(slider, at);
        int during = d.SliderPos(IDC_ALPHA_SLIDER);
        EXPECT_EQ(d.Text(IDC_ALPHA_VALUE), std::to_string(during));
    }
    d.MouseUp(slider, at);
    int pos = d.SliderPos(IDC_ALPHA_SLIDER);
    // How far 40 pixels carry the thumb depends on the slider's width, so no exact position is
    // expected. Anything under 240 is clearly a drag away from 253.
    EXPECT_LT(pos, 240);
    EXPECT_EQ(d.Text(IDC_ALPHA_VALUE), std::to_string(pos));
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    EXPECT_EQ(::GetPrivateProfileIntA("Alpha", "Alpha", 999, d.IniPath().c_str()), pos);
}

TEST(ConfigDialog, OnWindows98TransparencyIsDisabledButKept) {
    ConfigDriver d(NewProgram("cfgwin98"));
    // Set before opening, so that the program sees this Windows version when it starts.
    d.SetWindowsVersion("win98");
    d.WriteSettings("[Alpha]\r\nUseAlpha=1\r\nAlpha=100\r\n");
    ASSERT_TRUE(d.Open());
    EXPECT_TRUE(d.Checked(IDC_ALPHA));
    EXPECT_EQ(d.SliderPos(IDC_ALPHA_SLIDER), 100);
    EXPECT_EQ(d.Text(IDC_ALPHA_VALUE), "100");
    // These are disabled although the box is ticked, which would otherwise enable the slider and
    // the edit.
    for (int id : {IDC_ALPHA, IDC_ALPHA_SLIDER, IDC_ALPHA_VALUE}) EXPECT_FALSE(d.Enabled(id)) << id;
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    // OK has to save the values of the disabled controls as well, or the stored transparency would
    // be lost on this system.
    EXPECT_EQ(::GetPrivateProfileIntA("Alpha", "UseAlpha", 9, d.IniPath().c_str()), 1);
    EXPECT_EQ(::GetPrivateProfileIntA("Alpha", "Alpha", 999, d.IniPath().c_str()), 100);
}

TEST(ConfigDialog, QualityMatchesExactlyOrFallsBackToTheFirstEntry) {
    ConfigDriver d(NewProgram("cfgquality"));
    // Differs from the entry High only in case. That is no match, so the first entry is selected,
    // and OK then replaces the stored text with it.
    d.WriteSettings("[Quality]\r\nType=high\r\n");
    ASSERT_TRUE(d.Open());
    EXPECT_EQ(d.ListSelection(IDC_QUALITY_LIST), "AutoHigh");
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    char type[32];
    ::GetPrivateProfileStringA("Quality", "Type", "", type, sizeof type, d.IniPath().c_str());
    EXPECT_STREQ(type, "AutoHigh");
}

TEST(ConfigDialog, CustomPlayLoadsAndSavesItsMode) {
    // 1 is replay and 2 is next frame. The larger value 7 is shown as next frame and saved as 2.
    struct Case { const char* stored; bool next; const char* saved; } cases[] = {
        {"1", false, "1"}, {"2", true, "2"}, {"7", true, "2"},
    };
    for (const Case& c : cases) {
        ConfigDriver d(NewProgram("cfgplay"));
        d.WriteSettings(std::string("[Advanced Option]\r\nPlayMode=") + c.stored + "\r\n");
        ASSERT_TRUE(d.Open());
        EXPECT_TRUE(d.Checked(IDC_CUSTOM_PLAY)) << c.stored;
        EXPECT_EQ(d.Checked(IDC_NEXT_FRAME), c.next) << c.stored;
        EXPECT_EQ(d.Checked(IDC_REPLAY), !c.next) << c.stored;
        for (int id : {IDC_COUNT, IDC_REPLAY, IDC_NEXT_FRAME}) EXPECT_TRUE(d.Enabled(id)) << c.stored;
        d.Click(IDC_OK);
        ASSERT_TRUE(d.WaitClosed());
        EXPECT_EQ(::GetPrivateProfileIntA("Advanced Option", "PlayMode", 9, d.IniPath().c_str()),
                  atoi(c.saved)) << c.stored;
    }

    // From a fresh start, ticking the box alone gives mode 1, because replay is preselected, and
    // leaves the count at its default 3.
    ConfigDriver d(NewProgram("cfgplayon"));
    ASSERT_TRUE(d.Open());
    d.Click(IDC_CUSTOM_PLAY);
    for (int id : {IDC_COUNT, IDC_REPLAY, IDC_NEXT_FRAME}) EXPECT_TRUE(d.Enabled(id)) << id;
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    EXPECT_EQ(::GetPrivateProfileIntA("Advanced Option", "PlayMode", 9, d.IniPath().c_str()), 1);
    EXPECT_EQ(::GetPrivateProfileIntA("Advanced Option", "Count", 9, d.IniPath().c_str()), 3);
}

// Run twice: on plain Xvfb, whose modes report 0 Hz through XRandR (none is
// listed), and inside a Wine virtual desktop (REELSCREEN_DESKTOP), which
// reports them at 60 Hz. The list is whatever the display driver reports.
TEST(ConfigDialog, DisplayModeList) {
    std::vector<Mode> accepted = AcceptedModes();
    const bool listed = !accepted.empty();
    // In the virtual desktop an empty list is a failure. Otherwise the test would take the short
    // path below and pass without checking a selection.
    if (std::getenv("REELSCREEN_DESKTOP")) ASSERT_TRUE(listed);
    // A stored mode from the middle of the list (any mode when none is listed).
    config::ModeValues want = {32, 800, 600, 60};
    if (listed) want = config::ParseModeLabel(accepted[accepted.size() / 2].label);
    // Type=77 is deliberately unrelated to the wanted mode: the selection must follow from colour
    // depth, size and refresh rate.
    const std::string stored = "[Resolution]\r\nChangeResolution=1\r\nType=77\r\nColor=" +
                               std::to_string(want.bitsPerPel) + "\r\nWidth=" + std::to_string(want.width) +
                               "\r\nHeight=" + std::to_string(want.height) + "\r\nRefreshRate=" +
                               std::to_string(want.frequency) + "\r\n";
    ConfigDriver d(NewProgram("cfgmodes"));
    d.WriteSettings(stored);
    ASSERT_TRUE(d.Open());
    std::vector<std::string> labels;
    for (const Mode& mode : accepted) labels.push_back(mode.label);
    EXPECT_EQ(d.ListEntries(IDC_RESOLUTION_LIST), labels);
    EXPECT_TRUE(d.Checked(IDC_RESOLUTION));
    EXPECT_TRUE(d.Enabled(IDC_RESOLUTION_LIST));
    if (!listed) {
        // Unticking the box makes it differ from the stored ChangeResolution=1, so a write to the
        // section would change the text compared below.
        d.Click(IDC_RESOLUTION);
        d.Click(IDC_OK);
        ASSERT_TRUE(d.WaitClosed());
        // Nothing of the section is written, not even the check box.
        EXPECT_EQ(d.ReadSettings().substr(0, stored.size()), stored);
        return;
    }
    // The stored mode is selected; choosing the last entry saves its numbers.
    EXPECT_EQ(d.ListSelection(IDC_RESOLUTION_LIST),
              config::ModeLabel(want.bitsPerPel, want.width, want.height, want.frequency));
    // Reached only with a nonempty list, which back() requires.
    const Mode& last = accepted.back();
    d.FocusOn(IDC_RESOLUTION_LIST);
    d.Key(IDC_RESOLUTION_LIST, VK_END);
    ASSERT_EQ(d.ListSelection(IDC_RESOLUTION_LIST), last.label);
    // The box was ticked by the stored file, so this click turns it off and 0 is expected below.
    d.Click(IDC_RESOLUTION);
    d.Click(IDC_OK);
    ASSERT_TRUE(d.WaitClosed());
    config::ModeValues values = config::ParseModeLabel(last.label);
    // Here Resolution precedes Background Color, the reverse of a fresh file: the section already
    // exists and is updated in place, while the new ones are appended. The stale Type=77 gives way
    // to the chosen mode's index.
    EXPECT_EQ(d.ReadSettings().substr(0, d.ReadSettings().find("[Alpha]")),
              IniText({{"Resolution",
                        {{"ChangeResolution", "0"},
                         {"Type", std::to_string(last.number)},
                         {"Color", std::to_string(values.bitsPerPel)},
                         {"Width", std::to_string(values.width)},
                         {"Height", std::to_string(values.height)},
                         {"RefreshRate", std::to_string(values.frequency)}}},
                       {"Background Color", {{"Red", "255"}, {"Green", "255"}, {"Blue", "255"}}}}));
}

}  // namespace
