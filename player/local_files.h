// Local files for the screen saver: names resolve against the folder of
// the program file, where a user keeps a movie's files beside the .scr
// (the movie itself plays from a temporary copy).
#pragma once
#include <string>

#include "swf/display/local_files.h"

namespace player {

class ProgramFolderFiles : public swf::LocalFiles {
public:
    ProgramFolderFiles();
    bool read(const std::string& name, size_t max_bytes, std::vector<uint8_t>* out) override;

private:
    std::string folder_;  // ANSI, with its trailing backslash; empty when unknown
};

}  // namespace player
