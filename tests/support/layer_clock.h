#pragma once

#include "platform/data/engine/sliced_result.h"
#include "platform/data/engine/staged_result.h"

#include <chrono>

namespace testing_support {

// Holds the data layer's clock-driven limits for the scope it lives in,
// then gives back the ones it found. A slice then ends at its count of
// rows, a sort of ties is never stopped and a direct try never times out:
// a loaded machine does not change which statements a test sees run.
// Each limit can be set to another value for the scope.
class LayerClockHeld {
public:
    LayerClockHeld()
    {
        data::detail::slicedReadTime = std::chrono::hours(1);
        data::detail::slicedSortLimit = std::chrono::hours(1);
        data::detail::stagingDirectLimit = std::chrono::hours(1);
    }
    ~LayerClockHeld()
    {
        data::detail::slicedReadTime = read_;
        data::detail::slicedSortLimit = sort_;
        data::detail::stagingDirectLimit = direct_;
    }
    LayerClockHeld(const LayerClockHeld&) = delete;
    LayerClockHeld& operator=(const LayerClockHeld&) = delete;

private:
    const std::chrono::microseconds read_ = data::detail::slicedReadTime;
    const std::chrono::microseconds sort_ = data::detail::slicedSortLimit;
    const std::chrono::microseconds direct_ = data::detail::stagingDirectLimit;
};

} // namespace testing_support
