// Every section and key of the settings file, with each reader's default.
// The file is read and written only through the application's four profile
// operations (CWinApp::GetProfileInt/GetProfileString/WriteProfileInt/
// WriteProfileString); nothing else in the program names a key.
#pragma once

namespace settings {

struct IntKey {
    const char* section;
    const char* key;
};
struct StringKey {
    const char* section;
    const char* key;
};

// "Tab"
inline constexpr IntKey kSelectedTab{"Tab", "Selected Tab"};
// "BGColor": the colour the player uses
inline constexpr IntKey kChangeBgColor{"BGColor", "Change BGColor"};
inline constexpr IntKey kRed{"BGColor", "Red"};
inline constexpr IntKey kGreen{"BGColor", "Green"};
inline constexpr IntKey kBlue{"BGColor", "Blue"};
// "Background Color": a second copy written on every OK and never read
inline constexpr IntKey kCopyRed{"Background Color", "Red"};
inline constexpr IntKey kCopyGreen{"Background Color", "Green"};
inline constexpr IntKey kCopyBlue{"Background Color", "Blue"};
// "Alpha"
inline constexpr IntKey kUseAlpha{"Alpha", "UseAlpha"};
inline constexpr IntKey kAlpha{"Alpha", "Alpha"};
// "Quality"
inline constexpr IntKey kUseQuality{"Quality", "Use"};
inline constexpr StringKey kQualityType{"Quality", "Type"};
// "Resolution"
inline constexpr IntKey kChangeResolution{"Resolution", "ChangeResolution"};
inline constexpr IntKey kModeNumber{"Resolution", "Type"};
inline constexpr IntKey kColorBits{"Resolution", "Color"};
inline constexpr IntKey kWidth{"Resolution", "Width"};
inline constexpr IntKey kHeight{"Resolution", "Height"};
inline constexpr IntKey kRefreshRate{"Resolution", "RefreshRate"};
// "Close"
inline constexpr IntKey kCloseLeft{"Close", "Left Button"};
inline constexpr IntKey kCloseRight{"Close", "Right Button"};
inline constexpr IntKey kCloseMove{"Close", "Mouse Move"};
// "Option"
inline constexpr IntKey kMenu{"Option", "Menu"};
inline constexpr IntKey kLoop{"Option", "Loop"};
inline constexpr IntKey kCursor{"Option", "Cursor"};
// "Advanced Option"
inline constexpr IntKey kPlayMode{"Advanced Option", "PlayMode"};
inline constexpr IntKey kCount{"Advanced Option", "Count"};

// Defaults. Where readers differ, each has its own constant.
inline constexpr int kDefaultSelectedTab = 0;
inline constexpr int kDefaultColor = 255;        // each of red, green, blue
inline constexpr int kDefaultAlpha = 255;
inline constexpr const char* kDefaultQualityType = "High";
inline constexpr int kDefaultOff = 0;            // every switch, PlayMode and the mode numbers
inline constexpr int kDefaultCountDialog = 3;    // the dialog shows 3 seconds...
inline constexpr int kDefaultCountRuntime = 5;   // ...while the screen saver waits 5

}  // namespace settings
