// Output files are written whole or not at all: into a temporary file in the same folder,
// then renamed over the name asked for, so an interrupted or failed write leaves no half page.
// A name that already stands for something else than a regular file (a device such as
// /dev/null, a FIFO, a symbolic link) is written through as it is, never replaced.
#include "explain/explain.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zoip::explain {

namespace {

bool write_all(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Opens without blocking, so that a FIFO nobody reads fails at once (ENXIO) instead of
// waiting; writes then block as usual.
bool write_through(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool is_written = fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode);
    const int flags = fcntl(fd, F_GETFL);
    is_written = is_written && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    // A link to a regular file gets the new text in place of the old.
    if (is_written && S_ISREG(status.st_mode))
        is_written = ftruncate(fd, 0) == 0;
    is_written = is_written && write_all(fd, text);
    return close(fd) == 0 && is_written;
}

bool write_and_rename(const std::string& path, const std::string& text) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; the result gets the mode a new file would.
    const mode_t mask = umask(0);
    umask(mask);
    bool is_written = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, text);
    is_written = close(fd) == 0 && is_written;
    if (is_written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

} // namespace

bool write_file_whole(const std::string& path, const std::string& text) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT && write_and_rename(path, text);
    if (S_ISREG(status.st_mode))
        return write_and_rename(path, text);
    if (S_ISDIR(status.st_mode))
        return false;
    return write_through(path, text);
}

std::string dot_name(const std::string& picture_name) {
    const std::size_t dot = picture_name.rfind('.');
    const std::size_t slash = picture_name.rfind('/');
    const bool has_extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return (has_extension ? picture_name.substr(0, dot) : picture_name) + ".dot";
}

bool same_file_name(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal())
        return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

} // namespace zoip::explain
