#pragma once

#include "platform/core/entries.h"

// Entries of folders that other programs may write to (platform/core), as
// the OS layer's own.
namespace os {

using core::entryExists;
using core::isLink;
using core::isRealFolder;
using core::isRealFile;
using core::removeEntry;
using core::openNewFile;
using core::removeEntryAt;
using core::openNewFileAt;
using core::forEachEntry;
using core::removeInside;

} // namespace os
