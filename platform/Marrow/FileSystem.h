// Path helpers and file-system checks, and the safe replacement of a file's contents.
//
// Paths are the system's: the separator is "/", and there are no drives, so the drive part
// of every path is empty. Text helpers (Merge, Get...) only look at the text; they never ask
// the file system.
#pragma once

#include <functional>

#include "platform/Marrow/File.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw::FileSystem {

// name inside folder: name itself when it is absolute or folder is empty, else the two
// joined by one separator.
CUnicodeString Merge(const CUnicodeString& folder, const CUnicodeString& name);
// A path relative to a base folder, as Merge(baseFolder, path).
inline CUnicodeString MergePath(const CUnicodeString& baseFolder, const CUnicodeString& path) {
    return Merge(baseFolder, path);
}

// The drive of a path: always empty here.
CUnicodeString GetDrive(const CUnicodeString& path);
// The folder part, up to and with the last separator ("/a/b/c.txt" gives "/a/b/", "c.txt"
// gives ""), without the drive.
CUnicodeString GetFolder(const CUnicodeString& path);
// Drive and folder part: GetDrive followed by GetFolder.
CUnicodeString GetDrivePath(const CUnicodeString& path);
// The part after the last separator ("/a/b/c.txt" gives "c.txt").
CUnicodeString GetFileName(const CUnicodeString& path);
// The file name without its extension, the extension being the last dot and what follows
// ("c.tar.gz" gives "c.tar"); a dot that starts the name begins no extension (".profile").
CUnicodeString GetName(const CUnicodeString& path);

// The absolute form of a path: relative paths are taken from the current folder, "." and
// ".." parts and repeated separators are removed, and symbolic links are resolved as far as
// the path exists; no separator ends the result but the root "/". Two names of one existing
// file give the same text. The empty path stays empty.
CUnicodeString CanonicalizePath(const CUnicodeString& path);

// What AccessFile asks of a path.
enum AccessMode { accessExists = 0, accessWrite = 2, accessRead = 4, accessReadWrite = 6 };
// True when the path exists and the process may use it as mode says.
bool AccessFile(const CUnicodeString& path, AccessMode mode = accessExists);
bool Exists(const CUnicodeString& path);

// Replaces the contents of target without ever leaving it half written: write gets a new
// file beside the target (same folder, so that the rename stays on one file system), opened
// for writing; when write returns, the new file is written through to disk, closed and
// renamed over target, and the folder is written through as well. When write or any of these
// steps raises, the new file is removed and target keeps its old contents; the exception
// passes on. An existing target's permission bits carry over; a symbolic link is followed,
// so the file it names is replaced. Failures to create the new file raise
// ERR_CANT_OPEN_FILE, later ones ERR_FILE_IO, each with the file's name. write must leave
// the file open (closing it is an internal error). Thread-safe for distinct targets.
void ReplaceFile(const CUnicodeString& target, const std::function<void(CFile& file)>& write);

}  // namespace Mrw::FileSystem
