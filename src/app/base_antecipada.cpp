#include "app/base_antecipada.h"

#include "app/memoria_inicio.h"
#include "app/sobras.h"
#include "db/schema_check.h"
#include "platform/data/error.h"
#include "platform/os/folders.h"

#include <QFileInfo>
#include <system_error>
#include <thread>

namespace app {

namespace {

struct LeituraDaBase {
    QString pasta;
    std::optional<data::Database> base;
    std::thread linha;
};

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
    try {
        leitura.linha = std::thread([&leitura, pasta = caminhoDados] { leitura.base = leBaseAntecipada(pasta); });
        leitura.pasta = caminhoDados;
    } catch (const std::system_error&) {
        // No thread to be had: the sequence does it all in its turn.
    }
}

std::optional<data::Database> tomaBaseAntecipada(const QString& caminhoDados)
{
    LeituraDaBase& leitura = leituraDaBase();
    if (leitura.linha.joinable())
        leitura.linha.join();
    std::optional<data::Database> base = std::move(leitura.base);
    leitura.base.reset();
    const bool mesmaPasta = leitura.pasta == caminhoDados;
    leitura.pasta.clear();
    if (!mesmaPasta)
        return std::nullopt;
    return base;
}

} // namespace app
