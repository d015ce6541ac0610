#pragma once

#include "platform/core/file_error.h"
#include "platform/core/held_folder.h"

// The folder held by its descriptor (platform/core), as the OS layer's own,
// and what a system error means for a file, in Portuguese.
namespace os {

using core::HeldFolder;
using core::systemCause;

} // namespace os
