#pragma once

namespace app {

// The system's font configuration (its setting files and the cache of its
// fonts) read on a thread of its own from the start of the process, while
// the window system starts, the data folder is settled and the database is
// opened. The toolkit finds it read when it first lists the fonts and takes
// it as it stands.
void comecaLeituraDasFontes();
// Waits for that reading to end; at once when none is under way. Called
// before the first window or box that draws text, so that the
// configuration is never read twice at once.
void esperaLeituraDasFontes();

} // namespace app
