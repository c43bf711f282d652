// Drives a copy of the real program's settings dialog from outside, as a
// user would: the copy runs with /c in its own process, and the test talks
// to its windows through their message queues and reads its settings file.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport.h"

// A new copy of the program stub, named <UniqueName(tag)>.scr.
std::string NewProgram(const char* tag);

class ConfigDriver {
public:
    // program: a program file of its own, whose base name also names its
    // settings file %WINDIR%\Moviedeck\<name>.ini.
    explicit ConfigDriver(const std::string& program);
    ~ConfigDriver();  // ends a dialog that is still open; removes both files
    ConfigDriver(const ConfigDriver&) = delete;
    ConfigDriver& operator=(const ConfigDriver&) = delete;

    // The settings file: absent, or with this exact text.
    void RemoveSettings() const;
    void WriteSettings(const std::string& text) const;
    bool HasSettings() const;
    std::string ReadSettings() const;  // the whole file as bytes

    // Makes Wine report this Windows version ("win98", ...) to the copy.
    void SetWindowsVersion(const char* version);

    // Starts the copy with these arguments and waits for its dialog.
    bool Open(const char* args = "/c");
    HWND Dialog() const { return dialog_; }
    HWND Item(int id) const { return ::GetDlgItem(dialog_, id); }
    HWND Swatch() const;

    // Control state, read through messages.
    bool Checked(int id) const;
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    bool Visible(int id) const { return ::IsWindowVisible(Item(id)) != FALSE; }
    std::string Text(HWND window) const;
    std::string Text(int id) const { return Text(Item(id)); }
    std::vector<std::string> ListEntries(int id) const;
    std::string ListSelection(int id) const;  // "" when nothing is selected
    int SliderPos(int id) const;
    RECT SliderThumb(int id) const;  // in the slider's client area
    HWND Focus() const;
    // Colour of the swatch's centre as shown on screen.
    COLORREF SwatchColor() const;

    // User actions, through the dialog's queue.
    void Click(int id) const;                 // BM_CLICK
    void FocusOn(int id) const;               // WM_NEXTDLGCTL, as Tab would
    // Focus the edit, replace its text by keys, then optionally move the
    // focus on to another control.
    void Type(int id, const std::string& text, int leaveTo = 0) const;
    void Key(HWND window, UINT vk) const;     // WM_KEYDOWN + WM_KEYUP
    void Key(int id, UINT vk) const { Key(Item(id), vk); }
    void AltF4() const;
    // The real mouse (SendInput), at a point of a window's client area.
    void MouseDown(HWND window, POINT client) const;
    void MouseMove(HWND window, POINT client) const;
    void MouseUp(HWND window, POINT client) const;
    // Returns once everything posted so far has been handled.
    void Settle() const;

    // Waits for the dialog's process to end; its exit code is DoModal's
    // caller's business, so only the end is reported.
    bool WaitClosed(DWORD ms = ts::kWaitMs);
    bool Running() const { return process_ && process_->Running(); }
    // Another top-level dialog of the process (the colour dialog), or null.
    HWND WaitOtherDialog(DWORD ms = 10000) const;

    const std::string& IniPath() const { return ini_; }

private:
    std::string program_;
    std::string ini_;
    std::string versionKey_;
    std::unique_ptr<ts::Process> process_;
    HWND dialog_ = nullptr;
};
