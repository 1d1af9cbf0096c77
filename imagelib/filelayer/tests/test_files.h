// Helpers of the file layer tests: a scratch folder and whole-file access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);
bool Exists(const std::string& path);
// Runs a shell command line of fixed test text; gives its exit status.
int RunCommand(const std::string& command);
// Standard output of a command line (trailing newline removed).
std::string CommandOutput(const std::string& command);
// Names in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);
