/*
 * Creates files without replacing any: the system refuses a name that exists, and the search goes
 * on to the next number. writeFirstFreeFile also writes and closes the file, while
 * createFirstFreeFile leaves the open descriptor to its caller, who must close it.
 */
#include "common/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

NewFileResult openNewFile(const std::string& path, int& fd, std::string& error) {
    // O_EXCL makes the test and the creation one step, so no other program can slip in between.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return NewFileResult::Written;
    if (errno == EEXIST) return NewFileResult::Exists;
    error = std::strerror(errno);
    return NewFileResult::Failed;
}

bool writeAllBytes(int fd, const uint8_t* data, std::size_t size, int& failure) {
    std::size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked; the loop goes on after those done, and repeats a
        // call that a signal interrupted.
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int createFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries, std::string& path,
                        std::string& error) {
    for (int k = 0; k < tries; ++k) {
        path = nameOf(first + k);
        int fd = -1;
        switch (openNewFile(path, fd, error)) {
            case NewFileResult::Written:
                return fd;
            case NewFileResult::Exists:
                break;
            // Only a taken name moves the search on; any other failure ends it.
            case NewFileResult::Failed:
                error = path + ": " + error;
                return -1;
        }
    }
    error = nameOf(first) + " and the " + std::to_string(tries - 1) + " names after it are all taken";
    return -1;
}

std::string writeFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries,
                               const uint8_t* data, std::size_t size, std::string& error) {
    std::string path;
    const int fd = createFirstFreeFile(nameOf, first, tries, path, error);
    if (fd < 0) return {};
    int failure = 0;
    writeAllBytes(fd, data, size, failure);
    // close can report a late write error, so it counts too, but an earlier failure is the one
    // kept.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(path.c_str());
        error = path + ": " + std::strerror(failure);
        return {};
    }
    return path;
}
