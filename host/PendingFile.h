#pragma once
// An output file that appears only when the whole run succeeded: it is
// written under a hidden temporary name beside its target and renamed into
// place at the end, so an error leaves neither a partial file nor a spoilt
// older one. A directory is refused; any other target that exists and is no
// regular file (/dev/null, a pipe, a symbolic link) is written in place.
#include <string>

class CPendingFile {
public:
    CPendingFile() = default;
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~CPendingFile();
    // Creates the (empty) file to write; false with a one-line reason.
    bool create(const std::string& target, std::string& error);
    // Where to write until commit.
    const std::string& path() const { return writePath; }
    // Moves the written file onto its target; false with a one-line reason.
    bool commit(std::string& error);

private:
    std::string target, writePath;
    bool temporary = false;
};
