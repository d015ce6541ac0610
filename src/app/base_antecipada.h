#pragma once

#include "platform/data/database.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace app {

// The database of the data folder opened and looked over for damage on a
// thread of its own while the main window is made, ahead of the start
// sequence that does the same next. Only a file in place with nothing left
// over to settle is read ahead, and that reading waits for no lock and
// settles nothing: a file missing, with leftovers, held alone elsewhere,
// locked, damaged or unreadable is left to the sequence, which meets it in
// its own order and says what it finds there. Called again for the same
// folder, it goes on with the reading begun; for another, it begins anew.
void antecipaBase(const QString& caminhoDados);

// What the start does while the reading waits for another workstation's
// record in the lock file to stand still (one that ended without closing):
// `estacao` is its name, `maximo` the most the wait may still last. Called
// on the main thread a few times a second, it shows the wait and lets the
// clerk give up: false gives up.
using EsperaDaBase = std::function<bool(const QString& estacao, std::chrono::milliseconds maximo)>;

// While this lives, an opening on the thread that made it (the start's
// own, once the reading ahead is over) tells its wait for another
// workstation's record to `enquantoEspera`, as the reading's does; when
// that gives up, the opening fails at once (3050) and desistiu() says so.
class EsperaNestaLinha {
public:
    explicit EsperaNestaLinha(EsperaDaBase enquantoEspera);
    ~EsperaNestaLinha();
    EsperaNestaLinha(const EsperaNestaLinha&) = delete;
    EsperaNestaLinha& operator=(const EsperaNestaLinha&) = delete;
    bool desistiu() const { return desistiu_; }

private:
    friend bool avisaEspera(const QString& estacao, std::chrono::milliseconds maximo);
    EsperaDaBase enquantoEspera_;
    EsperaNestaLinha* antes_;
    bool desistiu_ = false;
};

// Waits for the reading begun for `caminhoDados` and answers its handle,
// looked over and found sound; nothing when none was begun for that folder
// or it gave up. While the reading waits out another workstation's record,
// `enquantoEspera` is called; when it gives up, the reading ends at once and
// `desistiu` (when given) is set. The main thread uses no database from
// antecipaBase until this returns.
std::optional<data::Database> tomaBaseAntecipada(const QString& caminhoDados, const EsperaDaBase& enquantoEspera = {},
                                                 bool* desistiu = nullptr);

} // namespace app
