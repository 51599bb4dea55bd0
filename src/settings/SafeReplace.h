#pragma once
// Replacing a whole file safely, as the settings store saves config.ini and the pages' model saves
// the messages file: the new content goes into a new temporary file beside the file it replaces,
// reaches the disk, and takes the file's name by one rename, so a kill at any moment leaves the
// old file or the new one, never a part. A symbolic link stays a link (its target gets the new
// content) and the replaced file's permission bits are kept. The C and C++ libraries and POSIX
// only.
#include <string>
#include <sys/stat.h>

// The file a save of path replaces: the path itself, or, when it is a symbolic link, the file the
// chain of links ends in (which need not exist yet). A chain that does not end gives the path.
std::string SafeReplaceTarget(const char* path);

// The temporary file's name beside target: its extension replaced by "tmp" ("config.tmp" for
// "config.ini"), ".tmp" added to a name without one or whose extension is "tmp" already.
std::string SafeReplaceTemporaryName(const std::string& target);

// Removes a temporary file a killed save left behind, but only a regular file of this user that
// is not a link: anything else by that name stays (the save then uses a unique name).
void SafeReplaceRemoveLeftover(const std::string& temporaryPath);

// What a save did.
enum class SafeReplaceResult {
    Written,
    Refused,         // what stands at the path is not a regular file, or it cannot be read
    ReadOnly,        // the file has no write bit: it is left as it is
    NoTemporaryFile, // the temporary file could not be made
    Failed,          // the temporary file could not be written, flushed or renamed
};

// Writes content into a new temporary file named temporaryPath (or that name with a unique
// ending when it is taken), with the permission bits of mode when it is given, flushes it to the
// disk and renames it over target. On any failure target stays as it was and no temporary file
// is left.
SafeReplaceResult SafeReplaceWrite(const std::string& target, const std::string& temporaryPath,
                                   const std::string& content, const mode_t* mode);

// The whole save of a file that is not copied first: follows the links, refuses what is not a
// regular file and a read-only file, removes a leftover temporary file and writes content.
SafeReplaceResult SafeReplaceFile(const char* path, const std::string& content);
