#include "app/password.h"

#include <sodium.h>

// Linked into every test binary of the business folders: their processes
// hash passwords with the hashing library's least work and memory (the
// program keeps the interactive limits). Hashes and checks behave alike;
// only the time each hash takes differs.
namespace {
const bool custoDoHashDeTeste = [] {
    app::detail::setCustoDoHash(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    return true;
}();
} // namespace
