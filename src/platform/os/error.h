#pragma once

#include "platform/core/file_error.h"

// The numbers and texts of file and folder failures (platform/core), as the
// OS layer's own.
namespace os {

namespace err = core::err;
using core::describe;
using core::fail;

} // namespace os
