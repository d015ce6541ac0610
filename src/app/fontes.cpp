#include "app/fontes.h"

#include "app/memoria_inicio.h"

#include <fontconfig/fontconfig.h>
#include <system_error>
#include <thread>

namespace app {

namespace {

struct LeituraDasFontes {
    std::thread linha;
    ~LeituraDasFontes()
    {
        if (linha.joinable())
            linha.join();
    }
};

LeituraDasFontes& leituraDasFontes()
{
    static LeituraDasFontes leitura;
    return leitura;
}

// What reading the configuration and the fonts' caches fills of the
// thread's memory, about.
constexpr std::size_t kMemoriaDasFontes = 1 << 20;

} // namespace

void comecaLeituraDasFontes()
{
    LeituraDasFontes& leitura = leituraDasFontes();
    if (leitura.linha.joinable())
        return;
    // The same default configuration the toolkit asks for, loaded once.
    try {
        leitura.linha = std::thread([] {
            reservaMemoriaDaLinha(kMemoriaDasFontes);
            FcInit();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the toolkit reads it when it first needs it.
    }
}

void esperaLeituraDasFontes()
{
    LeituraDasFontes& leitura = leituraDasFontes();
    if (leitura.linha.joinable())
        leitura.linha.join();
}

} // namespace app
