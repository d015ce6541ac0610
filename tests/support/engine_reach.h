#pragma once

#include "platform/core/held_folder.h"
#include "platform/data/engine_files.h"

#include <QFileInfo>
#include <QString>

namespace testing_support {

// The folder of the file `path` held for the engine while this lives: the
// engine opens nothing outside the folders held, so a test's own connection
// past the layer (sqlite3_open_v2) reaches the file, its journal and its
// temporary files while one of these stands for it.
class EngineReach {
public:
    explicit EngineReach(const QString& path) : folder_(core::HeldFolder::open(QFileInfo(path).absolutePath())) {}

private:
    data::detail::EngineFolder folder_;
};

} // namespace testing_support
