// The structure of a database file's pages, as the check of a whole file
// walks them.

#include "platform/data/file/page_check.h"

#include "platform/data/file/batched_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/io_uring.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Pages read many at a time in one call to the system: a ring of the
// kernel's reads (io_uring) of each thread that asks for one, with the
// buffers of the runs each level of a tree walk reads into. A page read
// alone costs a system call of its own, several times the copy of its
// bytes on this kind of machine.
class LeituraEmLotes {
public:
    // Pages a run reads at most.
    static constexpr unsigned kEntradas = 32;

    ~LeituraEmLotes() { fecha(); }

    // The ring of the calling thread; nullptr when the system has none.
    static LeituraEmLotes* daThread()
    {
        thread_local LeituraEmLotes leitura;
        if (leitura.anel_ == -2)
            leitura.abre();
        return leitura.anel_ >= 0 ? &leitura : nullptr;
    }

    // Buffer `vez` (0 or 1) of level `nivel`, of at least `bytes` bytes.
    unsigned char* buffer(size_t nivel, int vez, size_t bytes)
    {
        if (buffers_.size() <= nivel)
            buffers_.resize(nivel + 1);
        std::vector<unsigned char>& b = buffers_[nivel][size_t(vez)];
        if (b.size() < bytes)
            b.resize(bytes);
        return b.data();
    }

    // Reads the `n` (at most kEntradas) pages `paginas` of `tamanho` bytes
    // of the file open on `fd` into `destino`, one after the other;
    // `lidas[k]` tells whether the k-th was read whole.
    void le(int fd, const quint32* paginas, size_t n, int tamanho, unsigned char* destino, char* lidas)
    {
        unsigned cauda = *sqCauda_;
        unsigned pedidas = 0;
        for (size_t k = 0; k < n; ++k) {
            lidas[k] = 0;
            if (paginas[k] == 0)
                continue;
            const unsigned onde = cauda & *sqMascara_;
            io_uring_sqe& e = sqes_[onde];
            std::memset(&e, 0, sizeof e);
            e.opcode = IORING_OP_READ;
            e.fd = fd;
            e.addr = reinterpret_cast<quint64>(destino + k * size_t(tamanho));
            e.len = unsigned(tamanho);
            e.off = quint64(paginas[k] - 1) * quint64(tamanho);
            e.user_data = k;
            sqIndices_[onde] = onde;
            ++cauda;
            ++pedidas;
        }
        __atomic_store_n(sqCauda_, cauda, __ATOMIC_RELEASE);
        unsigned enviadas = 0, prontas = 0;
        while (prontas < pedidas) {
            const long rc = syscall(__NR_io_uring_enter, anel_, pedidas - enviadas, pedidas - prontas,
                                    IORING_ENTER_GETEVENTS, nullptr, 0);
            if (rc < 0 && errno != EINTR && errno != EAGAIN) {
                // A ring that fails is given up: the pages are read alone.
                for (size_t k = 0; k < n; ++k)
                    lidas[k] = 0;
                fecha();
                return;
            }
            if (rc > 0)
                enviadas += unsigned(rc);
            unsigned cabeca = *cqCabeca_;
            const unsigned fim = __atomic_load_n(cqCauda_, __ATOMIC_ACQUIRE);
            for (; cabeca != fim; ++cabeca, ++prontas) {
                const io_uring_cqe& c = cqes_[cabeca & *cqMascara_];
                if (c.user_data < n)
                    lidas[c.user_data] = c.res == tamanho;
            }
            __atomic_store_n(cqCabeca_, cabeca, __ATOMIC_RELEASE);
        }
    }

private:
    LeituraEmLotes() = default;

    void abre()
    {
        anel_ = -1;
        io_uring_params p;
        std::memset(&p, 0, sizeof p);
        const int anel = int(syscall(__NR_io_uring_setup, kEntradas, &p));
        if (anel < 0)
            return;
        sqBytes_ = p.sq_off.array + p.sq_entries * sizeof(unsigned);
        cqBytes_ = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
        sqesBytes_ = p.sq_entries * sizeof(io_uring_sqe);
        sq_ = ::mmap(nullptr, sqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, anel, IORING_OFF_SQ_RING);
        cq_ = ::mmap(nullptr, cqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, anel, IORING_OFF_CQ_RING);
        void* sqes = ::mmap(nullptr, sqesBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, anel, IORING_OFF_SQES);
        anel_ = anel;
        if (sq_ == MAP_FAILED || cq_ == MAP_FAILED || sqes == MAP_FAILED || p.sq_entries < kEntradas
            || p.cq_entries < kEntradas) {
            sqes_ = sqes == MAP_FAILED ? nullptr : static_cast<io_uring_sqe*>(sqes);
            fecha();
            return;
        }
        auto* const sq = static_cast<char*>(sq_);
        auto* const cq = static_cast<char*>(cq_);
        sqCauda_ = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
        sqMascara_ = reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
        sqIndices_ = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
        cqCabeca_ = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
        cqCauda_ = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
        cqMascara_ = reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
        cqes_ = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
        sqes_ = static_cast<io_uring_sqe*>(sqes);
    }

    void fecha()
    {
        if (sqes_)
            ::munmap(sqes_, sqesBytes_);
        if (cq_ && cq_ != MAP_FAILED)
            ::munmap(cq_, cqBytes_);
        if (sq_ && sq_ != MAP_FAILED)
            ::munmap(sq_, sqBytes_);
        if (anel_ >= 0)
            ::close(anel_);
        sqes_ = nullptr;
        sq_ = cq_ = nullptr;
        anel_ = -1;
    }

    int anel_ = -2;   // -1: none, -2: not opened yet
    void* sq_ = nullptr;
    void* cq_ = nullptr;
    size_t sqBytes_ = 0, cqBytes_ = 0, sqesBytes_ = 0;
    unsigned* sqCauda_ = nullptr;
    unsigned* sqMascara_ = nullptr;
    unsigned* sqIndices_ = nullptr;
    unsigned* cqCabeca_ = nullptr;
    unsigned* cqCauda_ = nullptr;
    unsigned* cqMascara_ = nullptr;
    io_uring_sqe* sqes_ = nullptr;
    io_uring_cqe* cqes_ = nullptr;
    std::vector<std::array<std::vector<unsigned char>, 2>> buffers_;
};

} // namespace

// The engine's file keeps its descriptor right after its methods, its
// file system and its lock information, as it has since long before the
// version this program needs; what is found there is taken only when it
// holds the file named.
int descritorDe(sqlite3_file* arquivo, const QByteArray& caminho)
{
    if (!arquivo || !sistema() || std::strncmp(sistema()->zName, "unix", 4) != 0)
        return -1;
    int fd = -1;
    std::memcpy(&fd, reinterpret_cast<const char*>(arquivo) + 3 * sizeof(void*), sizeof fd);
    struct stat aberto, nomeado;
    if (fd < 0 || ::fstat(fd, &aberto) != 0 || ::stat(caminho.constData(), &nomeado) != 0 || !S_ISREG(aberto.st_mode)
        || aberto.st_dev != nomeado.st_dev || aberto.st_ino != nomeado.st_ino)
        return -1;
    return fd;
}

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

void LeitorDeArvore::anotaFilhos(size_t nivel, const unsigned char* p, int h, const std::vector<Celula>& celulas)
{
    if (descritor_ == -2)
        descritor_ = descritorDe(arquivo_.arquivo(), paginas_.caminho);
    if (descritor_ < 0 || nivel + 1 >= kNiveis || !LeituraEmLotes::daThread())
        return;
    if (!filhos_)
        filhos_ = std::make_unique<Filhos[]>(kNiveis);
    Filhos& f = filhos_[nivel + 1];
    f.paginas.clear();
    for (const Celula& c : celulas)
        f.paginas.push_back(c.filho);
    f.paginas.push_back(quatroBytes(p + h + 8));
    f.proxima = f.lido = f.ate = 0;
}

const unsigned char* LeitorDeArvore::paginaDoNivel(quint32 pagina, size_t nivel, std::vector<unsigned char>& buffer)
{
    if (filhos_ && nivel < kNiveis) {
        Filhos& f = filhos_[nivel];
        LeituraEmLotes* const leitura = LeituraEmLotes::daThread();
        if (leitura && f.proxima < f.paginas.size() && f.paginas[f.proxima] == pagina) {
            const size_t k = f.proxima++;
            const size_t tamanho = size_t(paginas_.tamanho);
            if (k >= f.ate) {
                // The next run: as many pages as fill 128 KiB.
                const size_t n = std::min({f.paginas.size() - k, size_t(LeituraEmLotes::kEntradas),
                                           std::max<size_t>(1, (size_t(128) << 10) / tamanho)});
                f.vez = 1 - f.vez;
                f.lidas.resize(n);
                leitura->le(descritor_, f.paginas.data() + k, n, paginas_.tamanho,
                            leitura->buffer(nivel, f.vez, n * tamanho), f.lidas.data());
                f.lido = k;
                f.ate = k + n;
            }
            if (f.lidas[k - f.lido])
                return leitura->buffer(nivel, f.vez, 0) + (k - f.lido) * tamanho;
        } else {
            // The walk left the order of the children: the rest are read
            // alone.
            f.paginas.clear();
        }
    }
    return this->pagina(pagina, buffer);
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
