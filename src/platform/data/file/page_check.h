// The structure of a database file's pages as the check of a whole file
// reads them (page_check.cpp): the layout of each page of a tree, the
// size of a cell on it, and the use of every page of the file by exactly
// one tree, overflow chain or the freelist.
#pragma once

#include "platform/data/file/batched_files.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

namespace data::detail {

inline quint32 doisBytes(const unsigned char* p) { return quint32(p[0]) << 8 | p[1]; }
inline quint32 quatroBytes(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// leVarint() where its first bytes do not settle it: the integer read a
// byte at a time.
[[gnu::noinline]] inline bool leVarintLongo(const unsigned char*& p, const unsigned char* fim, quint64& v)
{
    v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= fim)
            return false;
        const unsigned char b = *p++;
        if (i == 8) {
            v = (v << 8) | b;
            return true;
        }
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

// Reads a variable-length integer at `p`, not past `fim`; false when cut.
[[gnu::always_inline]] inline bool leVarint(const unsigned char*& p, const unsigned char* fim, quint64& v)
{
    // Most are of one, two or three bytes (a row id below 2,097,152).
    if (fim - p >= 3) {
        if (!(p[0] & 0x80)) {
            v = p[0];
            ++p;
            return true;
        }
        if (!(p[1] & 0x80)) {
            v = quint64(p[0] & 0x7f) << 7 | p[1];
            p += 2;
            return true;
        }
        if (!(p[2] & 0x80)) {
            v = quint64(p[0] & 0x7f) << 14 | quint64(p[1] & 0x7f) << 7 | p[2];
            p += 3;
            return true;
        }
    }
    return leVarintLongo(p, fim, v);
}

// The most bytes of a payload that its cell keeps whole on its page, on
// pages of `util` usable bytes; `folhaDeTabela`: a table's leaf cell,
// which keeps more of it there than an index's cell does.
inline quint64 maximoLocal(bool folhaDeTabela, quint32 util)
{
    const quint64 u = util;
    return folhaDeTabela ? u - 35 : (u - 12) * 64 / 255 - 23;
}

// The bytes of a payload of `tamanho` bytes that its cell keeps on its
// page (the rest goes to overflow pages): all of them up to
// maximoLocal().
inline quint64 cargaLocal(quint64 tamanho, bool folhaDeTabela, quint32 util)
{
    const quint64 u = util;
    const quint64 maximo = maximoLocal(folhaDeTabela, util);
    if (tamanho <= maximo)
        return tamanho;
    const quint64 minimo = (u - 12) * 32 / 255 - 23;
    const quint64 aqui = minimo + (tamanho - minimo) % (u - 4);
    return aqui > maximo ? minimo : aqui;
}

// A cell of a tree page, as confereLayout() reads it.
struct Celula {
    quint32 filho = 0;                       // the page before it (an inner page's)
    quint64 chave = 0;                       // its row id (a table's cell)
    quint64 tamanho = 0;                     // the bytes of its payload
    quint64 local = 0;                       // of them, those on its page
    quint32 bytes = 0;                       // the bytes the cell takes on its page
    const unsigned char* carga = nullptr;    // where the payload starts
};

// Checks the layout of the tree page at `p` (its header at `h`: 100 on
// page 1, else 0) of `util` usable bytes, a leaf or not, of a table or of
// an index: the cell pointer array and every cell inside the content area,
// each cell whole on the page, the freeblocks in order, inside it and
// apart, no two of cells and freeblocks sharing a byte, and the page's
// count of fragmented bytes equal to the bytes neither holds. `celulas`
// gets the page's cells in order; `bytes` is room for the work. False at
// the first fault.
bool confereLayout(const unsigned char* p, int h, bool folha, bool tabela, quint32 util, std::vector<quint64>& bytes,
                   std::vector<Celula>& celulas);

// The descriptor of the file `arquivo` that the engine's own file system
// for this system opened at `caminho`: -1 when another file system stands
// under the copy's or the descriptor does not hold that file.
int descritorDe(sqlite3_file* arquivo, const QByteArray& caminho);

// The use of each page of a file of `total` pages of `tamanho` bytes,
// marked by the walks of its trees from as many threads as there are, then
// by the walk of its freelist: every page must be used exactly once. The
// page holding the file's lock bytes (in a file over 1 GB) is used by
// none, and counts as used.
class UsoDasPaginas {
public:
    UsoDasPaginas(quint32 total, int tamanho);

    // Marks `pagina` used; false when it is not a page of the file or was
    // used before.
    bool usa(quint32 pagina)
    {
        return pagina >= 1 && pagina <= total_ && !usadas_[pagina].exchange(true, std::memory_order_relaxed);
    }

    // Walks the freelist the file's header names, marking its trunk and
    // leaf pages (pages of `util` usable bytes read from `arquivo`): false
    // when a page of it is out of the file or used before, a trunk counts
    // more leaves than it can hold, or the chain holds other than the
    // number of pages the header records.
    bool usaLivres(ArquivoDoMotor& arquivo, quint32 util);

    // True when every page of the file has been used.
    bool todasUsadas() const;

private:
    quint32 total_;
    int tamanho_;
    std::unique_ptr<std::atomic<bool>[]> usadas_;
};

// The file's pages as the walks read them.
struct Paginas {
    QByteArray caminho;
    int tamanho = 0;     // bytes a page
    int util = 0;        // of them, those the trees use (the rest is reserved)
    quint32 total = 0;   // pages in the file
    UsoDasPaginas* uso = nullptr;   // each page marked as a walk reads it
};

// Walks one tree of the file in its order, handing each entry (a table's
// row, with its row id, or an index's entry) to a callback, and checks
// the tree's structure on the way: every page of it, and of its cells'
// overflow chains, marked used in the file's pages (`Paginas::uso`: a page
// outside the file or used before fails), each of the tree's kind and laid
// out as the engine lays pages out (confereLayout()), every leaf at the
// same depth, each overflow chain exactly as long as its payload needs,
// and a table's row ids strictly increasing, each inside the bounds the
// keys of the pages above it set.
class LeitorDeArvore {
    static constexpr size_t kNiveis = 64;

public:
    explicit LeitorDeArvore(const Paginas& paginas) : paginas_(paginas), arquivo_(paginas.caminho) {}

    // Walks the tree whose root is `raiz`, a table's (`tabela`) or an
    // index's, calling `entrada(rowid, registro)` for each entry in order
    // (an index's entries have no row id of the tree's: 0); false at the
    // first fault, or when `entrada` returns false. The bytes of an entry
    // stay as they are until the call for the entry after the next: the
    // entry before is still on a page of its own level of the tree, or
    // gathered in a buffer of its own.
    template <class F>
    bool percorre(quint32 raiz, bool tabela, F&& entrada)
    {
        profundidade_ = -1;
        return arquivo_.aberto() && paginas_.tamanho > 0 && paginas_.uso && desce(raiz, tabela, 0, {}, entrada);
    }

    // The kind of the tree whose root is `raiz`, as its root page says:
    // false when it is no tree's page.
    bool tipoDaRaiz(quint32 raiz, bool& tabela)
    {
        unsigned char tipo = 0;
        if (raiz < 1 || raiz > paginas_.total
            || !arquivo_.le(&tipo, 1, sqlite3_int64(raiz - 1) * paginas_.tamanho + (raiz == 1 ? 100 : 0)))
            return false;
        tabela = tipo == 13 || tipo == 5;
        return tabela || tipo == 10 || tipo == 2;
    }

private:
    // The row ids a table's page may hold: after `de` (when `comDe`), up
    // to `ate` (when `comAte`).
    struct Limites {
        qint64 de = 0, ate = 0;
        bool comDe = false, comAte = false;
        bool dentro(qint64 id) const { return (!comDe || id > de) && (!comAte || id <= ate); }
    };

    // Page `pagina`, read into `buffer`; nullptr when it cannot be read.
    const unsigned char* pagina(quint32 pagina, std::vector<unsigned char>& buffer);
    // Page `pagina` of level `nivel` of the tree: read ahead with the
    // pages after it in `filhos_[nivel]` when it is the next of them,
    // else read into `buffer` (pagina()).
    const unsigned char* paginaDoNivel(quint32 pagina, size_t nivel, std::vector<unsigned char>& buffer);
    // The children of the inner page at level `nivel` of the tree, in the
    // order the walk goes down to them, for paginaDoNivel() at the level
    // below.
    void anotaFilhos(size_t nivel, const unsigned char* p, int h, const std::vector<Celula>& celulas);

    // The payload of `tamanho` bytes whose first bytes are at `local` on a
    // page ending at `fimDaPagina`, gathered with its overflow pages when
    // it does not fit (`folhaDeTabela`: a table's leaf cell, which keeps
    // more of it on its page than an index's cell does); each overflow
    // page marked used, the chain exactly as long as the payload needs.
    bool carga(const unsigned char* local, const unsigned char* fimDaPagina, quint64 tamanho, bool folhaDeTabela,
               std::string_view& registro);

    template <class F>
    bool desce(quint32 pagina, bool tabela, size_t nivel, Limites limites, F& entrada)
    {
        // A tree is never deeper than the engine lets it grow.
        if (nivel >= kNiveis || !paginas_.uso->usa(pagina))
            return false;
        std::vector<Celula>& celulas = celulas_[nivel];
        const unsigned char* const p = paginaDoNivel(pagina, nivel, niveis_[nivel]);
        if (!p)
            return false;
        const unsigned char* const fim = p + paginas_.util;
        const int h = pagina == 1 ? 100 : 0;
        const int tipo = p[h];
        const bool folha = tipo == (tabela ? 13 : 10);
        if ((!folha && tipo != (tabela ? 5 : 2))
            || !confereLayout(p, h, folha, tabela, quint32(paginas_.util), ocupados_, celulas))
            return false;
        if (!folha)
            anotaFilhos(nivel, p, h, celulas);
        if (folha) {
            if (profundidade_ < 0)
                profundidade_ = int(nivel);
            else if (profundidade_ != int(nivel))
                return false;
        }
        for (const Celula& c : celulas) {
            if (!folha) {
                if (tabela) {
                    // The key of an inner page of a table: the largest row
                    // id of the child before it.
                    if (!limites.dentro(qint64(c.chave)))
                        return false;
                    Limites doFilho = limites;
                    doFilho.ate = qint64(c.chave);
                    doFilho.comAte = true;
                    if (!desce(c.filho, tabela, nivel + 1, doFilho, entrada))
                        return false;
                    limites.de = qint64(c.chave);
                    limites.comDe = true;
                    continue;
                }
                if (!desce(c.filho, tabela, nivel + 1, {}, entrada))
                    return false;
            }
            if (tabela) {
                if (!limites.dentro(qint64(c.chave)))
                    return false;
                limites.de = qint64(c.chave);
                limites.comDe = true;
            }
            // A payload whole on its page lies inside it: confereLayout()
            // found the cell so.
            std::string_view registro(reinterpret_cast<const char*>(c.carga), size_t(c.local));
            if ((c.local != c.tamanho && !carga(c.carga, fim, c.tamanho, tabela, registro))
                || !entrada(qint64(c.chave), registro))
                return false;
        }
        return folha || desce(quatroBytes(p + h + 8), tabela, nivel + 1, limites, entrada);
    }

    const Paginas& paginas_;
    ArquivoDoMotor arquivo_;
    int profundidade_ = -1;   // the depth of the leaves, once one is reached
    // A page per level of the tree, and its cells; a tree is never deeper
    // than these levels.
    std::vector<unsigned char> niveis_[kNiveis];
    std::vector<Celula> celulas_[kNiveis];
    std::vector<quint64> ocupados_;
    std::vector<char> juntadas_[2];   // used in turn, the latest at `juntada_`
    int juntada_ = 0;
    std::vector<unsigned char> transbordo_;
    // The pages of each level below an inner page, read ahead a run at a
    // time in one call to the system: `paginas` in the order the walk goes
    // down to them, the next at `proxima`, those from `lido` up to `ate` in
    // the run held (each run in one of the two buffers of the level,
    // `vez`, in turn, so that the entry before the first of a run stays
    // where it was read); `lidas` tells which of the run were read whole.
    struct Filhos {
        std::vector<quint32> paginas;
        size_t proxima = 0, lido = 0, ate = 0;
        int vez = 0;
        std::vector<char> lidas;
    };
    std::unique_ptr<Filhos[]> filhos_;
    int descritor_ = -2;   // the file's descriptor for runs of reads; -1: none, -2: not looked for
};

} // namespace data::detail
