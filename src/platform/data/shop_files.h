// The file layer the engine reaches the shop's database through
// (shop_files.cpp): it stands between the engine and the system's file
// layer, owns every call on the database file and its journal, and knows
// no other name.
#pragma once

#include "platform/core/held_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace data::detail {

// What the layer's calls on the shop's file pass before they reach it.
class FileGate {
public:
    virtual ~FileGate() = default;
    // True when a call may reach the file now; false fails it.
    virtual bool pass() noexcept = 0;
    // As pass(), once the place has been confirmed at the share itself
    // now (one look, whatever the last confirmation's age).
    virtual bool confirm() noexcept { return pass(); }
};

// The shop's database file as its file objects know it: the folder held,
// the file's name in it and the gate every call passes. Shared by the
// opening that made it and every file object of the engine's on the file;
// once shut(), every call of those objects fails (but letting go of a
// lock and closing), whatever outlives the opening.
class ShopPlace {
public:
    ShopPlace(const core::HeldFolder& folder, const QString& name, FileGate* gate);
    ShopPlace(const ShopPlace&) = delete;
    ShopPlace& operator=(const ShopPlace&) = delete;

    const core::HeldFolder& folder() const { return folder_; }
    const QString& name() const { return name_; }
    // The folder is a share's (FUSE, NFS, SMB/CIFS): each write of the
    // file and its journal has reached the server when its call returns.
    bool throughShare() const { return throughShare_; }
    bool pass() noexcept
    {
        FileGate* const gate = gate_.load();
        return gate && gate->pass();
    }
    bool confirm() noexcept
    {
        FileGate* const gate = gate_.load();
        return gate && gate->confirm();
    }
    void shut() noexcept { gate_.store(nullptr); }

private:
    core::HeldFolder folder_;
    QString name_;
    bool throughShare_ = false;
    std::atomic<FileGate*> gate_;
};

// True when the folder open at `fd` is a share's: FUSE (sshfs), NFS,
// SMB/CIFS.
bool isShareFolder(int fd);

// The name of the layer among the engine's file systems (registered once).
// Throws Error 75 saying so where the engine's system calls cannot be
// taken (guardEngineFiles()).
const char* shopVfs();

// While this lives, the database file the engine opens on this thread
// through shopVfs() is `place`'s, reached through the engine's file system
// named `below` (its default when none). A database file opened there
// without a place is refused (but for a pinned copy, engine_files.h): the
// layer never opens the shop's file ungated.
class OpeningThrough {
public:
    explicit OpeningThrough(std::shared_ptr<ShopPlace> place, const char* below = nullptr);
    ~OpeningThrough();
    OpeningThrough(const OpeningThrough&) = delete;
    OpeningThrough& operator=(const OpeningThrough&) = delete;
};

// True when the database file of `db` is open through the layer, with a
// gate: a connection without one is refused.
bool isGated(sqlite3* db);

// What the engine wrote to the database file of `db` itself (not its
// journal) since the last call: whether anything, and the change counter
// (bytes 24-27) it last wrote, when it wrote them whole.
struct Written {
    bool any = false;
    std::optional<quint32> counter;
};
Written takeWritten(sqlite3* db);

// The journals found at the shop's journal's name that named another file
// to replay with them (which this system never writes) and were set aside
// in the backup folder, not replayed, since the last call: a sentence each
// that names the journal, where it now is and why.
QStringList takeSetAsideJournals();

} // namespace data::detail
