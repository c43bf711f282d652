// The files a movie loads (loadMovie, loadVariables, MovieClipLoader),
// read through the host: only local files, by names relative to a folder
// the host chooses (the movie's own natively, the program file's on
// Windows). A screen saver never goes on the network.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swf {

class LocalFiles {
public:
    virtual ~LocalFiles() = default;
    // Reads the file a name from local_name() gives ('/' between folders),
    // at most `max_bytes` of it; false when it is missing, unreadable or
    // longer than that.
    virtual bool read(const std::string& name, size_t max_bytes, std::vector<uint8_t>* out) = 0;
};

// What a script asks to load, as a name below the host's folder: a plain
// relative name or a "file:" URL of one, without its query. False (load
// nothing) for other schemes, absolute paths and drives, names that climb
// out with ".." (or any name ending in a dot or space, which Windows
// trims), Windows device names (CON, NUL, COM1, ...) and characters no
// Windows file name holds.
bool local_name(const std::string& url, std::string* name);

}  // namespace swf
