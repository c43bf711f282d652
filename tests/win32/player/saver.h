// Helpers for the player tests that run the real screen saver: test movies
// made with the SWF writer, a test program file with its settings, and
// ways to look at the running screen saver from outside.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport.h"

namespace pt {

using Bytes = std::vector<unsigned char>;

// 200 x 150 stage on a blue background with a red left half; 12 frames at
// 12 fps, looping frames that change nothing but the frame number.
Bytes ColourMovie();
// 6 frames at 5 fps whose frame 2 stops the movie.
Bytes StopMovie();
// ColourMovie's stage with a button over the red left half; a press on it
// shows frame 2, all green.
Bytes ButtonMovie();

// Registered message that the built-in player's window answers with the
// frame it shows.
UINT FrameMessage();

// A test program file made from a stub and a movie, with a settings file.
class Saver {
public:
    // The program file is programPath, or a new file in the temporary folder.
    Saver(const char* stub, const Bytes& movie, const std::string& settings = "", const std::string& programPath = "");
    ~Saver();

    // Starts the program with the arguments; for "/s" waits for the
    // full-screen window and its player control.
    bool Start(const std::string& arguments = "/s");
    bool Ends(DWORD timeoutMs) { return process_->WaitExit(timeoutMs); }
    bool Running() const { return process_ && process_->Running(); }
    long Frame() const;  // the player's frame, -1 when it does not answer
    // Posts a message to the player control and waits until the program has
    // taken everything queued so far.
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void Settle() const;

    std::string program;
    std::unique_ptr<ts::Process> process_;
    HWND dialog = nullptr;
    HWND player = nullptr;
};

// Hidden files in the temporary folder whose bytes are the movie's.
std::vector<std::string> MovieCopies(const Bytes& movie);

// The screen's pixel (a top-most window's pixels as shown).
COLORREF ScreenPixel(int x, int y);

// Sets the Windows version Wine reports to one program file name; ""
// removes the program's Wine settings again.
void ReportVersion(const std::string& programPath, const char* version);

}  // namespace pt
