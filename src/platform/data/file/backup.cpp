// The online backup of a database file, and the swap of a checked copy
// into its place (the restore).

#include "platform/data/file/backup.h"

#include "platform/data/atomic.h"
#include "platform/data/file/batched_files.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/file/page_check.h"
#include "platform/data/file/record_fields.h"
#include "platform/data/file/row_rules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace data {

namespace {

using detail::ArquivoDoMotor;
using detail::descritorDe;
using detail::erroAoFechar;
using detail::kBufferBytes;
using detail::sincronizaArquivo;
using detail::sistema;
using detail::sistemaEmLotes;
using detail::doisBytes;
using detail::leVarint;
using detail::quatroBytes;
using detail::LeitorDeArvore;
using detail::Paginas;
using detail::UsoDasPaginas;
using detail::Campo;
using detail::Colacao;
using detail::Valor;
using detail::comparaValores;
using detail::ehInteiro;
using detail::ehNulo;
using detail::hashDe;
using detail::hashDoInteiro;
using detail::inteiroDe;
using detail::mesmosBytes;
using detail::misturaHash;
using detail::separa;
using detail::valorDe;
using detail::RegraDaColuna;
using detail::Veredito;
using detail::confere;

// Pages copied per step of the engine's online backup, between two calls
// of the progress callback.
constexpr int kPaginasPorPasso = 4096;

// Syncs a file or a folder to the disk; false when it cannot be opened or
// the sync or the close fails.
bool syncPath(const QString& path, int flags)
{
    const QByteArray f = QFile::encodeName(path);
    const int fd = ::open(f.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return (::close(fd) == 0) && synced;
}


struct Banco {
    sqlite3* db = nullptr;
    ~Banco() { fecha(); }
    // Closes the handle; false when a file of it could not be closed whole.
    bool fecha()
    {
        if (!db)
            return true;
        erroAoFechar = SQLITE_OK;
        const int rc = sqlite3_close(db);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            erroAoFechar = rc;
        }
        db = nullptr;
        return erroAoFechar == SQLITE_OK;
    }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

void step(const char* name)
{
    if (detail::fileStepHook)
        detail::fileStepHook(name);
}

// The header of a database file read with plain reads: 0 when the file is
// one of ours whose size is exactly the page size times the page count the
// header records, else the error number for it. `wal`, when given, tells
// whether the file is in WAL mode.
int checkHeader(const QString& path, QString& detalhe, bool* wal = nullptr)
{
    // Read through the engine's file system: a file of this process's
    // handles keeps its locks.
    ArquivoDoMotor arquivo(QFile::encodeName(path));
    if (!arquivo.aberto()) {
        detalhe = path;
        return err::FileNotFound;
    }
    unsigned char h[100];
    const bool lido = arquivo.le(h, int(sizeof h), 0);
    sqlite3_int64 bytes = 0;
    const bool sized = arquivo.tamanho(bytes);
    if (!lido || std::memcmp(h, "SQLite format 3", 16) != 0
        || quatroBytes(h + 68) != quint32(detail::kApplicationId)) {
        detalhe = path;
        return err::UnrecognizedFormat;
    }
    const quint32 pagina = doisBytes(h + 16) == 1 ? 65536 : doisBytes(h + 16);
    const quint32 paginas = quatroBytes(h + 28);
    // The page count is valid only when written by the same change as the
    // change counter.
    const bool contado = quatroBytes(h + 92) == quatroBytes(h + 24) && paginas > 0;
    if (!sized || !contado || qint64(bytes) != qint64(pagina) * qint64(paginas)) {
        detalhe = QStringLiteral("%1: %2 bytes, o cabeçalho pede %3").arg(path).arg(qint64(bytes))
                     .arg(qint64(pagina) * qint64(paginas));
        return err::DatabaseDamaged;
    }
    // Incremental vacuum needs the pointer map of auto-vacuum: the engine's
    // full check refuses a file that asks for one without the other.
    if (quatroBytes(h + 52) == 0 && quatroBytes(h + 64) != 0) {
        detalhe = QStringLiteral("%1: vácuo incremental sem mapa de páginas").arg(path);
        return err::DatabaseDamaged;
    }
    if (wal)
        *wal = h[18] == 2 || h[19] == 2;
    return 0;
}


// ---- The check of a whole file, spread over several threads ----
//
// The reference is the engine's full consistency check as a connection
// that may write makes it, with this layer's collations and functions:
// only such a connection parses every CREATE whole (a CHECK constraint's
// text among them) and reads the CHECK constraints at all. It is its quick
// check (the structure of every tree, every page of the file used exactly
// once, the freelist, and on every row the NOT NULL and CHECK constraints
// and the column-type rule: no number in a TEXT column, no text that reads
// as a number in a numeric one) plus, for each row of each table, a
// look-up of the row's entry in each index by the index's order (so an
// index out of order fails), a look at the entry after it in a unique
// index, and the number of entries of each index against the rows. Every
// connection of the check here may write (the file checked is a private
// copy; none of its statements writes); opening the file on one loads its
// schema as such a connection parses it. The rules of the rows of a table
// this layer made (its CREATE text, byte for byte, the layer's own for its
// columns) are read on the walk of its tree, each value of each record
// held to the rules columnDefinition() writes for its column with the
// engine's meaning of each (row_rules.h); a value whose rules that leaves
// to the engine, and every other table, gets the engine's quick check of
// the table, the tables spread over the threads. Beside them every tree
// of the file is walked from its root on the pages themselves, and each
// page is read and checked once: its structure, and its use by exactly one
// tree, overflow chain or the freelist (LeitorDeArvore, UsoDasPaginas),
// and each row's record; a file whose pages the walks cannot account for
// (text not in UTF-8, pointer-map pages) gets the engine's check of the
// whole file. The indexes are checked by
// walking instead of looking up: each index's
// tree is read whole from the file's pages in its own order (which passes
// through every entry of its tree, those of the inner pages too), each
// entry must come strictly after
// the one before it in the index's collations and directions (a unique
// index's key never twice, unless a column is Null), and the entries, as
// values with their row ids, must be the table's rows exactly: as many,
// with the same two 64-bit sums of a hash of each (a row the index lacks,
// holds twice or holds with another value or row id changes them). An index
// ordered throughout and holding exactly the table's rows is one in which
// every look-up finds its row. The table's side is its tree read whole
// from the pages too, or, when a row needs a column's default value, which
// only the engine knows, by statements in runs of row ids shared among the
// threads. A table with an index this cannot read so
// (an expression, a WHERE clause, no row id, a collation not known here)
// gets the engine's own check of that table and its indexes.

// Row ids per run of a table's rows.
constexpr qint64 kLinhasPorTarefa = 32768;

QByteArray identificador(const QByteArray& nome)
{
    return detail::quoteName(QString::fromUtf8(nome)).toUtf8();
}

QByteArray textoDaColuna(sqlite3_stmt* st, int coluna)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, coluna));
    return t ? QByteArray(t, sqlite3_column_bytes(st, coluna)) : QByteArray();
}

// Every row's `coluna` of `sql`, as text; false when it fails.
bool colunaDe(sqlite3* db, const QByteArray& sql, QList<QByteArray>& saida, int coluna = 0)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        saida << textoDaColuna(st, coluna);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

struct ColunaDoIndice {
    Colacao colacao;
    bool decrescente;
    int posicao;   // in the table's reading, after the row id
};

struct IndiceVerificado {
    QByteArray sql;   // the index read whole in its order: key columns, then row id
    bool unico;
    std::vector<ColunaDoIndice> colunas;
    quint32 raiz = 0;   // the index's root page
};

// A column of a table that its indexes hold, as its rows store it.
struct CampoDaTabela {
    int campo;             // its place in the row's record
    bool padraoNulo;       // a record too short to hold it holds Null there
};

// A table whose indexes are checked against its rows.
struct TabelaVerificada {
    QByteArray nome;
    std::vector<IndiceVerificado> indices;
    std::vector<CampoDaTabela> campos;   // one per column its indexes hold, in their reading's order
    quint32 raiz = 0;                   // the table's root page; 0: its rows are read by statements
    QByteArray linhas;                   // the statement that reads a run of its rows
    // The rules of its rows, one a column, when they are read here on the
    // walk of its tree (regrasDaTabela()); else the engine checks them.
    std::vector<RegraDaColuna> regras;
};

// The two sums of the hashes of an index's entries or of a table's rows.
struct Somas {
    quint64 a = 0, b = 0;
    qint64 linhas = 0;
};

// One part of the check. `Ok`: the engine's own check, sound when its
// first row says "ok". `Linhas`: a run of a table's rows (row ids ?1 to ?2)
// read by a statement, summed as the entries of each of its indexes.
// `Indice`: one index's tree read whole from the file's pages, sound when
// ordered, summed. `Arvore`: a tree read from the pages for its structure
// alone (`raiz`; a table's when `tipoDaArvore` is 1, an index's when 0,
// either as its root page says when -1). `Tabela`: one table's tree read whole from the file's
// pages, summed as the entries of each of its indexes; `semSuporte` when a
// row needs what only the engine knows (a column's default value), and the
// table's rows are then read by statements instead; `regrasDoMotor` when
// a row's value is one whose rules the walk leaves to the engine (confere()),
// which then checks the table's rows.
struct TarefaDeVerificacao {
    enum Tipo { Ok, Linhas, Indice, Tabela, Arvore } tipo;
    QByteArray sql;
    int tabela = -1;
    int indice = -1;
    qint64 de = 0, ate = 0;
    std::vector<Somas> somas;   // one per index of the table (`Indice`: one)
    bool semSuporte = false;
    bool regrasDoMotor = false;
    quint32 raiz = 0;
    int tipoDaArvore = -1;

    TarefaDeVerificacao(Tipo t, QByteArray s, int n = -1, int k = -1, qint64 inicio = 0, qint64 fim = 0)
        : tipo(t), sql(std::move(s)), tabela(n), indice(k), de(inicio), ate(fim)
    {
    }
};

// Adds the entry made of `n` values, the k-th of which has the hash
// `hashes[posicao(k)]`, then the row id `id`, to `somas`. Each value's
// hash is weighed by an odd number of its own place in the entry (the same
// values in other places make another entry), and the entry's hash mixed
// once.
template <class Posicao>
inline void somaEntrada(Somas& somas, const quint64* hashes, size_t n, Posicao posicao, qint64 id)
{
    quint64 h = 0x6a09e667f3bcc909ULL;
    quint64 peso = 0x9e3779b97f4a7c15ULL;
    for (size_t k = 0; k < n; ++k) {
        h += hashes[posicao(k)] * peso;
        peso += 0xbf58476d1ce4e5b8ULL;   // even: the weights stay odd
    }
    h = misturaHash(h + quint64(id) * peso);
    somas.a += h;
    somas.b += misturaHash(h ^ 0x9e3779b97f4a7c15ULL);
    ++somas.linhas;
}

// The same, the values' hashes at `posicoes` in `hashes`.
inline void somaEntrada(Somas& somas, const std::vector<quint64>& hashes, const std::vector<int>& posicoes, qint64 id)
{
    const int* const p = posicoes.data();
    somaEntrada(somas, hashes.data(), posicoes.size(), [p](size_t k) { return size_t(p[k]); }, id);
}

// ---- Trees read straight from the file's pages ----
//
// The agreement of each index with its table is checked on the bytes of
// the pages themselves: each tree is walked from its root in its order,
// every cell of every page of it (an index's inner pages hold entries too),
// with the parts of a cell that did not fit its page gathered from its
// overflow pages, and each record decoded as the engine decodes it. Any
// page, cell or record that does not fit where it says it is fails the
// check.

// An index's tree read whole in its order: every entry after the one
// before it in the index's collations and directions (a unique index's key
// never twice, unless a column of it is Null), each entry of exactly its
// key's values and a row id, summed.
// `N`: the index's key columns when known here (the loops over them are
// then laid out whole), 0 when as many as the index has.
template <int N>
bool verificaIndiceDe(const Paginas& paginas, const IndiceVerificado& indice, Somas& somas)
{
    const int n = N > 0 ? N : int(indice.colunas.size());
    const ColunaDoIndice* const colunas = indice.colunas.data();
    const bool unico = indice.unico;
    // The fields of the entry before this one are still where it was
    // read: LeitorDeArvore::percorre() keeps it.
    std::vector<Campo> campos(2 * (size_t(n) + 1));
    Campo* atual = campos.data();
    Campo* anterior = atual + n + 1;
    std::vector<quint64> hashesDaEntrada(static_cast<size_t>(n));
    quint64* const hashes = hashesDaEntrada.data();
    // The integers of the two entries' fields that hold one, as read once.
    std::vector<qint64> inteiros(2 * static_cast<size_t>(n));
    qint64* inteirosAtuais = inteiros.data();
    qint64* inteirosAnteriores = inteirosAtuais + n;
    qint64 idAnterior = 0;
    bool primeira = true;
    const auto entrada = [&](qint64, std::string_view registro) {
        int lidos = 0;
        if (!separa(registro, n + 1, atual, lidos) || lidos != n + 1 || !ehInteiro(atual[n].tipo))
            return false;
        const qint64 id = inteiroDe(atual[n]);
        for (int k = 0; k < n; ++k) {
            if (ehInteiro(atual[k].tipo)) {
                inteirosAtuais[k] = inteiroDe(atual[k]);
                hashes[k] = hashDoInteiro(inteirosAtuais[k]);
            } else {
                hashes[k] = hashDe(atual[k]);
            }
        }
        somaEntrada(somas, hashes, size_t(n), [](size_t k) { return k; }, id);
        // A column that is Null matters only to a unique index.
        bool nula = false;
        for (int k = 0; k < n && unico && !nula; ++k)
            nula = ehNulo(atual[k]);
        if (!primeira) {
            // The order is that of the first field whose value differs
            // from the entry before's.
            int ordem = 0;
            for (int k = 0; k < n && ordem == 0; ++k) {
                const Campo& a = atual[k];
                const Campo& b = anterior[k];
                if (ehInteiro(a.tipo) && ehInteiro(b.tipo)) {
                    // Two integers are in the same order in every collation.
                    const qint64 x = inteirosAtuais[k], y = inteirosAnteriores[k];
                    ordem = x < y ? -1 : x > y;
                } else if (!mesmosBytes(a, b)) {
                    ordem = comparaValores(valorDe(a), valorDe(b), colunas[k].colacao);
                }
                if (colunas[k].decrescente)
                    ordem = -ordem;
            }
            // An entry after the one before it; in a unique index, with
            // another key unless a column of it is Null.
            if (!(ordem > 0 || (ordem == 0 && !(unico && !nula) && id > idAnterior)))
                return false;
        }
        primeira = false;
        idAnterior = id;
        std::swap(atual, anterior);
        std::swap(inteirosAtuais, inteirosAnteriores);
        return true;
    };
    LeitorDeArvore leitor(paginas);
    return leitor.percorre(indice.raiz, false, entrada);
}

bool verificaIndice(const Paginas& paginas, const IndiceVerificado& indice, Somas& somas)
{
    // Nearly every index has one, two or three key columns.
    switch (indice.colunas.size()) {
    case 1:
        return verificaIndiceDe<1>(paginas, indice, somas);
    case 2:
        return verificaIndiceDe<2>(paginas, indice, somas);
    case 3:
        return verificaIndiceDe<3>(paginas, indice, somas);
    default:
        return verificaIndiceDe<0>(paginas, indice, somas);
    }
}

// A table's tree read whole, each row summed as the entry of each of its
// indexes and, when the table's rules are read here, each of its values
// held to its column's rules; false at the first fault, a rule broken
// among them. `semSuporte` when a row is too short to hold a column of an
// index whose default only the engine knows: the sums are then left, and
// the walk goes on for the rest. `regrasDoMotor` when a value's rules are
// left to the engine (confere()).
bool verificaTabela(const Paginas& paginas, const TabelaVerificada& tabela, std::vector<Somas>& somas, bool& semSuporte,
                    bool& regrasDoMotor)
{
    // The fields a row's record is split into, and those it must hold for
    // the sums: a row with fewer lacks a column of an index whose default
    // only the engine knows.
    int quantos = 0, completos = 0;
    for (const CampoDaTabela& c : tabela.campos) {
        quantos = std::max(quantos, c.campo + 1);
        if (!c.padraoNulo)
            completos = std::max(completos, c.campo + 1);
    }
    const int nRegras = int(tabela.regras.size());
    quantos = std::max(quantos, nRegras);
    const RegraDaColuna* const regras = tabela.regras.data();
    // The key columns of every index, one index after the other, and where
    // each index's start.
    std::vector<int> posicoes;
    std::vector<size_t> inicios{0};
    for (const IndiceVerificado& indice : tabela.indices) {
        for (const ColunaDoIndice& c : indice.colunas)
            posicoes.push_back(c.posicao);
        inicios.push_back(posicoes.size());
    }
    somas.assign(tabela.indices.size(), {});
    std::vector<Campo> partes(static_cast<size_t>(quantos));
    std::vector<quint64> hashes(tabela.campos.size() + 1);
    Campo* const p = partes.data();
    quint64* const h = hashes.data();
    const CampoDaTabela* const colunas = tabela.campos.data();
    const size_t nColunas = tabela.campos.size();
    const int* const chaves = posicoes.data();
    const size_t* const inicio = inicios.data();
    const size_t nIndices = tabela.indices.size();
    Somas* const soma = somas.data();
    semSuporte = false;
    regrasDoMotor = false;
    const auto entrada = [&](qint64 id, std::string_view registro) {
        int campos = 0;
        if (!separa(registro, quantos, p, campos))
            return false;
        // A column past the record's last field holds its default, which
        // keeps its rules: Null, or the 0 of a column of yes or no.
        for (int k = 0, ate = std::min(campos, nRegras); k < ate; ++k) {
            const Veredito v = confere(regras[k], p[k]);
            if (v == Veredito::Falha)
                return false;
            regrasDoMotor = regrasDoMotor || v == Veredito::DoMotor;
        }
        if (semSuporte)
            return true;
        if (campos < completos) {
            semSuporte = true;
            return true;
        }
        for (size_t k = 0; k < nColunas; ++k)
            h[k + 1] = hashDe(p[colunas[k].campo]);
        for (size_t k = 0; k < nIndices; ++k) {
            const int* const chave = chaves + inicio[k];
            somaEntrada(soma[k], h, inicio[k + 1] - inicio[k], [chave](size_t j) { return size_t(chave[j]); }, id);
        }
        return true;
    };
    LeitorDeArvore leitor(paginas);
    return leitor.percorre(tabela.raiz, true, entrada);
}

// A tree whose entries this check leaves to the engine, or that holds
// the schema, read whole for its structure, each record well formed; its
// kind is `tabela` unless `pelaRaiz`, when its root page says it.
bool verificaArvore(const Paginas& paginas, quint32 raiz, bool tabela, bool pelaRaiz)
{
    const auto entrada = [&](qint64, std::string_view registro) {
        int campos = 0;
        return separa(registro, 0, nullptr, campos);
    };
    LeitorDeArvore leitor(paginas);
    return (!pelaRaiz || leitor.tipoDaRaiz(raiz, tabela)) && leitor.percorre(raiz, tabela, entrada);
}

bool executaTarefa(sqlite3* db, const Paginas& paginas, TarefaDeVerificacao& t,
                   const std::vector<TabelaVerificada>& tabelas)
{
    if (t.tipo == TarefaDeVerificacao::Indice) {
        t.somas.assign(1, {});
        return verificaIndice(paginas, tabelas[size_t(t.tabela)].indices[size_t(t.indice)], t.somas[0]);
    }
    if (t.tipo == TarefaDeVerificacao::Tabela)
        return verificaTabela(paginas, tabelas[size_t(t.tabela)], t.somas, t.semSuporte, t.regrasDoMotor);
    if (t.tipo == TarefaDeVerificacao::Arvore)
        return verificaArvore(paginas, t.raiz, t.tipoDaArvore == 1, t.tipoDaArvore < 0);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, t.sql.constData(), int(t.sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc = SQLITE_ROW;
    bool sound = true;
    if (t.tipo == TarefaDeVerificacao::Ok) {
        rc = sqlite3_step(st);
        sound = rc == SQLITE_ROW && textoDaColuna(st, 0) == "ok";
        rc = SQLITE_DONE;
    } else {
        const std::vector<IndiceVerificado>& indices = tabelas[size_t(t.tabela)].indices;
        std::vector<std::vector<int>> posicoes(indices.size());
        for (size_t k = 0; k < indices.size(); ++k)
            for (const ColunaDoIndice& c : indices[k].colunas)
                posicoes[k].push_back(c.posicao);
        t.somas.assign(indices.size(), {});
        const int colunas = sqlite3_column_count(st);
        std::vector<quint64> hashes(static_cast<size_t>(colunas));
        sqlite3_bind_int64(st, 1, t.de);
        sqlite3_bind_int64(st, 2, t.ate);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 1; c < colunas; ++c)
                hashes[size_t(c)] = Valor::daColuna(st, c).hash();
            const qint64 id = sqlite3_column_int64(st, 0);
            for (size_t k = 0; k < indices.size(); ++k)
                somaEntrada(t.somas[k], hashes, posicoes[k], id);
        }
    }
    sqlite3_finalize(st);
    return sound && rc == SQLITE_DONE;
}

// True when `coluna` of `tabela` is the table's row id under another name
// (a column declared INTEGER PRIMARY KEY): the engine reads it from the row
// id, never from where an index stores it.
bool ehAliasDoRowid(sqlite3* db, const QByteArray& tabela, const QByteArray& coluna)
{
    QList<QByteArray> instrucoes;
    const QByteArray sql = "EXPLAIN SELECT " + identificador(coluna) + " FROM " + identificador(tabela) + " NOT INDEXED";
    return !colunaDe(db, sql, instrucoes, 1) || instrucoes.contains("Rowid");
}

// The root page of the tree named `nome` in the schema; 0 when none is
// found.
quint32 raizDe(sqlite3* db, const QByteArray& nome)
{
    sqlite3_stmt* st = nullptr;
    qint64 raiz = 0;
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_bind_text(st, 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        raiz = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return raiz > 0 && raiz <= qint64(0xFFFFFFFF) ? quint32(raiz) : 0;
}

// How an index of `tabela` is read and ordered, its key columns added to
// `colunasDaTabela` (the table's reading); false when it is not one this
// reads so. An index that holds the row id's column as a key is not: read
// through the index, that column comes from the entry's row id, so what
// the entry stores for it would go unseen; the engine's own check of the
// table compares it.
bool indiceVerificado(sqlite3* db, const QByteArray& tabela, const QByteArray& nome, bool unico,
                      QList<QByteArray>& colunasDaTabela, IndiceVerificado& indice)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray xinfo = "PRAGMA index_xinfo(" + identificador(nome) + ")";
    if (sqlite3_prepare_v2(db, xinfo.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    bool comum = true;
    QByteArray lista;
    indice.unico = unico;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int cid = sqlite3_column_int(st, 1);
        const bool chave = sqlite3_column_int(st, 5) != 0;
        if (!chave || cid < 0) {
            comum = comum && !chave && cid == -1;   // past the key, only the row id
            continue;
        }
        const QByteArray coluna = textoDaColuna(st, 2);
        if (ehAliasDoRowid(db, tabela, coluna))
            comum = false;
        const QByteArray colacao = textoDaColuna(st, 4).toUpper();
        ColunaDoIndice c{Colacao::Binaria, sqlite3_column_int(st, 3) != 0, 0};
        if (colacao == "NOCASE")
            c.colacao = Colacao::SemCaixa;
        else if (colacao == "RTRIM")
            c.colacao = Colacao::SemBrancos;
        else if (colacao == QByteArray(kCollationName).toUpper())
            c.colacao = Colacao::PtBr;
        else if (colacao != "BINARY")
            comum = false;
        if (!colunasDaTabela.contains(coluna))
            colunasDaTabela << coluna;
        c.posicao = 1 + int(colunasDaTabela.indexOf(coluna));
        indice.colunas.push_back(c);
        lista += identificador(coluna) + ", ";
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || !comum || indice.colunas.empty())
        return false;
    indice.sql = "SELECT " + lista + "rowid FROM " + identificador(tabela) + " INDEXED BY " + identificador(nome);
    indice.raiz = raizDe(db, nome);
    // The plan must read the index alone, whole, in its own order.
    QList<QByteArray> passos;
    return indice.raiz != 0 && colunaDe(db, "EXPLAIN QUERY PLAN " + indice.sql, passos, 3) && passos.size() == 1
           && passos[0] == "SCAN " + tabela + " USING COVERING INDEX " + nome;
}

// Where each column of `colunas` is in the records of `tabela`'s rows,
// into `campos`; false when a column is not stored where its number says
// (a table with generated or hidden columns) or is not found.
bool camposDaTabela(sqlite3* db, const QByteArray& tabela, const QList<QByteArray>& colunas,
                    std::vector<CampoDaTabela>& campos)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray xinfo = "PRAGMA table_xinfo(" + identificador(tabela) + ")";
    if (sqlite3_prepare_v2(db, xinfo.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    campos.assign(size_t(colunas.size()), {-1, true});
    bool guardadas = true;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        guardadas = guardadas && sqlite3_column_int(st, 6) == 0;
        const qsizetype k = colunas.indexOf(textoDaColuna(st, 1));
        if (k >= 0)
            campos[size_t(k)] = {sqlite3_column_int(st, 0), sqlite3_column_type(st, 4) == SQLITE_NULL};
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE && guardadas
           && std::all_of(campos.begin(), campos.end(), [](const CampoDaTabela& c) { return c.campo >= 0; });
}

// The statements that read the rows of table `n` in runs of row ids, each
// summed as the entries of its indexes; false when its bounds cannot be
// read.
bool tarefasDasLinhas(sqlite3* db, const TabelaVerificada& tabela, int n, std::vector<TarefaDeVerificacao>& tarefas)
{
    const QByteArray t = identificador(tabela.nome);
    QList<QByteArray> limites;
    if (!colunaDe(db, "SELECT min(rowid) FROM " + t, limites) || !colunaDe(db, "SELECT max(rowid) FROM " + t, limites))
        return false;
    if (limites.value(0).isEmpty())
        return true;   // no rows: the indexes must hold no entry
    const qint64 menor = limites[0].toLongLong();
    const qint64 maior = limites[1].toLongLong();
    for (quint64 passo = 0;; ++passo) {
        const quint64 inicio = quint64(menor) + passo * quint64(kLinhasPorTarefa);
        const quint64 resta = quint64(maior) - inicio;
        const qint64 fim = resta < quint64(kLinhasPorTarefa) ? maior : qint64(inicio + quint64(kLinhasPorTarefa) - 1);
        tarefas.push_back({TarefaDeVerificacao::Linhas, tabela.linhas, n, -1, qint64(inicio), fim});
        if (resta < quint64(kLinhasPorTarefa))
            return true;
    }
}

// The engine's quick check of table `tabela` alone.
QByteArray quickCheckDe(const QByteArray& tabela)
{
    return "PRAGMA quick_check(" + identificador(tabela) + ")";
}

// The parts of the check of the file open on `db` as the engine's full
// check does, and how each table's indexes are read; false when the list
// of the tables cannot be read (a damaged file, or a schema that a
// connection that may write cannot parse). The engine checks the whole
// file itself (`contaPaginas` false) when the page walks cannot account
// for every page: a file whose text is not UTF-8 or that keeps pointer-map
// pages; otherwise every tree of the file is walked from its root by the
// parts, and its pages counted, and the rules of each table's rows are
// read on the walk of its tree when the table is one this layer made, else
// the table gets the engine's quick check of that table for them.
bool tarefasDeVerificacao(sqlite3* db, std::vector<TarefaDeVerificacao>& tarefas,
                          std::vector<TabelaVerificada>& tabelasVerificadas, bool& contaPaginas)
{
    QList<QByteArray> codificacao, vacuo;
    contaPaginas = false;
    if (!colunaDe(db, "PRAGMA encoding", codificacao) || !colunaDe(db, "PRAGMA auto_vacuum", vacuo))
        return false;
    if (codificacao.value(0) != "UTF-8") {
        // The order of text here is that of UTF-8.
        tarefas.push_back({TarefaDeVerificacao::Ok, "PRAGMA integrity_check(1)"});
        return true;
    }
    contaPaginas = vacuo.value(0) == "0";
    if (!contaPaginas)
        tarefas.push_back({TarefaDeVerificacao::Ok, "PRAGMA quick_check(1)"});
    QList<QByteArray> tabelas;
    if (!colunaDe(db, "SELECT name FROM sqlite_master WHERE type = 'table'", tabelas))
        return false;
    tabelasVerificadas.resize(size_t(tabelas.size()));
    for (int n = 0; n < tabelas.size(); ++n) {
        TabelaVerificada& tabela = tabelasVerificadas[size_t(n)];
        tabela.nome = tabelas[n];
        const QByteArray t = identificador(tabelas[n]);
        QList<QByteArray> nomes, unicos, parciais;
        const QByteArray lista = "PRAGMA index_list(" + t + ")";
        if (!colunaDe(db, lista, nomes, 1) || !colunaDe(db, lista, unicos, 2) || !colunaDe(db, lista, parciais, 4))
            return false;
        std::vector<IndiceVerificado>& indices = tabela.indices;
        QList<QByteArray> colunas;
        bool lidos = true;
        for (int k = 0; k < nomes.size() && lidos; ++k) {
            indices.emplace_back();
            lidos = parciais.value(k) == "0"
                    && indiceVerificado(db, tabelas[n], nomes[k], unicos.value(k) == "1", colunas, indices.back());
        }
        tabela.linhas = "SELECT rowid";
        for (const QByteArray& c : colunas)
            tabela.linhas += ", " + identificador(c);
        tabela.linhas += " FROM " + t + " NOT INDEXED WHERE rowid BETWEEN ?1 AND ?2";
        if (raizDe(db, tabelas[n]) == 0)
            continue;   // a virtual table: no tree of its own
        if (!lidos) {
            indices.clear();
            tarefas.push_back({TarefaDeVerificacao::Ok, "PRAGMA integrity_check(" + t + ")"});
            continue;
        }
        // A table whose rows store its columns where their numbers say is
        // read from its pages; another by statements.
        tabela.raiz = camposDaTabela(db, tabelas[n], colunas, tabela.campos) ? raizDe(db, tabelas[n]) : 0;
        // The rules of its rows: on the walk of its pages when the table
        // is one this layer made, as its CREATE text says byte for byte;
        // else the engine's quick check of the table (the whole file's has
        // them when its pages are not counted here).
        if (contaPaginas && (tabela.raiz == 0 || !detail::regrasDaTabela(db, tabelas[n], tabela.regras)))
            tarefas.push_back({TarefaDeVerificacao::Ok, quickCheckDe(tabelas[n])});
        for (int k = 0; k < int(indices.size()); ++k)
            tarefas.push_back({TarefaDeVerificacao::Indice, {}, n, k});
        if (tabela.raiz != 0)
            tarefas.push_back({TarefaDeVerificacao::Tabela, {}, n});
        else if (!indices.empty() && !tarefasDasLinhas(db, tabela, n, tarefas))
            return false;
    }
    if (!contaPaginas)
        return true;
    // Every other tree of the file, the schema's own among them, is read
    // for its structure.
    std::vector<quint32> lidas;
    for (const TabelaVerificada& tabela : tabelasVerificadas) {
        lidas.push_back(tabela.raiz);
        for (const IndiceVerificado& indice : tabela.indices)
            lidas.push_back(indice.raiz);
    }
    tarefas.push_back({TarefaDeVerificacao::Arvore, {}});
    tarefas.back().raiz = 1;
    tarefas.back().tipoDaArvore = 1;
    QList<QByteArray> raizes, tipos;
    if (!colunaDe(db, "SELECT rootpage FROM sqlite_master WHERE rootpage IS NOT 0 AND type IN ('table', 'index')", raizes)
        || !colunaDe(db, "SELECT type FROM sqlite_master WHERE rootpage IS NOT 0 AND type IN ('table', 'index')", tipos)
        || raizes.size() != tipos.size())
        return false;
    for (qsizetype k = 0; k < raizes.size(); ++k) {
        bool numero = false;
        const qint64 raiz = raizes[k].toLongLong(&numero);
        if (!numero || raiz < 1 || raiz > qint64(0xFFFFFFFF))
            return false;
        // Each tree read by the parts above stands for one line of the
        // schema: another line naming its root has its own walk.
        if (const auto lida = std::find(lidas.begin(), lidas.end(), quint32(raiz)); lida != lidas.end()) {
            lidas.erase(lida);
            continue;
        }
        tarefas.push_back({TarefaDeVerificacao::Arvore, {}});
        tarefas.back().raiz = quint32(raiz);
        tarefas.back().tipoDaArvore = tipos[k] == "index" ? 0 : -1;
    }
    return true;
}

// True when the entries of each index are the rows of its table: as many,
// with the same sums.
bool somasBatem(const std::vector<TarefaDeVerificacao>& tarefas, const std::vector<TabelaVerificada>& tabelas)
{
    std::vector<std::vector<Somas>> linhas(tabelas.size());
    for (size_t n = 0; n < tabelas.size(); ++n)
        linhas[n].resize(tabelas[n].indices.size());
    for (const TarefaDeVerificacao& t : tarefas)
        if (t.tipo == TarefaDeVerificacao::Linhas || (t.tipo == TarefaDeVerificacao::Tabela && !t.semSuporte))
            for (size_t k = 0; k < t.somas.size(); ++k) {
                Somas& s = linhas[size_t(t.tabela)][k];
                s.a += t.somas[k].a;
                s.b += t.somas[k].b;
                s.linhas += t.somas[k].linhas;
            }
    for (const TarefaDeVerificacao& t : tarefas) {
        if (t.tipo != TarefaDeVerificacao::Indice)
            continue;
        const Somas& s = linhas[size_t(t.tabela)][size_t(t.indice)];
        if (t.somas.size() != 1 || t.somas[0].a != s.a || t.somas[0].b != s.b || t.somas[0].linhas != s.linhas)
            return false;
    }
    return true;
}

// The processors this process may run on (at least 2).
int processadores()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : int(std::thread::hardware_concurrency());
    return std::max(2, n);
}

// Opens the file at the URI `f` (enderecoParaVerificar()) through the file
// system `vfs` (the copy's), with the layer's collations and functions, for
// the check: as a connection that may write, which alone parses every
// CREATE whole and reads the CHECK constraints, though none of its
// statements may write.
bool abreParaVerificar(Banco& banco, const QByteArray& f, const char* vfs)
{
    // Each connection of the check is used by one thread at a time: the
    // engine's lock of the connection, taken and released by every call
    // (every value of every row read), would only cost time.
    if (!vfs
        || sqlite3_open_v2(f.constData(), &banco.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, vfs)
               != SQLITE_OK)
        return false;
    // The indexes on text are checked in the collation they were built with.
    detail::registerTextFunctions(banco.db);
    // Each statement of the check but the engine's own check of a single
    // table reads its pages in one pass, in order: a small cache serves.
    return banco.exec("PRAGMA query_only = ON") && banco.exec("PRAGMA cache_size = -2048");
}

// The URI that opens the file at `path` for the check: the copy's file
// system reads it ahead as it reads a file opened read-only.
QByteArray enderecoParaVerificar(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?" + detail::kLeAdiante + "=1";
}

// Reads the bytes reserved at the end of each page from the header of
// the file of `paginas`; false when they leave no page to use.
bool bytesReservados(Paginas& paginas)
{
    ArquivoDoMotor arquivo(paginas.caminho);
    unsigned char reservados = 0;
    const bool lido = arquivo.le(&reservados, 1, 20);
    paginas.util = paginas.tamanho - reservados;
    return lido && paginas.tamanho >= 512 && paginas.util >= 480 && paginas.total > 0;
}

// The check of the whole file at `caminho` (not in WAL mode), its parts
// shared among as many threads as there are processors; false at the
// first fault. `tabelas` gets the names of the file's tables.
bool verificaEmParalelo(const QString& caminho, QStringList& tabelas)
{
    const QByteArray f = enderecoParaVerificar(caminho);
    // The copy's file system is registered here, before any other thread
    // opens the file through it.
    const char* const vfs = sistemaEmLotes();
    Banco principal;
    if (!abreParaVerificar(principal, f, vfs))
        return false;
    std::vector<TarefaDeVerificacao> tarefas;
    std::vector<TabelaVerificada> verificadas;
    QList<QByteArray> nomes, tamanho, total;
    bool contaPaginas = false;
    if (!tarefasDeVerificacao(principal.db, tarefas, verificadas, contaPaginas)
        || !colunaDe(principal.db, "SELECT name FROM sqlite_master WHERE type = 'table'", nomes)
        || !colunaDe(principal.db, "PRAGMA page_size", tamanho) || !colunaDe(principal.db, "PRAGMA page_count", total))
        return false;
    for (const QByteArray& n : nomes)
        tabelas << QString::fromUtf8(n);
    Paginas paginas;
    paginas.caminho = QFile::encodeName(caminho);
    paginas.tamanho = tamanho.value(0).toInt();
    paginas.total = total.value(0).toUInt();
    if (!bytesReservados(paginas))
        return false;
    UsoDasPaginas uso(paginas.total, paginas.tamanho);
    paginas.uso = &uso;
    std::atomic<size_t> proxima{0};
    std::atomic<bool> falhou{false};
    // Each thread opens a connection of its own for the first part it
    // takes that the engine runs.
    const auto trabalha = [&](Banco& banco) {
        for (size_t k; !falhou.load() && (k = proxima.fetch_add(1)) < tarefas.size();) {
            TarefaDeVerificacao& t = tarefas[k];
            const bool doMotor = t.tipo == TarefaDeVerificacao::Ok || t.tipo == TarefaDeVerificacao::Linhas;
            if ((doMotor && !banco.db && !abreParaVerificar(banco, f, vfs))
                || !executaTarefa(banco.db, paginas, t, verificadas))
                falhou = true;
        }
    };
    const auto emParalelo = [&] {
        std::vector<std::jthread> outras;
        const int n = std::min<int>(processadores(), int(tarefas.size() - std::min(tarefas.size(), proxima.load())));
        for (int k = 1; k < n; ++k)
            outras.emplace_back([&] {
                Banco banco;
                trabalha(banco);
            });
        trabalha(principal);
    };
    emParalelo();
    // The tables whose rows need the engine are read again by statements,
    // or checked by its quick check, for their sums or their rules.
    const size_t lidas = tarefas.size();
    for (size_t k = 0; k < lidas && !falhou.load(); ++k) {
        if (tarefas[k].tipo != TarefaDeVerificacao::Tabela)
            continue;
        // (Copied: the parts added move the list.)
        const int n = tarefas[k].tabela;
        const bool semSuporte = tarefas[k].semSuporte;
        if (tarefas[k].regrasDoMotor)
            tarefas.push_back({TarefaDeVerificacao::Ok, quickCheckDe(verificadas[size_t(n)].nome)});
        if (semSuporte && !tarefasDasLinhas(principal.db, verificadas[size_t(n)], n, tarefas))
            falhou = true;
    }
    if (!falhou.load() && tarefas.size() > lidas) {
        proxima = lidas;
        emParalelo();
    }
    if (falhou.load() || !somasBatem(tarefas, verificadas))
        return false;
    // The pages no tree holds are the freelist's, and none is left over.
    ArquivoDoMotor arquivo(paginas.caminho);
    return !contaPaginas || (uso.usaLivres(arquivo, quint32(paginas.util)) && uso.todasUsadas());
}

// The check of the whole file at `caminho`, in WAL mode, by the engine
// alone, as a connection that may write makes it, through the engine's own
// file system (the copy's keeps no WAL index). The file is read with its
// WAL, if any is beside it; the engine folds the WAL into the file when
// the connection closes, as any connection that writes does. `tabelas`
// gets the names of the file's tables.
bool verificaPeloMotor(const QString& caminho, QStringList& tabelas)
{
    Banco banco;
    QList<QByteArray> ok, nomes;
    if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &banco.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    detail::registerTextFunctions(banco.db);
    if (!banco.exec("PRAGMA query_only = ON") || !colunaDe(banco.db, "PRAGMA integrity_check(1)", ok)
        || ok != QList<QByteArray>{"ok"} || !colunaDe(banco.db, "SELECT name FROM sqlite_master WHERE type = 'table'", nomes))
        return false;
    for (const QByteArray& n : nomes)
        tabelas << QString::fromUtf8(n);
    return true;
}

// The first of `requiredTables` missing from `tabelas` (letters of any
// case), or an empty text.
QString tabelaQueFalta(const QStringList& tabelas, const QStringList& requiredTables)
{
    for (const QString& tabela : requiredTables)
        if (!tabelas.contains(tabela, Qt::CaseInsensitive))
            return tabela;
    return {};
}

// Begins a read transaction on `banco` and takes the file's shared lock,
// waiting for a writer that holds the file up to the lock patience;
// SQLITE_OK, or the error that stopped it (SQLITE_BUSY once the patience
// has run out).
int iniciaLeitura(Banco& banco)
{
    if (!banco.exec("BEGIN"))
        return sqlite3_errcode(banco.db);
    QElapsedTimer esperando;
    esperando.start();
    for (;;) {
        const int rc = sqlite3_exec(banco.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || esperando.elapsed() > lockPatience().count())
            return rc;
        sqlite3_sleep(20);
    }
}

// Bytes read from the source and written to the copy at a time by
// copiaPaginas() (as large as the system's file system takes), and how
// much is written before the disk is asked to start storing it.
constexpr int kBytesPorLote = kBufferBytes;
constexpr sqlite3_int64 kBytesAteGravar = sqlite3_int64(8) << 20;

// Copies `n` bytes at `onde` of the file open on `de` into the file open
// on `para`, inside the system (no byte passes through this process);
// SQLITE_OK, or the error that stopped it. `aceita` is cleared, with
// nothing copied, when the system cannot copy between these files: the
// bytes are then read and written here.
int copiaNoSistema(int de, int para, sqlite3_int64 onde, sqlite3_int64 n, bool& aceita)
{
    loff_t origem = onde, destino = onde;
    for (sqlite3_int64 feitos = 0; feitos < n;) {
        const ssize_t r = ::copy_file_range(de, &origem, para, &destino, size_t(n - feitos), 0);
        if (r > 0) {
            feitos += r;
            continue;
        }
        if (r == 0)
            return SQLITE_IOERR_SHORT_READ;   // the source ended before its pages did
        if (errno == EINTR)
            continue;
        if (feitos == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            aceita = false;
            return SQLITE_OK;
        }
        return errno == ENOSPC || errno == EDQUOT ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    return SQLITE_OK;
}

// Copies the file open on `origem`, inside the read transaction it holds,
// into the new file `copia`, byte for byte: its pages, as many as the
// engine counts, read and written in large runs, every read, write and
// the close checked. While the read transaction holds the file's shared
// lock no writer changes the file (and no journal of a dead writer is
// left, or the transaction would not have begun), so its bytes are the
// committed pages. Where both files are the engine's own files of this
// system, the system copies the bytes itself, as a plain copy of a file
// does. The disk is asked to start storing the copy as it is written, so
// that the sync after it has little left to wait for. SQLITE_OK, or the
// error that stopped it.
int copiaPaginas(sqlite3* origem, const QByteArray& copia)
{
    QList<QByteArray> pagina, paginas;
    sqlite3_file* de = nullptr;
    if (!colunaDe(origem, "PRAGMA page_size", pagina) || !colunaDe(origem, "PRAGMA page_count", paginas)
        || sqlite3_file_control(origem, "main", SQLITE_FCNTL_FILE_POINTER, &de) != SQLITE_OK || !de || !de->pMethods)
        return SQLITE_IOERR_READ;
    const sqlite3_int64 total = pagina.value(0).toLongLong() * paginas.value(0).toLongLong();
    sqlite3_vfs* const vfs = sistema();
    std::vector<char> memoria(size_t(vfs->szOsFile));
    auto* para = reinterpret_cast<sqlite3_file*>(memoria.data());
    int saida = 0;
    int rc = vfs->xOpen(vfs, copia.constData(), para, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        &saida);
    if (rc != SQLITE_OK)
        return rc;
    // A descriptor of its own for the hints to the disk: the copy holds no
    // lock that closing it could drop.
    const int aviso = ::open(copia.constData(), O_RDONLY | O_CLOEXEC);
    const char* const nome = sqlite3_db_filename(origem, "main");
    const QByteArray caminho(nome ? nome : "");
    ArquivoDoMotor fonte(caminho);
    const int deFd = descritorDe(fonte.arquivo(), caminho);
    const int paraFd = descritorDe(para, copia);
    bool noSistema = deFd >= 0 && paraFd >= 0;
    std::vector<char> lote;
    sqlite3_int64 avisado = 0;
    for (sqlite3_int64 onde = 0; rc == SQLITE_OK && onde < total;) {
        if (noSistema) {
            const sqlite3_int64 n = std::min(kBytesAteGravar, total - onde);
            rc = copiaNoSistema(deFd, paraFd, onde, n, noSistema);
            if (!noSistema)
                continue;
            onde += n;
        } else {
            const int n = int(std::min<sqlite3_int64>(kBytesPorLote, total - onde));
            lote.resize(static_cast<size_t>(kBytesPorLote));
            rc = de->pMethods->xRead(de, lote.data(), n, onde);
            if (rc == SQLITE_OK)
                rc = para->pMethods->xWrite(para, lote.data(), n, onde);
            onde += n;
        }
        if (rc == SQLITE_OK && aviso >= 0 && (onde - avisado >= kBytesAteGravar || onde == total)) {
            ::sync_file_range(aviso, avisado, onde - avisado, SYNC_FILE_RANGE_WRITE);
            avisado = onde;
        }
    }
    if (aviso >= 0)
        ::close(aviso);
    const int rcFecha = para->pMethods->xClose(para);
    return rc != SQLITE_OK ? rc : rcFecha;
}

} // namespace

QString partialCopyPath(const QString& destination)
{
    const QFileInfo info(destination);
    return QDir(info.absolutePath()).filePath(info.fileName() + QStringLiteral(".parcial"));
}

void stageDatabaseCopy(const QString& path, const QString& destination, const std::function<void()>& progress,
                       const QStringList& requiredTables)
{
    auto conn = detail::Connection::acquire(path);
    // The copy reads the file's own pages: a file that another program put
    // in WAL mode since this process opened it goes back to the journal
    // mode of this layer first, which moves every commit into them.
    // (A read first: a connection learns that the file is in WAL mode when
    // it next reads it.)
    conn->exec("SELECT count(*) FROM sqlite_master", detail::Access::Read);
    conn->exec("PRAGMA journal_mode=DELETE", detail::Access::Schema);
    const QString temp = partialCopyPath(destination);
    const QString journal = temp + QStringLiteral("-journal");
    const auto removeTemp = [&] {
        QFile::remove(temp);
        QFile::remove(journal);
    };
    removeTemp();
    if (QFileInfo::exists(temp))
        raise(err::DiskError, QStringLiteral("não foi possível remover a cópia anterior %1").arg(temp));
    const auto falha = [&](int number, const QString& detail) {
        removeTemp();
        raise(number, detail);
    };
    const auto naoGravou = [&](const QString& porque) {
        falha(err::DiskError, QStringLiteral("não foi possível gravar a cópia %1: %2").arg(destination, porque));
    };
    // The source found damaged: by the engine while it is read, or by the
    // check of a copy that holds its pages as they are.
    const auto danificado = [&] {
        removeTemp();
        throw Error(err::DatabaseDamaged,
                    QStringLiteral("O banco de dados %1 está danificado e não foi copiado; a cópia anterior foi mantida. "
                                   "Execute a Manutenção de Tabelas para repará-lo e faça o Backup novamente.")
                        .arg(QDir::toNativeSeparators(path)));
    };
    const auto naoLeu = [&](int rc, const char* porque = nullptr) {
        if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB)
            danificado();
        naoGravou(QString::fromUtf8(porque ? porque : sqlite3_errstr(rc)));
    };
    // The source is read on a read-only connection of the copy's own, so
    // that its pages are read ahead; the handles of this process see the
    // file as it is committed, which is what is copied.
    Banco origem;
    const QByteArray o = QFile::encodeName(path);
    if (sqlite3_open_v2(o.constData(), &origem.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, sistemaEmLotes())
        != SQLITE_OK)
        falha(err::DiskError, path);
    // Without a progress callback the copy is made in one read transaction
    // of the source: while it holds the file's shared lock no writer can
    // change the file, so the copy holds, byte for byte, its committed
    // pages. A writer of another workstation waits for the copy alone.
    //
    // With a progress callback (which may itself write to the file) the
    // copy is made in steps of the engine's online backup, each in a read
    // transaction of its own, and a step that finds the file changed since
    // the one before starts it again.
    //
    // Either way the copy, private until it is renamed into place, is then
    // checked whole as a restore checks a file (checkDatabaseFile()), while
    // it is synced to the disk on a thread of its own; both must pass
    // before it may replace anything. The copy holds the source's pages as
    // they are: a copy that fails the check is a source that fails it.
    const QByteArray t = QFile::encodeName(temp);
    if (!progress) {
        if (const int rc = iniciaLeitura(origem); rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            falha(err::LockedRead, path);
        else if (rc != SQLITE_OK)
            naoLeu(rc);
        const int copiada = copiaPaginas(origem.db, t);
        origem.fecha();   // writers may go on
        if (copiada != SQLITE_OK)
            naoLeu(copiada);
    } else {
        Banco destino;
        if (sqlite3_open_v2(t.constData(), &destino.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, sistemaEmLotes())
            != SQLITE_OK)
            naoGravou(QString::fromUtf8(sqlite3_errmsg(destino.db)));
        // The copy is a new file that nobody opens before it is renamed into
        // place: it is written with no journal and synced once, below.
        if (!destino.exec("PRAGMA journal_mode=OFF") || !destino.exec("PRAGMA synchronous=OFF"))
            naoGravou(QString::fromUtf8(sqlite3_errmsg(destino.db)));
        sqlite3_backup* copia = sqlite3_backup_init(destino.db, "main", origem.db, "main");
        if (!copia)
            naoGravou(QString::fromUtf8(sqlite3_errmsg(destino.db)));
        // A file held by a writer is waited for as long as any statement
        // waits, then the copy gives up with the lock error.
        QElapsedTimer esperando;
        int rc;
        while ((rc = sqlite3_backup_step(copia, kPaginasPorPasso)) == SQLITE_OK || rc == SQLITE_BUSY
               || rc == SQLITE_LOCKED) {
            if (rc != SQLITE_OK) {
                if (!esperando.isValid())
                    esperando.start();
                else if (esperando.elapsed() > lockPatience().count())
                    break;
                sqlite3_sleep(20);
            } else {
                esperando.invalidate();
            }
            progress();
        }
        sqlite3_backup_finish(copia);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            falha(err::LockedRead, path);
        if (rc != SQLITE_DONE)
            naoLeu(rc);
        // The copy keeps the journal mode of the file it came from.
        if (!destino.exec("PRAGMA journal_mode=DELETE"))
            naoLeu(sqlite3_extended_errcode(destino.db), sqlite3_errmsg(destino.db));
        if (!destino.fecha())
            naoGravou(QString::fromUtf8(sqlite3_errstr(erroAoFechar)));
        origem.fecha();
    }
    int sincronizada = SQLITE_ERROR;
    std::jthread sincronizando([&sincronizada, t] { sincronizada = sincronizaArquivo(t); });
    const FileCheck daCopia = checkDatabaseFile(temp, requiredTables);
    sincronizando.join();
    if (sincronizada != SQLITE_OK)
        naoGravou(QString::fromUtf8(sqlite3_errstr(sincronizada)));
    step("copied");
    if (daCopia.number == err::DatabaseDamaged)
        danificado();
    if (!daCopia.sound())
        naoGravou(QStringLiteral("a cópia não passou na verificação (%1 - %2)").arg(daCopia.number).arg(daCopia.detail));
}

void backupDatabase(const QString& path, const QString& destination, const std::function<void()>& progress,
                    const QStringList& requiredTables)
{
    stageDatabaseCopy(path, destination, progress, requiredTables);
    const QString temp = partialCopyPath(destination);
    const QString pasta = QFileInfo(destination).absolutePath();
    // The rename replaces an older copy in one step: until then it stays.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(destination).constData()) != 0) {
        const QString porque = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temp);
        raise(err::DiskError, QStringLiteral("não foi possível gravar a cópia %1: %2").arg(destination, porque));
    }
    if (!syncPath(pasta, O_RDONLY | O_DIRECTORY))
        raise(err::DiskError, QStringLiteral("não foi possível gravar a pasta %1").arg(pasta));
}

FileCheck checkDatabaseFile(const QString& path, const QStringList& requiredTables)
{
    FileCheck c;
    if (!QFileInfo(path).isFile()) {
        c.number = err::UnrecognizedFormat;
        c.detail = path;
        return c;
    }
    bool wal = false;
    c.number = checkHeader(path, c.detail, &wal);
    if (c.number != 0)
        return c;
    // The check reads the file as a connection that may write: one that
    // cannot would read no CHECK constraint.
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0) {
        c.number = err::CannotOpen;
        c.detail = path;
        return c;
    }
    QStringList tabelas;
    const bool integro = wal ? verificaPeloMotor(path, tabelas) : verificaEmParalelo(path, tabelas);
    if (!integro) {
        c.number = err::DatabaseDamaged;
        c.detail = path;
    } else if (const QString falta = tabelaQueFalta(tabelas, requiredTables); !falta.isEmpty()) {
        c.number = err::TableNotFound;
        c.detail = falta;
    }
    return c;
}

void requireSoundDatabase(const QString& path, const QStringList& requiredTables)
{
    if (const FileCheck c = checkDatabaseFile(path, requiredTables); !c.sound())
        raise(c.number, c.detail);
}

bool isSoundDatabase(const QString& path, const QStringList& requiredTables)
{
    return checkDatabaseFile(path, requiredTables).sound();
}

void replaceDatabase(const QString& path, const QString& replacement, const QStringList& requiredTables,
                     const std::function<void()>& checked, const std::function<void()>& swapped)
{
    auto conn = detail::Connection::acquire(path);
    if (!conn->exclusive())
        raise(err::FileInUse, path);
    requireSoundDatabase(replacement, requiredTables);
    if (!syncPath(replacement, O_RDONLY))
        raise(err::DiskError, replacement);
    if (checked)
        checked();
    step("checked");
    conn->replaceFileWith(replacement, partialCopyPath(replacement), swapped);
}

} // namespace data
