// Local files for the native tools: names resolve against the folder of
// the movie being played.
#pragma once
#include <string>

#include "swf/display/local_files.h"

namespace native {

class LocalFiles : public swf::LocalFiles {
public:
    explicit LocalFiles(std::string folder) : folder_(std::move(folder)) {}
    // The files beside a movie file.
    static LocalFiles beside(const std::string& movie_path);
    bool read(const std::string& name, size_t max_bytes, std::vector<uint8_t>* out) override;

private:
    std::string folder_;
};

}  // namespace native
