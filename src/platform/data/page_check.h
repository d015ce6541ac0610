// The structure of a database file's pages as the check of a whole file
// reads them (page_check.cpp): the layout of each page of a tree, the
// size of a cell on it, and the use of every page of the file by exactly
// one tree, overflow chain or the freelist.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <memory>
#include <vector>

namespace data::detail {

class ArquivoDoMotor;

inline quint32 doisBytes(const unsigned char* p) { return quint32(p[0]) << 8 | p[1]; }
inline quint32 quatroBytes(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// Reads a variable-length integer at `p`, not past `fim`; false when cut.
inline bool leVarint(const unsigned char*& p, const unsigned char* fim, quint64& v)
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

// The bytes of a payload of `tamanho` bytes that its cell keeps on its
// page (the rest goes to overflow pages), on pages of `util` usable bytes;
// `folhaDeTabela`: a table's leaf cell, which keeps more of it there than
// an index's cell does.
quint64 cargaLocal(quint64 tamanho, bool folhaDeTabela, quint32 util);

// Checks the layout of the tree page at `p` (its header at `h`: 100 on
// page 1, else 0) of `util` usable bytes, a leaf or not, of a table or of
// an index: the cell pointer array and every cell inside the content area,
// each cell whole on the page, the freeblocks in order, inside it and
// apart, no two of cells and freeblocks sharing a byte, and the page's
// count of fragmented bytes equal to the bytes neither holds. `trechos` is
// room for the work. False at the first fault.
bool confereLayout(const unsigned char* p, int h, bool folha, bool tabela, quint32 util, std::vector<quint32>& trechos);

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

} // namespace data::detail
