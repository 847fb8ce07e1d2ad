#pragma once
// An SQLite VFS that behaves like a read-only mount (EROFS): files that exist
// open for reading only, nothing can be created or deleted. Root ignores file
// permissions, so this is how the tests reach that path under any user.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

namespace testsupport {

class ReadOnlyVfs {
public:
    static constexpr const char* Name = "burrow-readonly-medium";

    // Registers the VFS once (not as the default) and returns its name.
    static const char* Register() {
        static ReadOnlyVfs vfs;
        return Name;
    }

private:
    ReadOnlyVfs() {
        base = sqlite3_vfs_find(nullptr);
        vfs = *base;
        vfs.zName = Name;
        vfs.pNext = nullptr;
        vfs.pAppData = base;
        vfs.xOpen = &ReadOnlyVfs::open;
        vfs.xDelete = &ReadOnlyVfs::remove;
        vfs.xAccess = &ReadOnlyVfs::access;
        sqlite3_vfs_register(&vfs, 0);
    }

    static sqlite3_vfs* real(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

    static int open(sqlite3_vfs* v, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        struct stat st;
        bool exists = name && ::stat(name, &st) == 0;
        if (flags & SQLITE_OPEN_READWRITE) {
            // As the OS does on a read-only mount: an existing file opens
            // for reading (SQLite's own fallback), a new one cannot be made.
            if (!exists) return SQLITE_CANTOPEN;
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        int rc = real(v)->xOpen(real(v), name, file, flags, outFlags);
        if (rc == SQLITE_OK && outFlags) *outFlags = flags;
        return rc;
    }

    static int remove(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

    static int access(sqlite3_vfs* v, const char* name, int what, int* result) {
        if (what == SQLITE_ACCESS_READWRITE) {
            *result = 0;
            return SQLITE_OK;
        }
        return real(v)->xAccess(real(v), name, what, result);
    }

    sqlite3_vfs* base;
    sqlite3_vfs vfs;
};

}  // namespace testsupport
