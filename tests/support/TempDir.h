#pragma once
// A directory made fresh under the system's temporary directory and removed with everything
// in it when the object goes.
#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tarvex");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Makes a fresh temporary directory the working directory for the life of the object, so a
// test's relative paths (config.ini) land there; the old working directory comes back after.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    const TempDir& Dir() const { return m_dir; }
    std::string File(const std::string& name) const { return m_dir.File(name); }

private:
    std::string m_old;
    TempDir m_dir;
};

// Whole-file helpers for tests of stored files.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);
