/*
 * Reads whole files from one folder into memory: beside() derives the folder from a movie's path,
 * and read() puts it before each name.
 */
#include "native/local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace native {

LocalFiles LocalFiles::beside(const std::string& movie_path) {
    size_t slash = movie_path.rfind('/');
    // "a/b.swf" gives "a/"; keeping the slash lets "/b.swf" give "/".
    return LocalFiles(slash == std::string::npos ? "./" : movie_path.substr(0, slash + 1));
}

bool LocalFiles::read(const std::string& name, size_t max_bytes, std::vector<uint8_t>* out) {
    std::string path = folder_ + (folder_.empty() || folder_.back() == '/' ? "" : "/") + name;
    // Not blocking on a FIFO's open; regular files only, as a FIFO or a
    // device would never end.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The size is checked before the buffer is allocated, so max_bytes bounds the memory too.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= max_bytes;
    if (ok) {
        out->assign(size_t(st.st_size), 0);
        size_t got = 0;
        while (got < out->size()) {
            ssize_t n = ::read(fd, out->data() + got, out->size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        // Drops the zero fill past the last byte read, as when the file shrinks after fstat.
        out->resize(got);
    }
    ::close(fd);
    return ok;
}

}  // namespace native
