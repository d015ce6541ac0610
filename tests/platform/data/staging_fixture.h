#pragma once

// Tests of results read over private copies: another workstation (a real
// process) with the file open, whose saves wait at most 20 ms before they
// are refused; a hook between two slices of a copy; and every statement
// stopped at once when run directly, so that each runs over the copies.

#include "fixture.h"
#include "platform/data/engine/staged_result.h"
#include "support/peer.h"

#include <chrono>
#include <functional>

class StagingTest : public DataTest {
protected:
    // Called between two slices of a copy; empty by default.
    static inline std::function<void()> betweenSlices;

    // After the derived test's tables are made.
    void SetUp() override
    {
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
        // A save that had to wait for a whole statement would be refused.
        ASSERT_EQ(peer_.send(QStringLiteral("timeout 20")), "ok");
        data::detail::stagingSliceHook = [] {
            if (betweenSlices)
                betweenSlices();
        };
        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
    }
    void TearDown() override
    {
        data::detail::stagingSliceHook = nullptr;
        data::detail::stagingDirectLimit = limitBefore_;
        betweenSlices = nullptr;
    }

    // The private copies there are now, in the order they were made.
    QStringList copyTables()
    {
        QStringList copies;
        for (auto rs = db_.query(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table' "
                                                "AND name LIKE 'copy$%' ORDER BY name"));
             !rs.eof(); rs.moveNext())
            copies << rs.value(0).toString();
        return copies;
    }

    const std::chrono::microseconds limitBefore_ = data::detail::stagingDirectLimit;

    testing_support::Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};
