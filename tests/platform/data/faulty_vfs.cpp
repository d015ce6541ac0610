/*
 * Registers an SQLite VFS that hands each call to the VFS that was the default before it, and on
 * the way can refuse writes, syncs, truncations and removals or misreport their outcome. SQLite
 * calls plain function pointers, so the settings made through FaultyDisk and the callbacks that
 * obey them meet in one static State shared by the whole process. Opening a file wraps the real
 * handle in a File, and later calls on that file unwrap it again. Faults apply to files opened
 * while the layer is the default.
 */
#include "faulty_vfs.h"

#include <cstring>
#include <sqlite3.h>

namespace testing_support {

namespace {

struct State {
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    int failAt = 0;   // 0: never
    int steps = 0;
    // Read by xWrite alone: a failed sync or truncation reports its own I/O error even when a full
    // disk was asked for.
    int code = SQLITE_IOERR_WRITE;
    sqlite3_int64 room = 0;   // 0: no limit
    std::function<void(bool)> afterSync;
    bool once = false;
    bool failRemovals = false;
    bool loseRemovalAnswers = false;
    bool loseUnlockAnswers = false;
};

State& state()
{
    static State s;
    return s;
}

struct File {
    // Must stay the first member, since SQLite's sqlite3_file pointer is cast straight to File.
    sqlite3_file base;
    sqlite3_file* real;   // follows this struct in the same allocation
    bool journal;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// Counts one step; true when it must fail.
bool failsNow()
{
    State& s = state();
    if (s.failAt == 0)
        return false;
    ++s.steps;
    // With failAt 3, steps 1 and 2 pass and step 3 fails; step 4 fails too unless once is set.
    return s.once ? s.steps == s.failAt : s.steps >= s.failAt;
}

int xClose(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return realOf(f)->pMethods->xRead(realOf(f), buf, n, off); }
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off)
{
    if (failsNow())
        return state().code == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    // The limit applies to each file separately, journals included. With room 8192, a write of
    // 4096 bytes at offset 4096 ends exactly at the limit and passes; the same write at 8192 is
    // refused.
    if (state().room > 0 && off + n > state().room)
        return SQLITE_FULL;
    return realOf(f)->pMethods->xWrite(realOf(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (failsNow())
        return SQLITE_IOERR_TRUNCATE;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    if (failsNow())
        return SQLITE_IOERR_FSYNC;
    const int rc = realOf(f)->pMethods->xSync(realOf(f), flags);
    // The hook runs before SQLite learns that the sync succeeded, so it sees the moment between
    // this sync and SQLite's next step.
    if (rc == SQLITE_OK && state().afterSync)
        state().afterSync(reinterpret_cast<File*>(f)->journal);
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int xLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int xUnlock(sqlite3_file* f, int l)
{
    const int rc = realOf(f)->pMethods->xUnlock(realOf(f), l);
    // The lock really is released; only a success is turned into an error, and a real error passes
    // through unchanged.
    return rc == SQLITE_OK && state().loseUnlockAnswers ? SQLITE_IOERR_UNLOCK : rc;
}
int xCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    State& s = state();
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    // Clears pMethods, so that a real open which fails before setting it is seen below as having
    // nothing to close.
    std::memset(file->real, 0, size_t(s.real->szOsFile));
    const int rc = s.real->xOpen(s.real, name, file->real, flags, outFlags);
    // A file is closed through its methods even when opening failed.
    f->pMethods = file->real->pMethods ? &s.methods : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    // Refused before the real call, so the file stays on disk; this wins over loseRemovalAnswers,
    // which deletes first.
    if (state().failRemovals)
        return SQLITE_IOERR_DELETE;
    const int rc = state().real->xDelete(state().real, name, syncDir);
    return rc == SQLITE_OK && state().loseRemovalAnswers ? SQLITE_IOERR_DELETE : rc;
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return state().real->xAccess(state().real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return state().real->xFullPathname(state().real, name, n, out); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return state().real->xRandomness(state().real, n, out); }
int xSleep(sqlite3_vfs*, int us) { return state().real->xSleep(state().real, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return state().real->xCurrentTime(state().real, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return state().real->xGetLastError(state().real, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return state().real->xCurrentTimeInt64(state().real, out); }

} // namespace

FaultyDisk::FaultyDisk()
{
    State& s = state();
    // Looked up before registering, otherwise the layer would find itself and call itself without
    // end.
    s.real = sqlite3_vfs_find(nullptr);
    // Version 1 methods offer no shared memory or memory mapping, hence the null entries.
    s.methods = sqlite3_io_methods{1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
                                   xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    s.vfs = sqlite3_vfs{};
    s.vfs.iVersion = 2;
    // SQLite allocates this many bytes per handle: the wrapper, then the real handle that xOpen
    // places right after it.
    s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
    s.vfs.mxPathname = s.real->mxPathname;
    s.vfs.zName = "faulty-disk";
    s.vfs.xOpen = xOpen;
    s.vfs.xDelete = xDelete;
    s.vfs.xAccess = xAccess;
    s.vfs.xFullPathname = xFullPathname;
    s.vfs.xRandomness = xRandomness;
    s.vfs.xSleep = xSleep;
    s.vfs.xCurrentTime = xCurrentTime;
    s.vfs.xGetLastError = xGetLastError;
    s.vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    // The state outlives each FaultyDisk, so settings left by an earlier one are cleared before
    // SQLite can use the layer.
    heal();
    sqlite3_vfs_register(&s.vfs, 1);
}

FaultyDisk::~FaultyDisk()
{
    State& s = state();
    sqlite3_vfs_unregister(&s.vfs);
    sqlite3_vfs_register(s.real, 1);
}

void FaultyDisk::failFrom(int n, Fault fault)
{
    State& s = state();
    s.steps = 0;
    s.failAt = n;
    s.once = false;
    s.code = fault == Fault::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

void FaultyDisk::failOnce(int n, Fault fault)
{
    // Comes first because failFrom clears once.
    failFrom(n, fault);
    state().once = true;
}

void FaultyDisk::failRemovals() { state().failRemovals = true; }

void FaultyDisk::loseRemovalAnswers() { state().loseRemovalAnswers = true; }

void FaultyDisk::loseUnlockAnswers() { state().loseUnlockAnswers = true; }

void FaultyDisk::roomFor(long long bytes)
{
    state().room = bytes;
}

void FaultyDisk::heal()
{
    // Also stops the counting, so steps() must be read before healing.
    state().failAt = 0;
    state().steps = 0;
    state().room = 0;
    state().afterSync = nullptr;
    state().once = false;
    state().failRemovals = false;
    state().loseRemovalAnswers = false;
    state().loseUnlockAnswers = false;
}

void FaultyDisk::afterSync(std::function<void(bool journal)> hook) { state().afterSync = std::move(hook); }

// Steps count only while a failure is armed; a large n counts them without failing any.
int FaultyDisk::steps() const { return state().steps; }

} // namespace testing_support
