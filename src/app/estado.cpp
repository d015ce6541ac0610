/*
 * Builds the shared state on first use; a reset assigns into that same object, so held references
 * stay valid.
 */
#include "app/estado.h"

namespace app {

namespace {
Estado& instance()
{
    static Estado e;
    return e;
}
} // namespace

Estado& estado() { return instance(); }

void resetEstado() { instance() = Estado(); }

} // namespace app
