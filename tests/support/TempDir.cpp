/*
 * Creates throwaway directories and can make one the working directory, undoing both in
 * destructors. Setup throws when it fails, since a test must not run on in the wrong place, while
 * cleanup uses error codes so that it doesn't throw.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's inside pattern itself, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // Each entry gets its permissions before the iterator moves on, because that step is what
    // opens a directory to go into it.
    std::error_code ec;
    // Tests may leave read-only directories behind; make them writable so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

ScopedWorkDir::ScopedWorkDir() : m_dir("tarvex-work") {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) != nullptr)
        m_old = buf;
    if (chdir(m_dir.Path().c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

// Runs before m_dir is destroyed, so the process has left the directory by the time it is removed.
ScopedWorkDir::~ScopedWorkDir() {
    if (!m_old.empty() && chdir(m_old.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the next test changes directory itself.
    }
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}
