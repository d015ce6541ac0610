#include "app/base_antecipada.h"

#include "app/memoria_inicio.h"
#include "app/sobras.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/error.h"
#include "platform/os/folders.h"

#include <QFileInfo>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace app {

namespace {

struct LeituraDaBase {
    QString pasta;
    std::optional<data::Database> base;
    std::thread linha;
    // What the thread tells the main thread while it runs.
    std::mutex guarda;
    std::condition_variable mudou;
    bool pronta = false;
    std::optional<std::pair<QString, std::chrono::milliseconds>> espera;   // whom it waits for, and how long at most
    bool desistiu = false;
};

// The reading's own thread: its openings tell their waits to the start.
thread_local bool naLeitura = false;
// The wait of this thread's openings, told where it is shown.
thread_local EsperaNestaLinha* esperaDaLinha = nullptr;

// Never destroyed: the sequence takes what it holds at its start, and a
// handle left in it must not be closed at the process's end after the
// database layer's own statics are gone.
LeituraDaBase& leituraDaBase()
{
    static auto* leitura = new LeituraDaBase;
    return *leitura;
}

constexpr std::size_t kMemoriaDaLeitura = 3 << 20;

// The work of the thread: what the sequence checks before it opens the
// file, the opening, then the look for damage.
std::optional<data::Database> leBaseAntecipada(const QString& pasta)
{
    try {
        if (!QFileInfo::exists(os::findNoCase(pasta, QStringLiteral("DRAVIK.MDB"))) || haSobras(pasta))
            return std::nullopt;
        // The schema read, the pages the look for damage reads and what the
        // engine makes of them fill about this much of the thread's memory.
        reservaMemoriaDaLinha(kMemoriaDaLeitura);
        data::Database base = abreSemEsperar(db::databasePath(pasta));
        const int paciencia = base.busyTimeout();
        base.setBusyTimeout(0);
        base.probeForDamage();
        base.setBusyTimeout(paciencia);
        return base;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// What an opening of any thread tells while it waits out another
// workstation's record: the reading's goes to the start that takes it, one
// on a thread with an EsperaNestaLinha to that; others wait.
bool avisaEspera(const QString& estacao, std::chrono::milliseconds maximo)
{
    if (naLeitura) {
        LeituraDaBase& leitura = leituraDaBase();
        {
            const std::lock_guard<std::mutex> lock(leitura.guarda);
            if (leitura.desistiu)
                return false;
            leitura.espera.emplace(estacao, maximo);
        }
        leitura.mudou.notify_all();
        return true;
    }
    EsperaNestaLinha* const espera = esperaDaLinha;
    if (!espera || !espera->enquantoEspera_)
        return true;
    if (!espera->desistiu_ && !espera->enquantoEspera_(estacao, maximo))
        espera->desistiu_ = true;
    return !espera->desistiu_;
}

namespace {

void instalaAvisoDeEspera()
{
    static const bool instalado = [] {
        data::setOpeningWait(&avisaEspera);
        return true;
    }();
    (void)instalado;
}

} // namespace

EsperaNestaLinha::EsperaNestaLinha(EsperaDaBase enquantoEspera)
    : enquantoEspera_(std::move(enquantoEspera)), antes_(esperaDaLinha)
{
    instalaAvisoDeEspera();
    esperaDaLinha = this;
}

EsperaNestaLinha::~EsperaNestaLinha() { esperaDaLinha = antes_; }

void antecipaBase(const QString& caminhoDados)
{
    LeituraDaBase& leitura = leituraDaBase();
    if (caminhoDados.isEmpty() || (leitura.linha.joinable() && leitura.pasta == caminhoDados))
        return;
    // A reading begun for another folder is let go.
    if (leitura.linha.joinable())
        leitura.linha.join();
    leitura.base.reset();
    leitura.pasta.clear();
    {
        const std::lock_guard<std::mutex> lock(leitura.guarda);
        leitura.pronta = false;
        leitura.espera.reset();
        leitura.desistiu = false;
    }
    instalaAvisoDeEspera();
    try {
        leitura.linha = std::thread([&leitura, pasta = caminhoDados] {
            naLeitura = true;
            std::optional<data::Database> base = leBaseAntecipada(pasta);
            {
                const std::lock_guard<std::mutex> lock(leitura.guarda);
                leitura.base = std::move(base);
                leitura.pronta = true;
            }
            leitura.mudou.notify_all();
        });
        leitura.pasta = caminhoDados;
    } catch (const std::system_error&) {
        // No thread to be had: the sequence does it all in its turn.
    }
}

std::optional<data::Database> tomaBaseAntecipada(const QString& caminhoDados, const EsperaDaBase& enquantoEspera,
                                                 bool* desistiu)
{
    LeituraDaBase& leitura = leituraDaBase();
    if (leitura.linha.joinable()) {
        std::unique_lock<std::mutex> lock(leitura.guarda);
        while (!leitura.pronta) {
            if (!leitura.espera || !enquantoEspera || leitura.desistiu) {
                leitura.mudou.wait_for(lock, std::chrono::milliseconds(100));
                continue;
            }
            const auto [estacao, maximo] = *leitura.espera;
            lock.unlock();
            const bool segue = enquantoEspera(estacao, maximo);
            lock.lock();
            if (!segue) {
                leitura.desistiu = true;
                if (desistiu && leitura.pasta == caminhoDados)
                    *desistiu = true;
            } else {
                leitura.mudou.wait_for(lock, std::chrono::milliseconds(100));
            }
        }
        lock.unlock();
        leitura.linha.join();
    }
    std::optional<data::Database> base = std::move(leitura.base);
    leitura.base.reset();
    const bool mesmaPasta = leitura.pasta == caminhoDados;
    leitura.pasta.clear();
    if (!mesmaPasta)
        return std::nullopt;
    return base;
}

} // namespace app
