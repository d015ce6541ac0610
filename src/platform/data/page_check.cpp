// The structure of a database file's pages, as the check of a whole file
// walks them.

#include "platform/data/page_check.h"

#include "platform/data/batched_files.h"

#include <algorithm>
#include <sqlite3.h>

namespace data::detail {

namespace {

// The byte at which the engine takes its file locks: the page holding it
// is never part of the database.
constexpr quint64 kBytesDeTrava = 0x40000000;

// The bytes of the cell at `c` on a page ending at `fim`, its parts read
// into `celula`; 0 when the cell runs past the page.
template <bool folha, bool tabela>
[[gnu::always_inline]] inline quint32 tamanhoDaCelula(const unsigned char* c, const unsigned char* fim, quint32 util,
                                                      quint64 maximo, Celula& celula)
{
    const unsigned char* p = c;
    celula.chave = celula.tamanho = celula.local = 0;
    if constexpr (!folha) {
        celula.filho = quatroBytes(p);
        p += 4;
        if constexpr (tabela)
            return leVarint(p, fim, celula.chave) ? quint32(p - c) : 0;
    }
    if (!leVarint(p, fim, celula.tamanho) || (tabela && !leVarint(p, fim, celula.chave)))
        return 0;
    celula.carga = p;
    // A payload no larger than `maximo` is whole on the page.
    const quint64 local = celula.tamanho <= maximo ? celula.tamanho : cargaLocal(celula.tamanho, tabela, util);
    celula.local = local;
    quint64 bytes = quint64(p - c) + local + (local < celula.tamanho ? 4 : 0);
    // The engine never keeps a cell shorter than a freeblock's header.
    bytes = std::max<quint64>(bytes, 4);
    return bytes <= quint64(fim - c) ? quint32(bytes) : 0;
}

// confereLayout() for one kind of page, known here.
template <bool folha, bool tabela>
bool confereLayoutDe(const unsigned char* p, int h, quint32 util, std::vector<quint64>& bytes, std::vector<Celula>& celulas)
{
    const quint32 quantas = doisBytes(p + h + 3);
    const quint32 ponteiros = quint32(h) + (folha ? 8 : 12);
    const quint32 primeira = ponteiros + 2 * quantas;
    const quint32 topo = doisBytes(p + h + 5) == 0 ? 65536 : doisBytes(p + h + 5);
    if (primeira > topo || topo > util)
        return false;
    // The bytes of the content area that a cell or a freeblock holds, a
    // bit each: none may be held twice.
    bytes.resize(size_t(util + 63) / 64);
    // `n` is at least 4 (a cell's or a freeblock's least size).
    const auto usa = [&bytes](quint32 de, quint32 n) {
        const quint32 primeiro = de % 64;
        if (primeiro + n <= 64) {
            // Most cells are short: their bytes fall in one word.
            const quint64 mascara = (~quint64(0) >> (64 - n)) << primeiro;
            quint64& palavra = bytes[de / 64];
            if (palavra & mascara)
                return false;
            palavra |= mascara;
            return true;
        }
        for (quint32 ate = de + n; de < ate;) {
            const quint32 bit = de % 64;
            const quint32 aqui = std::min(64 - bit, ate - de);
            const quint64 mascara = (aqui == 64 ? ~quint64(0) : (quint64(1) << aqui) - 1) << bit;
            quint64& palavra = bytes[de / 64];
            if (palavra & mascara)
                return false;
            palavra |= mascara;
            de += aqui;
        }
        return true;
    };
    const unsigned char* const fim = p + util;
    // The cells of a page filled in order lie each below the one before
    // it, apart: while they do, the bits are left alone. The first cell
    // that does not, or the first freeblock, has the cells before it
    // marked (apart, they hold no byte twice), and from there on every
    // cell and freeblock is marked.
    bool marcando = false;
    const auto marcaAte = [&](quint32 ate) {
        std::fill(bytes.begin() + topo / 64, bytes.end(), 0);
        marcando = true;
        for (quint32 k = 0; k < ate; ++k)
            usa(doisBytes(p + ponteiros + 2 * k), celulas[k].bytes);
    };
    quint32 usados = 0;
    quint32 abaixo = util;   // where the lowest cell so far starts
    const quint64 maximo = maximoLocal(tabela, util);
    celulas.resize(quantas);
    for (quint32 k = 0; k < quantas; ++k) {
        const quint32 onde = doisBytes(p + ponteiros + 2 * k);
        if (onde < topo || onde + 4 > util)
            return false;
        const quint32 n = tamanhoDaCelula<folha, tabela>(p + onde, fim, util, maximo, celulas[k]);
        if (n == 0)
            return false;
        celulas[k].bytes = n;
        usados += n;
        if (!marcando && onde + n <= abaixo) {
            abaixo = onde;
            continue;
        }
        if (!marcando)
            marcaAte(k);
        if (!usa(onde, n))
            return false;
    }
    for (quint32 livre = doisBytes(p + h + 1); livre != 0;) {
        if (livre < topo || livre + 4 > util)
            return false;
        const quint32 seguinte = doisBytes(p + livre);
        const quint32 n = doisBytes(p + livre + 2);
        if (!marcando)
            marcaAte(quantas);
        usados += n;
        if (n < 4 || livre + n > util || (seguinte != 0 && seguinte <= livre + n + 3) || !usa(livre, n))
            return false;
        livre = seguinte;
    }
    // What neither holds is the page's fragmented bytes.
    return util - topo - usados == p[h + 7];
}

} // namespace

bool confereLayout(const unsigned char* p, int h, bool folha, bool tabela, quint32 util, std::vector<quint64>& bytes,
                   std::vector<Celula>& celulas)
{
    if (folha)
        return tabela ? confereLayoutDe<true, true>(p, h, util, bytes, celulas)
                      : confereLayoutDe<true, false>(p, h, util, bytes, celulas);
    return tabela ? confereLayoutDe<false, true>(p, h, util, bytes, celulas)
                  : confereLayoutDe<false, false>(p, h, util, bytes, celulas);
}

UsoDasPaginas::UsoDasPaginas(quint32 total, int tamanho)
    : total_(total), tamanho_(tamanho), usadas_(new std::atomic<bool>[size_t(total) + 1])
{
    for (quint32 k = 0; k <= total; ++k)
        usadas_[k].store(false, std::memory_order_relaxed);
    if (tamanho > 0 && kBytesDeTrava / quint64(tamanho) + 1 <= total)
        usa(quint32(kBytesDeTrava / quint64(tamanho) + 1));
}

bool UsoDasPaginas::usaLivres(ArquivoDoMotor& arquivo, quint32 util)
{
    unsigned char cabecalho[8];
    if (!arquivo.le(cabecalho, 8, 32))
        return false;
    quint32 tronco = quatroBytes(cabecalho);
    quint64 faltam = quatroBytes(cabecalho + 4);
    std::vector<unsigned char> pagina(static_cast<size_t>(tamanho_));
    while (tronco != 0) {
        if (faltam == 0 || !usa(tronco) || !arquivo.le(pagina.data(), tamanho_, sqlite3_int64(tronco - 1) * tamanho_))
            return false;
        --faltam;
        const quint32 folhas = quatroBytes(pagina.data() + 4);
        if (folhas > util / 4 - 2 || folhas > faltam)
            return false;
        for (quint32 k = 0; k < folhas; ++k)
            if (!usa(quatroBytes(pagina.data() + 8 + 4 * k)))
                return false;
        faltam -= folhas;
        tronco = quatroBytes(pagina.data());
    }
    return faltam == 0;
}

bool UsoDasPaginas::todasUsadas() const
{
    for (quint32 k = 1; k <= total_; ++k)
        if (!usadas_[k].load(std::memory_order_relaxed))
            return false;
    return true;
}

const unsigned char* LeitorDeArvore::pagina(quint32 pagina, std::vector<unsigned char>& buffer)
{
    buffer.resize(size_t(paginas_.tamanho));
    return arquivo_.le(buffer.data(), paginas_.tamanho, sqlite3_int64(pagina - 1) * paginas_.tamanho) ? buffer.data()
                                                                                                     : nullptr;
}

bool LeitorDeArvore::carga(const unsigned char* local, const unsigned char* fimDaPagina, quint64 tamanho,
                           bool folhaDeTabela, std::string_view& registro)
{
    const quint64 u = quint64(paginas_.util);
    const quint64 aqui = cargaLocal(tamanho, folhaDeTabela, quint32(u));
    if (aqui == tamanho) {
        if (tamanho > quint64(fimDaPagina - local))
            return false;
        registro = {reinterpret_cast<const char*>(local), size_t(tamanho)};
        return true;
    }
    if (aqui + 4 > quint64(fimDaPagina - local) || tamanho > (quint64(paginas_.total) + 1) * u)
        return false;
    juntada_ = 1 - juntada_;
    std::vector<char>& juntada = juntadas_[juntada_];
    juntada.assign(local, local + aqui);
    quint32 seguinte = quatroBytes(local + aqui);
    while (juntada.size() < tamanho) {
        const unsigned char* t = nullptr;
        if (!paginas_.uso->usa(seguinte) || !(t = pagina(seguinte, transbordo_)))
            return false;
        const size_t parte = size_t(std::min<quint64>(u - 4, tamanho - juntada.size()));
        juntada.insert(juntada.end(), t + 4, t + 4 + parte);
        seguinte = quatroBytes(t);
    }
    if (seguinte != 0)
        return false;
    registro = {juntada.data(), juntada.size()};
    return true;
}

} // namespace data::detail
