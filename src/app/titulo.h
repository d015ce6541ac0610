#pragma once

#include <QString>

namespace app {

// The product's title: every window's caption begins with it and every
// message box bears it, spelt this one way.
inline QString titulo() { return QStringLiteral("Quelvo & Riradirozod"); }

} // namespace app
