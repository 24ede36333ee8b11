#include "common/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

NewFileResult writeNewFile(const std::string& path, const uint8_t* data, std::size_t size, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return NewFileResult::Exists;
        error = std::strerror(errno);
        return NewFileResult::Failed;
    }
    std::size_t done = 0;
    int failure = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(path.c_str());
        error = std::strerror(failure);
        return NewFileResult::Failed;
    }
    return NewFileResult::Written;
}

std::string writeFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries,
                               const uint8_t* data, std::size_t size, std::string& error) {
    for (int k = 0; k < tries; ++k) {
        const std::string path = nameOf(first + k);
        switch (writeNewFile(path, data, size, error)) {
            case NewFileResult::Written:
                return path;
            case NewFileResult::Exists:
                break;
            case NewFileResult::Failed:
                error = path + ": " + error;
                return {};
        }
    }
    error = nameOf(first) + " and the " + std::to_string(tries - 1) + " names after it are all taken";
    return {};
}
