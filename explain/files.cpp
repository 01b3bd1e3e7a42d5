// Output files are written whole or not at all: into a temporary file in the same folder,
// then renamed over the name asked for, so an interrupted or failed write leaves no half page.
#include "explain/explain.hpp"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoip::explain {

bool write_file_whole(const std::string& path, const std::string& text) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; the result gets the mode a new file would.
    const mode_t mask = umask(0);
    umask(mask);
    bool is_written = fchmod(fd, 0666 & ~mask) == 0;
    for (std::size_t done = 0; is_written && done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        is_written = wrote > 0;
        done += is_written ? static_cast<std::size_t>(wrote) : 0;
    }
    is_written = close(fd) == 0 && is_written;
    if (is_written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

} // namespace zoip::explain
