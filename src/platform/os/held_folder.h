#pragma once

#include "platform/core/held_folder.h"

// The folder held by its descriptor (platform/core), as the OS layer's own.
namespace os {

using core::HeldFolder;

} // namespace os
