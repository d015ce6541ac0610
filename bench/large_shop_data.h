/*
 * Generates a fixed, repeatable data set and writes it into an existing shop database through its
 * own SQLite connection. Every random value comes from one generator in one sequence, so adding,
 * dropping or moving a single draw changes all the records generated after it. Rows are first
 * gathered in temporary tables, one for each distinct INSERT text, and reach the real tables only
 * when the batches are flushed just before the commit. Products are generated before sales because
 * the sale lines reuse the prices and units remembered from them.
 */
#pragma once

// The records of a large shop, written into a shop the program made
// (bench::createShop): 5 stores, 30 employees, 6 sale codes, 20 product
// types, 20,000 fichas (customers, suppliers and both, with names and cities
// that repeat), 50,000 products and services with a store-1 stock row,
// 500,000 sales from 2019 to 2024 in number and date order with 2,000,000
// lines (one to seven each; a few popular products sell most; weighed and
// measured goods in decimal quantities) and 300,000 receivables and
// payables from 2019 to 2025. One transaction, each statement prepared
// once, every value stored as the layer stores it (dates as ISO text,
// Yes/No as -1 and 0, single-precision fields rounded to a single); the
// same records every time (a fixed seed).

#include "platform/data/database.h"
#include "raw_sqlite.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace bench {

namespace lojaGrande {
// These counts are also the ranges of the codes: records are numbered from 1 up to the count, and
// other tables refer to them by drawing within the same range. Changing one therefore changes both
// the number of rows and the references to them.
inline constexpr int kLojas = 5;
inline constexpr int kFuncionarios = 30;
inline constexpr int kTipos = 20;
inline constexpr int kFichas = 20000;
inline constexpr int kProdutos = 50000;
inline constexpr int kVendas = 500000;
inline constexpr int kContas = 300000;
} // namespace lojaGrande

// The code of product `i` (1 to kProdutos): thirteen digits, as a bar code.
inline QString codigoDoProduto(int i)
{
    // Multiplying by 7919 spreads the codes out and keeps them distinct: product 1 gives
    // 7890000007919 and product 50000 gives 7890395950000. The remainder keeps the number within
    // ten digits and changes nothing for the present range, whose largest product is 395,950,000.
    return QStringLiteral("789%1").arg(qint64(i) * 7919 % 10000000000LL, 10, 10, QLatin1Char('0'));
}

namespace detail {

// A fixed-seed source of the shop's spreads.
class Sorteio {
public:
    // Needs n of at least 1, since zero would divide by zero. It uses up one draw even when n is 1
    // and the result can only be 0.
    int ate(int n) { return int(gerador_() % unsigned(n)); }   // 0 .. n-1
    // The standard fixes the output of mt19937 but not the algorithm of this distribution, so
    // another standard library may give different values from the same seed.
    double real() { return std::uniform_real_distribution<double>(0, 1)(gerador_); }
    // chance(15) is true for the draws 0 to 14 out of 0 to 99; it takes one draw whatever the
    // outcome.
    bool chance(int porCento) { return ate(100) < porCento; }
    // 0 .. n-1, the low ones far more often (a few best sellers, regular
    // customers).
    int popular(int n) { return std::min(n - 1, int(n * std::pow(real(), 3))); }
    // The result is a reference into the array passed in, so the array must outlive its use.
    // Repeating an entry in the array raises its share of the picks.
    template <class T, size_t N>
    const T& um(const std::array<T, N>& de) { return de[size_t(ate(int(N)))]; }

private:
    // The fixed seed makes each run start from the same state; there is no reseeding later.
    std::mt19937 gerador_{20261215};
};

// Rows of each INSERT statement gathered in a temporary table of their
// bound values and written by one INSERT ... SELECT: the tables' checks and
// triggers run for every row, the set-up of a statement that may fire
// them (its statement journal) once per table instead of once per row.
class Lotes {
public:
    // Keeps only a reference, so the connection must outlive this object.
    explicit Lotes(RawConnection& c) : c_(c) {}

    // Gathers a row of `sql` ("INSERT INTO T (...) VALUES (...)"), whose
    // "?" stand only in its VALUES list.
    void insere(const QString& sql, const data::Values& valores)
    {
        // The full SQL text is the key: two texts that differ in a single space would get separate
        // temporary tables. The search is linear, which suits the handful of distinct statements
        // used here.
        auto lote = std::find_if(lotes_.begin(), lotes_.end(), [&](const Lote& x) { return x.sql == sql; });
        if (lote == lotes_.end()) {
            Lote novo{sql, QStringLiteral("lote%1").arg(lotes_.size()), {}, {}};
            // Takes the text between "VALUES (" (eight characters) and the last closing
            // parenthesis, so nothing containing a parenthesis may follow the list.
            const qsizetype valuesEm = sql.lastIndexOf(QStringLiteral("VALUES ("));
            const QString dentro = sql.mid(valuesEm + 8, sql.lastIndexOf(u')') - valuesEm - 8);
            QString selecao;
            QStringList colunas;
            // Turns the VALUES list into a SELECT list: each "?" becomes a column p1, p2 and so
            // on, and the rest is copied as it stands. "?, ?, ?, 'SP', 0" becomes "p1, p2, p3,
            // 'SP', 0", so constants are not stored in every gathered row. A "?" inside a quoted
            // literal would be taken for a parameter too.
            for (QChar ch : dentro) {
                if (ch == u'?') {
                    colunas << QStringLiteral("p%1").arg(colunas.size() + 1);
                    selecao += colunas.back();
                } else {
                    selecao += ch;
                }
            }
            // The columns have no declared type, so SQLite applies no affinity here and keeps each
            // value as it was bound; conversion happens on the way into the real table.
            c_.run(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(novo.tabela, colunas.join(u", ")));
            novo.insere = QStringLiteral("INSERT INTO temp.%1 VALUES (%2)")
                              .arg(novo.tabela, QStringList(colunas.size(), QStringLiteral("?")).join(u", "));
            // Ordering by rowid writes the rows in the order they were gathered, which keeps sales
            // in number and date order.
            novo.grava = sql.left(valuesEm) + QStringLiteral("SELECT ") + selecao
                         + QStringLiteral(" FROM temp.%1 ORDER BY rowid").arg(novo.tabela);
            lotes_.push_back(novo);
            // push_back may have moved the elements, so the iterator is taken afresh.
            lote = lotes_.end() - 1;
        }
        // The number of values must match the number of "?" in the statement.
        c_.run(lote->insere, valores);
    }

    // Writes every gathered row into its table, table by table.
    void grava()
    {
        // Tables are written in the order their statements were first used. Stock therefore
        // follows products, while sale lines go in before the sales themselves, because each sale
        // gathers its lines first.
        for (const Lote& lote : lotes_) {
            c_.run(lote.grava);
            c_.run(QStringLiteral("DROP TABLE temp.%1").arg(lote.tabela));
        }
        // Numbering of the temporary tables restarts from the list's size, so their names are free
        // for reuse only because each one has just been dropped.
        lotes_.clear();
    }

private:
    struct Lote {
        // In order: the original statement used as key, the temporary table's name, the insert
        // into it, and the final copy into the real table.
        QString sql, tabela, insere, grava;
    };
    RawConnection& c_;
    std::vector<Lote> lotes_;
};

// Rounds to two decimals, halves away from zero: 18.9905 becomes 18.99.
inline double centavos(double v) { return std::round(v * 100) / 100; }
// Passing through float leaves the value a single-precision field would hold: 0.5 is unchanged,
// 0.335 becomes about 0.3350000083.
inline double simples(double v) { return double(float(v)); }

} // namespace detail

// Fills `db`, a shop just made, with the large shop's records.
inline void encheLojaGrande(data::Database& db)
{
    using namespace lojaGrande;
    using S = const char*;
    std::fprintf(stderr, "Gerando a loja grande em %s ...\n", qPrintable(db.path()));
    detail::Sorteio s;
    // `db` only supplies the path; the writing goes through this second connection. BEGIN
    // IMMEDIATE takes the write lock at once, so no other connection may be in the middle of a
    // write to the file.
    RawConnection c(db.path());
    c.run(QStringLiteral("BEGIN IMMEDIATE"));
    detail::Lotes l(c);

    const std::array<S, kLojas> lojas{"Loja Centro", "Loja Shopping", "Loja Bairro Alto", "Loja Rodovia", "Loja Praia"};
    // Order matters: the first five cities go to the stores, popular() favours the early entries
    // for the fichas, and the last, at index 23, is the one given the state PR.
    const std::array<S, 24> cidades{"São Paulo", "Campinas", "Santos", "Sorocaba", "Jundiaí", "Ribeirão Preto",
                                    "Bauru", "Piracicaba", "Limeira", "Americana", "Guarulhos", "Osasco",
                                    "Mogi das Cruzes", "Taubaté", "Franca", "Marília", "São Carlos", "Araraquara",
                                    "Rio Claro", "Itu", "Indaiatuba", "Atibaia", "Bragança Paulista", "Curitiba"};
    const std::array<S, 12> bairros{"Centro", "Vila Nova", "Jardim América", "Santa Cecília", "Bela Vista",
                                    "Vila Mariana", "Cambuí", "Boqueirão", "Jardim Europa", "Vila Rica",
                                    "Parque Industrial", "São José"};
    for (int i = 1; i <= kLojas; ++i)
        l.insere(QStringLiteral("INSERT INTO CatLoja (Código, Nome, Cidade, Estado, ISS) VALUES (?, ?, ?, 'SP', 0)"),
              {i, QString::fromUtf8(lojas[size_t(i - 1)]), QString::fromUtf8(cidades[size_t(i - 1)])});

    const std::array<S, 40> nomes{"Maria", "José", "Ana", "João", "Antônio", "Francisco", "Carlos", "Paulo", "Pedro",
                                  "Lucas", "Luiz", "Marcos", "Luís", "Gabriel", "Rafael", "Daniel", "Marcelo",
                                  "Bruno", "Eduardo", "Felipe", "Raimundo", "Rodrigo", "Fernanda", "Patrícia",
                                  "Aline", "Sandra", "Camila", "Amanda", "Bruna", "Jéssica", "Letícia", "Júlia",
                                  "Luciana", "Vanessa", "Mariana", "Gabriela", "Vera", "Vitória", "Larissa",
                                  "Conceição"};
    const std::array<S, 30> sobrenomes{"Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves",
                                       "Pereira", "Lima", "Gomes", "Costa", "Ribeiro", "Martins", "Carvalho",
                                       "Almeida", "Lopes", "Soares", "Fernandes", "Vieira", "Barbosa", "Rocha",
                                       "Dias", "Nascimento", "Andrade", "Moreira", "Nunes", "Marques", "Machado",
                                       "Mendes", "Freitas"};
    // No random draws here, everything follows from i. As 7 and 30 share no factor, i * 7 % 30
    // gives each of the 30 employees a different surname. Employee 4 gets commission 4.5, type "T"
    // and store 5.
    for (int i = 1; i <= kFuncionarios; ++i)
        l.insere(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, Comissão, TipoComissão, uLoja, uApelido, "
                             "uAdministrador) VALUES (?, ?, ?, ?, ?, ?, 0)"),
              {i,
               QStringLiteral("%1 %2").arg(QString::fromUtf8(nomes[size_t(i % 40)]),
                                           QString::fromUtf8(sobrenomes[size_t(i * 7 % 30)])),
               detail::simples(0.5 + i % 5), i % 4 == 0 ? "T" : "I", 1 + i % kLojas,
               QStringLiteral("%1%2").arg(QString::fromUtf8(nomes[size_t(i % 40)]).toLower()).arg(i)});

    const std::array<S, 6> codigos{"01", "02", "03", "04", "05", "06"};
    const std::array<S, 6> descricoes{"À Vista", "Cartão de Crédito", "Cartão de Débito", "Cheque 30/60",
                                      "Crediário 3x", "Boleto 30 dias"};
    for (int i = 0; i < 6; ++i)
        l.insere(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraComissao, CVTroco)"
                             " VALUES (?, ?, 'V', ?, 0)"),
              {codigos[size_t(i)], QString::fromUtf8(descricoes[size_t(i)]), i == 5 ? "N" : "S"});
    for (int i = 1; i <= kTipos; ++i)
        l.insere(QStringLiteral("INSERT INTO CatTipoProd (Código, Controle, Tipo) VALUES (?, ?, ?)"),
              {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), 1 + i % 2, QStringLiteral("Grupo %1").arg(i)});

    // Fichas: most are customers; names and cities repeat.
    const std::array<S, 8> ruas{"Rua", "Avenida", "Travessa", "Alameda", "Rua", "Rua", "Praça", "Estrada"};
    for (int i = 1; i <= kFichas; ++i) {
        // One draw decides the kind: 0 to 87 a customer ("C"), 88 to 94 a supplier ("F"), 95 to 99
        // both ("A"). From 88 up the ficha also gets a company name, a contact and "J".
        const int tipo = s.ate(100);
        const QString nome = tipo >= 88 ? QStringLiteral("%1 %2 Ltda").arg(QString::fromUtf8(s.um(sobrenomes)),
                                                                          QString::fromUtf8(s.um(sobrenomes)))
                                        : QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(s.um(nomes)),
                                                                         QString::fromUtf8(s.um(sobrenomes)),
                                                                         QString::fromUtf8(s.um(sobrenomes)));
        // Drawn once and kept as an index because the city, the state and the telephone prefix
        // must agree.
        const int cidade = s.popular(int(cidades.size()));
        l.insere(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Endereço, Bairro, Cidade, Cep, Estado, Telefone1, "
                             "Contato, ClienFornec, Pessoa, Bloqueio) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {i, nome.left(40),
               QStringLiteral("%1 %2, %3").arg(QString::fromUtf8(s.um(ruas)), QString::fromUtf8(s.um(sobrenomes)))
                   .arg(1 + s.ate(3000)),
               QString::fromUtf8(s.um(bairros)), QString::fromUtf8(cidades[size_t(cidade)]).left(18),
               QStringLiteral("%1-%2").arg(10000 + s.ate(89999)).arg(s.ate(999), 3, 10, QLatin1Char('0')),
               cidade == 23 ? "PR" : "SP", QStringLiteral("(0%1___)%2-%3").arg(11 + cidade).arg(3000 + s.ate(6999)).arg(1000 + s.ate(8999)),
               tipo >= 88 ? data::Value(QStringLiteral("Compras")) : data::Value(), tipo >= 95 ? "A" : tipo >= 88 ? "F" : "C",
               tipo >= 88 ? "J" : "F", s.chance(2) ? -1 : 0});
    }

    // Products: descriptions made of a name, a kind and a size, which repeat.
    const std::array<S, 40> itens{"PARAFUSO", "ARRUELA", "BUCHA", "PORCA", "CORRENTE", "DOBRADIÇA", "TRINCO", "MOLA",
                                  "PREGO", "CABO", "FIO", "TOMADA", "INTERRUPTOR", "LÂMPADA", "TORNEIRA", "REGISTRO",
                                  "JOELHO", "LUVA", "TUBO", "CANO", "TINTA", "VERNIZ", "LIXA", "PINCEL", "ROLO",
                                  "FITA", "COLA", "SILICONE", "BROCA", "SERRA", "MARTELO", "ALICATE", "CHAVE",
                                  "TRENA", "CADEADO", "FECHADURA", "MANGUEIRA", "ABRAÇADEIRA", "CIMENTO", "AREIA"};
    const std::array<S, 24> tipos{"SEXTAVADO", "ZINCADO", "INOX", "GALVANIZADO", "PVC", "LATÃO", "COBRE", "AÇO",
                                  "BRANCO", "PRETO", "AMARELO", "ACRÍLICO", "ESMALTE", "FLEXÍVEL", "REFORÇADO",
                                  "SOLDÁVEL", "ROSCÁVEL", "CROMADO", "ALUMÍNIO", "NYLON", "MADEIRA", "ISOLANTE",
                                  "ELÉTRICO", "HIDRÁULICO"};
    const std::array<S, 7> unidades{"UN", "UN", "UN", "PC", "CX", "KG", "M"};
    // Indexed by product number, hence the extra unused slot 0. The sales loop reads both, so that
    // a line carries the product's own price and a quantity that suits its unit.
    std::vector<double> precos(size_t(kProdutos) + 1);
    std::vector<bool> fracionado(size_t(kProdutos) + 1);
    for (int i = 1; i <= kProdutos; ++i) {
        const QString unidade = QString::fromUtf8(s.um(unidades));
        // The cube makes cheap goods common: a draw of 0.5 gives 37.70 out of a top near 300. The
        // 0.2 keeps the cost above zero, which the profit percentage below divides by.
        const double compra = detail::centavos(0.2 + 300 * std::pow(s.real(), 3));
        // A markup of 30% to 100% on the rounded cost: 37.70 with a draw of 0 sells at 49.01, and
        // LucroBruto then comes to 30.
        const double venda = detail::centavos(compra * (1.3 + s.real() * 0.7));
        precos[size_t(i)] = venda;
        fracionado[size_t(i)] = unidade == u"KG" || unidade == u"M";
        // Every 25th product is a service, 2,000 in all; services get a stock row like the others.
        const bool servico = i % 25 == 0;
        const QString descricao =
            servico ? QStringLiteral("SERVIÇO DE %1 %2").arg(QString::fromUtf8(s.um(itens)), QString::number(i))
                    : QStringLiteral("%1 %2 %3X%4").arg(QString::fromUtf8(s.um(itens)), QString::fromUtf8(s.um(tipos)))
                          .arg(1 + s.ate(20)).arg(5 * (1 + s.ate(30)));
        l.insere(QStringLiteral("INSERT INTO CatItem (Coditem, CodOrigem, Tipo, Descrição, CodFornec, Local, PreçoLista, "
                             "PreçoCompra, PreçoVenda1, PreçoVenda2, PreçoVenda3, LucroPretendido, LucroBruto, Tipo1, "
                             "Tipo2, Unidade, Peso, IPI, ICMS, BaseICMS, SituTribu, Bloqueio) VALUES (?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, ?, ?, 30, ?, ?, ?, ?, ?, 0, ?, 100, '000', ?)"),
              {codigoDoProduto(i), QStringLiteral("F%1").arg(s.ate(99999), 6, 10, QLatin1Char('0')),
               servico ? "S" : "P", descricao.left(50), 1 + s.ate(kFichas),
               QStringLiteral("Corredor %1").arg(1 + s.ate(40)), detail::centavos(venda * 1.1), compra, venda,
               detail::centavos(venda * 0.95), detail::centavos(venda * 0.9),
               detail::centavos(100 * (venda / compra - 1)),
               QStringLiteral("%1").arg(1 + s.ate(kTipos), 3, 10, QLatin1Char('0')),
               QStringLiteral("%1").arg(1 + s.ate(kTipos), 3, 10, QLatin1Char('0')), unidade,
               detail::centavos(s.real() * 5), s.chance(70) ? -1 : 0, s.chance(2) ? -1 : 0});
        l.insere(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual, Auditoria) "
                             "VALUES (?, 1, ?, ?, 0)"),
              {codigoDoProduto(i), s.ate(10), s.ate(200)});
    }

    // Sales: numbers in date order over six years; one to seven lines each,
    // four on average.
    const QDate primeiro(2019, 1, 1);
    // Both end days count, which gives 2192 days, two of the years being leap years.
    const int dias = int(primeiro.daysTo(QDate(2024, 12, 31))) + 1;
    // The offsets add up to zero, so every seven sales have 7, 1, 6, 2, 5, 3 and 4 lines, 28
    // together. The four sales left over after 71,428 such rounds have 16, which brings the total
    // to exactly 2,000,000.
    const std::array<int, 7> aMais{3, -3, 2, -2, 1, -1, 0};
    const std::array<double, 8> fracoes{0.25, 0.5, 0.75, 1.2, 1.5, 2.3, 3.75, 0.335};
    for (int i = 1; i <= kVendas; ++i) {
        const int acres = s.chance(8) ? 5 : 0, desc = s.chance(10) ? 1 + s.ate(15) : 0;
        const int linhas = 4 + aMais[size_t((i - 1) % 7)];
        double soma = 0;
        for (int linha = 1; linha <= linhas; ++linha) {
            const int p = 1 + s.popular(kProdutos);
            // Rounded to a single before it is summed, so the sale's total is computed from the
            // same quantity that the line stores. Whole quantities are 1 about three times in four
            // and otherwise 2 to 6.
            const double quantidade =
                detail::simples(fracionado[size_t(p)] ? s.um(fracoes) : 1 + (s.chance(70) ? 0 : s.ate(6)));
            soma += quantidade * precos[size_t(p)];
            l.insere(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha, "
                                 "QuantBaixada) VALUES (?, ?, ?, ?, ?, 0)"),
                  {i, codigoDoProduto(p), quantidade, precos[size_t(p)], linha});
        }
        const bool cupom = s.chance(15);
        l.insere(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, "
                             "PercDesc, Total, QualPreço, PedOrcaOrigem, CodiVenda, TipoDoc, VD) VALUES (?, ?, ?, ?, ?, "
                             "?, ?, ?, '1', 0, ?, ?, ?)"),
              {i, s.chance(15) ? 0 : 1 + s.popular(kFichas), 1 + s.popular(kLojas), 1 + s.ate(kFuncionarios),
               primeiro.addDays(qint64(i - 1) * dias / kVendas), acres, desc,
               detail::centavos(soma * (1 + (acres - desc) / 100.0)), s.um(codigos), cupom ? "CF" : "V",
               s.chance(2) ? "D" : "V"});
    }

    // Receivables (most) and payables, due from 2019 to 2025; those due
    // before the last quarter of 2024 are mostly settled.
    const std::array<S, 5> formas{"Boleto", "Cheque", "Carnê", "Cartão", "Depósito"};
    const QDate corte(2024, 10, 1);
    for (int i = 1; i <= kContas; ++i) {
        // The base date advances evenly over seven years and up to 29 days are added, so due dates
        // are only roughly in code order and the last ones can reach January 2026.
        const QDate vencimento = primeiro.addDays(qint64(i - 1) * (dias + 365) / kContas + s.ate(30));
        const bool paga = vencimento < corte ? s.chance(90) : s.chance(10);
        const bool avulsa = s.chance(20);
        const int parcelas = 1 + s.ate(6);
        l.insere(QStringLiteral("INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, "
                             "FormaPgto, Documento, Descrição, PagRec, Pago, Dtpgto, CodOriginal, Status, NumParcelas, "
                             "Linha, Caixa, CodCaixa, Cocont, Loja, ImpBoleto) VALUES (?, ?, ' ', ?, ?, ?, ?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, ?, 'N', 0, 0, ?, 0)"),
              {i, s.chance(5) ? 0 : 1 + s.popular(kFichas), vencimento, detail::centavos(20 + 2000 * std::pow(s.real(), 2)),
               vencimento.addDays(-30 * (1 + s.ate(parcelas))), QString::fromUtf8(s.um(formas)),
               QStringLiteral("NF%1").arg(1 + s.ate(999999)),
               avulsa ? QStringLiteral("Conta avulsa") : QStringLiteral("Parcela da venda"),
               s.chance(15) ? "P" : "R", paga ? "S" : "N",
               paga ? data::Value(vencimento.addDays(s.ate(20) - 5)) : data::Value(),
               avulsa ? 0 : 1 + s.ate(kVendas), avulsa ? "A" : "V", parcelas, 1 + s.ate(parcelas),
               1 + s.popular(kLojas)});
    }
    // Must come before the commit: this is where the gathered rows enter the real tables, inside
    // the same transaction.
    l.grava();
    c.run(QStringLiteral("COMMIT"));
}

} // namespace bench
