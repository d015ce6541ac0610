#include "app/memoria_inicio.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int kBlocoDoHeap = 4 << 20;
constexpr int kLivreGuardado = 8 << 20;

std::atomic<bool> ajustada{false};

} // namespace

void ajustaMemoriaDoPrograma()
{
    if (mallopt(M_MMAP_THRESHOLD, kBlocoDoHeap) == 1 && mallopt(M_TRIM_THRESHOLD, kLivreGuardado) == 1)
        ajustada = true;
}

void reservaMemoriaDaLinha(std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (!ajustada || bytes == 0 || bytes >= std::size_t(kBlocoDoHeap))
        return;
    // A block from this thread's heap, mapped whole, then given back to the
    // heap, which keeps it for what the thread allocates next.
    void* bloco = std::malloc(bytes);
    if (!bloco)
        return;
    const auto pagina = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto inicio = (reinterpret_cast<std::uintptr_t>(bloco) + pagina - 1) & ~(pagina - 1);
    const auto fim = (reinterpret_cast<std::uintptr_t>(bloco) + bytes) & ~(pagina - 1);
    if (fim > inicio)
        madvise(reinterpret_cast<void*>(inicio), fim - inicio, MADV_POPULATE_WRITE);   // an older system refuses: no harm
    std::free(bloco);
#else
    (void)bytes;
#endif
}

} // namespace app
