#include "host/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CPendingFile::~CPendingFile() {
    if (temporary)
        unlink(writePath.c_str());
}

bool CPendingFile::create(const std::string& path, std::string& error) {
    target = path;
    struct stat s;
    if (stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) {
        error = "cannot write " + path + ": it is a directory";
        return false;
    }
    if (lstat(path.c_str(), &s) == 0 && !S_ISREG(s.st_mode)) {
        writePath = path;
        return true;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    // O_EXCL never takes over a file that is already there; mode 0666 lets
    // the umask give the result the permissions any new file gets.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "." + name + ".qvhost-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            writePath = candidate;
            temporary = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

bool CPendingFile::commit(std::string& error) {
    if (!temporary)
        return true;
    if (rename(writePath.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    temporary = false;
    return true;
}
