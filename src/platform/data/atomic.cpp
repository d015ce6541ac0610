#include "platform/data/atomic.h"

#include "platform/data/database.h"
#include "platform/data/error.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <iterator>
#include <thread>

namespace data {

namespace {

LockWait& lockWait()
{
    static LockWait wait;
    return wait;
}

void pauseFor(std::chrono::milliseconds pause)
{
    if (lockWait())
        lockWait()(pause);
    else
        std::this_thread::sleep_for(pause);
}

} // namespace

void setLockWait(LockWait wait) { lockWait() = std::move(wait); }

namespace {
std::chrono::milliseconds& patienceSetting()
{
    static std::chrono::milliseconds patience = kLockPatience;
    return patience;
}
} // namespace

std::chrono::milliseconds lockPatience() { return patienceSetting(); }
void setLockPatience(std::chrono::milliseconds patience) { patienceSetting() = patience; }

UnitOutcomeUnknown::UnitOutcomeUnknown(const Error& cause)
    : Error(cause.number(),
            QStringLiteral("não foi possível saber se a gravação ficou no arquivo (%1); confira se ela está lá antes "
                           "de gravar de novo")
                .arg(cause.description().isEmpty() ? cause.message() : cause.description()),
            cause.engineCode())
{
}

namespace {

// The units' marks: a row each, written inside the unit (so it stands in
// the file exactly when the unit does), the latest kUnitsKept kept. A mark
// is a real (the moment) and a blob of 32 bytes (the unit's own): a record
// of that shape fits no table of the shop's, so a repair that reads pages
// one by one never takes a mark for another table's row, nor one of those
// for a mark.
const QString kUnits = QStringLiteral("\"%1\"").arg(QLatin1String(detail::kUnitMarks));
constexpr qint64 kUnitsKept = 1000;

void markUnit(Database& db, const QString& token)
{
    const QString insert = QStringLiteral("INSERT INTO %1 (at, mark) VALUES (?, CAST(? AS BLOB))").arg(kUnits);
    const Values values{double(QDateTime::currentMSecsSinceEpoch()), token};
    try {
        db.execute(insert, values);
    } catch (const Error& e) {
        if (e.number() != err::TableNotFound)
            throw;
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (at REAL NOT NULL, mark BLOB NOT NULL)").arg(kUnits));
        db.execute(insert, values);
    }
    // One unit in 256 lets the oldest marks go.
    if (token.startsWith(QLatin1String("00")))
        db.execute(QStringLiteral("DELETE FROM %1 WHERE rowid <= (SELECT max(rowid) FROM %1) - ?").arg(kUnits),
                   {kUnitsKept});
}

// Whether the unit that wrote `token` in the file at `path` stands there,
// read once the file can be read: through the handle this process holds,
// or one opened anew where that one was shut.
UnitOutcome unitOutcome(const QString& path, const QString& token)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + lockPatience();
    std::chrono::milliseconds pause{20};
    for (;;) {
        try {
            Database file = Database::open(path);
            if (file.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"),
                            {QString::fromLatin1(detail::kUnitMarks)})
                    .toInt()
                == 0)
                return UnitOutcome::NotSaved;
            return file.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE mark = CAST(? AS BLOB)").arg(kUnits),
                               {token})
                           .toInt()
                       > 0
                     ? UnitOutcome::Saved
                     : UnitOutcome::NotSaved;
        } catch (const Error& e) {
            if (!isLockError(e.number()) || Clock::now() + pause >= deadline)
                return UnitOutcome::Unknown;
        }
        pauseFor(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds{250});
    }
}

// 16 random bytes, as 32 hexadecimal digits (a blob of their text).
QString newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

} // namespace

void runAtomically(Database& db, const std::function<void()>& work) { runAtomically(db, work, lockPatience()); }

void runAtomically(Database& db, const std::function<void()>& work, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const bool outermost = db.transactionDepth() == 0;
    const auto deadline = Clock::now() + patience;
    std::chrono::milliseconds pause{20};
    for (;;) {
        const QString token = outermost ? newToken() : QString();
        bool committing = false;
        try {
            Transaction t(db);
            work();
            if (outermost)
                markUnit(db, token);
            committing = true;
            t.commit();
            return;
        } catch (const Error& e) {
            // The transaction has been rolled back by now (its destructor).
            // A commit refused by a lock wrote nothing; any other failure of
            // the commit is told as the file has it.
            if (committing && outermost && !isLockError(e.number())) {
                switch (unitOutcome(db.path(), token)) {
                case UnitOutcome::Saved:
                    return;
                case UnitOutcome::NotSaved:
                    throw;
                case UnitOutcome::Unknown:
                    throw UnitOutcomeUnknown(e);
                }
            }
            if (!outermost || !isLockError(e.number()) || Clock::now() + pause >= deadline)
                throw;
        }
        pauseFor(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds{250});
    }
}

} // namespace data
