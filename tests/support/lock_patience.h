#pragma once

#include "platform/data/atomic.h"

#include <chrono>

namespace testing_support {

// How long a test process waits for another workstation before it is told
// (test_main.cpp sets it): a refusal comes soon, and it is the same refusal
// however long the wait, since the other workstation holds the file until
// the test lets it go.
inline constexpr std::chrono::milliseconds kTestLockPatience{1000};

// The process's lock patience for one span of a test: by default the
// program's own, for a test that shows a wait ending when the other
// workstation lets go (the release must come first, however slow the
// machine). Connections take the patience when they are made.
class LockPatience {
public:
    explicit LockPatience(std::chrono::milliseconds patience = data::kLockPatience) : before_(data::lockPatience())
    {
        data::setLockPatience(patience);
    }
    ~LockPatience() { data::setLockPatience(before_); }
    LockPatience(const LockPatience&) = delete;
    LockPatience& operator=(const LockPatience&) = delete;

private:
    std::chrono::milliseconds before_;
};

} // namespace testing_support
