// Invoices made at random from a seed: each printed on the recording
// printer, its numbers recorded; then its products (their texts too), their
// rates, the nature's switches, the customer and the carrier edited, the sale
// invoiced again a year later, its products edited again, the carrier
// deleted and the sale reversed or given to another customer; every figure
// each printing's sheets printed is then compared, to the cent, with the
// fiscal register, the records 50, 51, 54 and 75 of the convênio file and
// the records 20, 30, 40 and 50 of the NF Paulista file of its own day,
// which hold none of the other printing's; the products' texts and the
// carrier with what the printing read. The first seed whose
// invoices disagree (the smallest) is reported with what disagreed.
//
// QUELVO_NOTAS_ALEATORIAS sets how many invoices (200 by default),
// QUELVO_NOTAS_SEMENTE the first seed (1 by default).

#include "nota_registrada.h"

#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"

#include <QHash>
#include <random>
#include <utility>

using invoice::VendaNF;

namespace {

// Drives one seed at a time through a full cycle: draw a sale, print it, change the registers,
// print it again, change them once more, then compare. Each printing is kept as a snapshot of its
// sheets and of the data it was printed from, because by the time of the comparison the database
// holds other values. The comparison collects texts instead of asserting, so a seed reports all it
// found at once. Every seed works on the same database, so rows are keyed by the invoice's index,
// and the shared nature and customer are put back at the end. The environment settings fall back
// to their defaults when unset, unreadable or not positive.
int variavel(const char* nome, int padrao)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(nome, &ok);
    return ok && n > 0 ? n : padrao;
}

// The engine is seeded once per invoice and each draw advances it. Adding, removing or reordering
// a draw therefore changes everything drawn after it, and a seed noted earlier then stands for
// another invoice.
class Sorteio {
public:
    explicit Sorteio(quint64 semente) : g_(semente) {}
    // The limit must be above zero, since it is a divisor. chance(75) is true for the draws 0 to
    // 74 out of 0 to 99.
    int ate(int n) { return int(g_() % quint64(n)); }   // 0 .. n-1
    bool chance(int porCento) { return ate(100) < porCento; }
    template <typename T, std::size_t N>
    const T& um(const T (&lista)[N])
    {
        // The length comes from the array's type. A value listed twice is drawn twice as often,
        // which is how the tables below give weight to the plain cases.
        return lista[ate(int(N))];
    }

private:
    std::mt19937_64 g_;
};

QString centavosTexto(qint64 c) { return os::Dinheiro::emCentavos(c).padrao(); }

// One printing of the sale: what it printed and what it was printed from.
struct Impresso {
    QDate dia;
    // Empty when the printing did not finish; otherwise numeros[i] is the number recorded for
    // folhas[i].
    QStringList numeros;
    std::vector<print::RecordedPage> folhas;
    // Copies, since the fixture's entrada is changed for the second printing and its venda is
    // refilled for the next seed.
    invoice::EntradaNF entrada;
    std::vector<VendaNF::Item> itens;
    // What the nature and the settings said at the time of printing, not what the database says
    // when the files are written.
    bool icms = false, ipi = false, sobreFrete = false, acrescimo = false;
    // Each product's IPI rate and ICMS base as the sheets printed them.
    QHash<QString, std::pair<double, double>> produtos;
    // Each product's description, NCM and unit when it printed.
    QHash<QString, QStringList> textos;
};

class NotasAleatorias : public nota_teste::NotaRegistrada {
protected:
    // The invoices of seed `semente`, printed, recorded, the registers
    // changed between and after; what disagrees, one text each.
    QStringList nota(quint64 semente, int indice)
    {
        // The seed alone decides the draws, while indice decides the days, codes and numbers.
        // Repeating seed 58 on its own gives it index 0, so its product N57L0 becomes N0L0 but its
        // draws are the same.
        Sorteio s(semente);
        auto& db = loja.db;
        QStringList erros;

        // One day per invoice keeps each day's files to a single printing. With 200 invoices the
        // first printings take days 0 to 199 and the second ones, 366 days later, days 366 to 565,
        // so none meet.
        dia = QDate(2020, 1, 1).addDays(indice);
        // Clears what the previous seed typed, and with it the date and nature given by SetUp,
        // which is why both are set again here.
        entrada = {};
        entrada.Emissão = dia.toString(QStringLiteral("dd/MM/yyyy"));
        const bool icms = s.chance(75), ipi = s.chance(60);
        entrada.Natureza = nota_teste::natureza(icms, ipi);
        entrada.Reduzido = s.ate(2);
        app::estado().config.CalculoIPI = quint8(s.chance(50) ? 1 : 2);
        const bool sobreFrete = s.chance(50);
        // Written to the settings file before printing and left alone between the two printings,
        // so both snapshots carry the same value.
        icmsSobreFrete(sobreFrete);
        // Half the charges are left blank, which the comparison counts as zero; the others run
        // from 0,01 to 500,00.
        auto despesa = [&] { return s.chance(50) ? QString() : centavosTexto(1 + s.ate(50000)); };
        entrada.Frete = despesa();
        entrada.Seguro = despesa();
        entrada.Despesas = despesa();
        const QString percentuais[] = {QStringLiteral("10,00000"), QStringLiteral("5,00000"),
                                       QStringLiteral("9,99442"),  QStringLiteral("33,33333"),
                                       QStringLiteral("0,50000"),  QStringLiteral("12,50000")};
        // Both start at the text that means none, and at most one is then replaced, so a sale
        // never has a surcharge and a discount together.
        venda.PercAcres = venda.PercDesc = QStringLiteral("00,00000");
        switch (s.ate(3)) {
        case 1: venda.PercAcres = s.um(percentuais); break;
        case 2: venda.PercDesc = s.um(percentuais); break;
        default: break;
        }
        // The lines: products of their own, some at a rate of their own.
        const double ipis[] = {0, 0, 5, 10, 12.5, 15};
        // A base of 100 is an unreduced one and takes three of the seven places. The others leave
        // fractions of a cent to be rounded.
        const double bases[] = {100, 100, 100, 61.11, 33.33, 80, 41.67};
        const double aliquotas[] = {0, 7, 12, 12.5, 18, 25};
        const QString quantidades[] = {QStringLiteral("1"),    QStringLiteral("2"),     QStringLiteral("0,5"),
                                       QStringLiteral("1,25"), QStringLiteral("3,333"), QStringLiteral("12"),
                                       QStringLiteral("0,125"), QStringLiteral("7")};
        const QString palavras[] = {QStringLiteral("PARAFUSO"), QStringLiteral("SEXTAVADO"), QStringLiteral("ACO"),
                                    QStringLiteral("INOX"),     QStringLiteral("MONITOR"),   QStringLiteral("TECLADO"),
                                    QStringLiteral("CABO"),     QStringLiteral("FLEXIVEL")};
        // Codes 15 to 19 are the five customers SetUp registers, each in a different state.
        const int cliente = 15 + s.ate(5);
        // Half the invoices name a carrier of their own.
        const qint64 transportadora = s.chance(50) ? 1000 + indice : 0;
        // Zero stands for no carrier, and the later update and deletion then match no row. Codes
        // from 1000 up stay clear of the customers', which share the same table.
        entrada.Transportadora = transportadora;
        entrada.TransporteTexto = QStringLiteral("TRANSPORTES %1").arg(indice);
        QString estado;
        // The sale belongs to the fixture, so without this the lines of the previous seed would be
        // invoiced again.
        venda.itens.clear();
        QStringList codigos;
        // The sale and its products written in one unit, as a register would.
        data::runAtomically(db, [&] {
            entrada.RC = s.ate(2);   // the store's state, or the customer's
            vendaRegistrada(qint64(indice) + 1, cliente);
            if (transportadora != 0)
                db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Pessoa, Cpf_Cgc, Endereço, Cidade, "
                                          "Estado, Insc_Rg) VALUES (?, ?, 'J', '55.666.777/0001-81', 'RUA T 1', "
                                          "'SANTOS', 'SP', 'ISENTO')"),
                           {transportadora, entrada.TransporteTexto});
            // A product's own rate is stored per state, so it has to be registered under the state
            // chosen by RC: SP for 0, the customer's for 1.
            estado = entrada.RC == 0
                         ? QStringLiteral("SP")
                         : db.scalar(QStringLiteral("SELECT Estado FROM CatFicha WHERE Código = ?"), {cliente}).toString();

            // Most descriptions take two lines of the sheet, so that a sale of
            // eleven or twelve lines takes two sheets.
            const int linhas = s.chance(25) ? 11 + s.ate(2) : 1 + s.ate(12);
            // One invoice in four has 11 or 12 lines; the rest have from 1 to 12.
            for (int k = 0; k < linhas; ++k) {
                const QString codigo = QStringLiteral("N%1L%2").arg(indice).arg(k);
                // Words are added until the text reaches this length, so 1 gives a single word.
                // From 30 characters a space and the longest word, of nine letters, lead to 40 at
                // most, so the cut at 50 never shortens a text.
                const int largura = s.chance(90) ? 31 : 1;
                QString descricao;
                while (descricao.size() < largura)
                    descricao += (descricao.isEmpty() ? QString() : QStringLiteral(" ")) + s.um(palavras);
                produto(codigo, descricao.left(50), s.um(ipis), s.um(bases),
                        s.chance(50) ? QStringLiteral("000") : QStringLiteral("020"), s.ate(3));
                if (s.chance(50))
                    db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) "
                                              "VALUES (?, ?, ?)"),
                               {codigo, estado, s.um(aliquotas)});
                // One price in five is below 1,00 and the others go up to 2.000,00. Small prices
                // with fractional quantities force rounding: 0,125 of 0,99 is 0,12375.
                const qint64 preco = s.chance(20) ? 1 + s.ate(99) : 1 + s.ate(200000);
                venda.itens.push_back({codigo, s.um(quantidades), os::Dinheiro::emCentavos(preco).moeda()});
                codigos << codigo;
            }
        });

        // Compared as text with the value set above, so the two must be written alike. The
        // percentages are not touched again, and the answer holds for both printings.
        const bool acrescimo = venda.PercAcres != QLatin1String("00,00000");
        // Invoice 3 gets numbers from 100030 for its first printing and from 100035 for its
        // second. That leaves five sheets for each before the ranges would meet.
        Impresso primeira = imprime(100000 + indice * 10, codigos, icms, ipi, sobreFrete, acrescimo);
        if (primeira.numeros.isEmpty())
            return erros << QStringLiteral("a primeira impressão não terminou");

        // What is done to the products, their rates, the nature and the
        // customer afterwards; then the sale is invoiced again a year later.
        const QString codigoNatureza = invoice::CodigoNatureza(entrada.Natureza);
        // Taken now because entrada.Natureza is replaced before the second printing, while this
        // first nature is the one changed below and restored at the end.
        const QStringList fichaAntes = [&] {
            // The customer's texts are kept for the restoring at the end. The recordset ends with
            // the lambda, before the updates begin.
            auto r = db.query(QStringLiteral("SELECT Nome, Endereço, Cidade FROM CatFicha WHERE Código = ?"), {cliente});
            return QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()};
        }();
        // No rate plus one and no base minus one is in the lists drawn from at first, so the first
        // call changes every product. The unit, NCM and description cannot match the originals
        // either. A second call may draw the same rates again.
        auto editaProdutos = [&] {
            for (const QString& codigo : codigos)
                db.execute(QStringLiteral("UPDATE CatItem SET IPI = ?, BaseICMS = ?, SituTribu = '090', "
                                          "Procedencia = 2, Descrição = ?, NCM = ?, Unidade = ? WHERE Coditem = ?"),
                           {s.um(ipis) + 1, s.um(bases) - 1, s.um(palavras) + QStringLiteral(" NOVO"),
                            QStringLiteral("9999%1").arg(s.ate(10000), 4, 10, QLatin1Char('0')),
                            s.chance(50) ? QStringLiteral("CX") : QStringLiteral("KG"), codigo});
        };
        data::runAtomically(db, [&] {
            editaProdutos();
            // All the special rates go and about half the products get a new one, so a product may
            // lose its rate, gain one or have it changed.
            db.execute(QStringLiteral("DELETE FROM CatICMSDiferenciado WHERE CodProd LIKE ?"),
                       {QStringLiteral("N%1L%").arg(indice)});
            for (const QString& codigo : codigos)
                if (s.chance(50))
                    db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) "
                                              "VALUES (?, ?, ?)"),
                               {codigo, estado, s.um(aliquotas)});
            // The switches are turned around, with -1 for yes and 0 for no. A file that looked the
            // nature up again, instead of using what was recorded, would contradict the first
            // printing.
            db.execute(QStringLiteral("UPDATE CatOpera SET CalculaICMS = ?, CalculaIPI = ?, CFOP = '6.108' "
                                      "WHERE Código = ?"),
                       {icms ? 0 : -1, ipi ? 0 : -1, codigoNatureza});
            db.execute(QStringLiteral("UPDATE CatFicha SET Nome = ?, Endereço = ?, Cidade = 'CAMPINAS' WHERE Código = ?"),
                       {fichaAntes[0] + QStringLiteral(" FILIAL"), QStringLiteral("RUA NOVA %1").arg(indice), cliente});
            db.execute(QStringLiteral("UPDATE CatFicha SET Nome = Nome || ' NOVA', Endereço = 'RUA T 2' "
                                      "WHERE Código = ?"),
                       {transportadora});
        });
        // Drawn independently of the first nature, so it may be the same one. The switches are
        // taken from this line's text, even where the register has just been given the opposite.
        entrada.Natureza = nota_teste::natureza(s.chance(75), s.chance(60));
        entrada.Emissão = dia.addDays(366).toString(QStringLiteral("dd/MM/yyyy"));
        // Positions 79 and 91, counted from 0, hold the first letter of Sim or Não for ICMS and
        // IPI in the nature's line.
        Impresso segunda = imprime(100000 + indice * 10 + 5, codigos, entrada.Natureza.mid(79, 1) == u"S",
                                   entrada.Natureza.mid(91, 1) == u"S", sobreFrete, acrescimo);
        // Leaving here skips the restoring below. Nothing depends on it, since the test ends at
        // the first seed that returns an error.
        if (segunda.numeros.isEmpty())
            return erros << QStringLiteral("a segunda impressão não terminou");

        // What is done to the products and to the sale afterwards.
        data::runAtomically(db, [&] {
            // The second printing must withstand later edits as the first did, so the products
            // change once more before any file is made.
            editaProdutos();
            db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = ?"), {transportadora});
            // Either the sale's row disappears or it passes to the next customer, with 19 going
            // round to 15. The new customer is never the one printed.
            if (s.chance(50))
                db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento = ?"), {qint64(indice) + 1});
            else
                db.execute(QStringLiteral("UPDATE CatVenda SET CodCli = ? WHERE Documento = ?"),
                           {15 + (cliente - 15 + 1) % 5, qint64(indice) + 1});
        });

        // Both printings are checked only now, so the first one has been through two rounds of
        // edits.
        for (const Impresso* p : {&primeira, &segunda}) {
            const Impresso& outra = p == &primeira ? segunda : primeira;
            const QString qual = p == &primeira ? QStringLiteral("1ª impressão, ") : QStringLiteral("2ª impressão, ");
            const QStringList conv = arquivos_nf::convenio(db, p->dia), cat = arquivos_nf::cat102(db, p->dia);
            QStringList daImpressao;
            confereArquivos(*p, conv, cat, daImpressao);
            // A number from the other printing in this day's files would mean that records were
            // selected by the sale and not by the invoice's date.
            for (const QString& numero : outra.numeros)
                if (!arquivos_nf::registros(conv, "54", numero).isEmpty() || !cat102De(cat, numero, "20").empty())
                    daImpressao << QStringLiteral("NF %1 nos arquivos de %2")
                                       .arg(numero, p->dia.toString(QStringLiteral("dd/MM/yyyy")));
            for (const QString& e : daImpressao)
                erros << qual + e;
        }

        // The nature and the customer as they were, for the seeds after.
        db.execute(QStringLiteral("UPDATE CatOpera SET CalculaICMS = ?, CalculaIPI = ?, CFOP = '5.102' "
                                  "WHERE Código = ?"),
                   {icms ? -1 : 0, ipi ? -1 : 0, codigoNatureza});
        // Without this a later invoice for the same customer would start from the changed name and
        // add a second FILIAL to it.
        db.execute(QStringLiteral("UPDATE CatFicha SET Nome = ?, Endereço = ?, Cidade = ? WHERE Código = ?"),
                   {fichaAntes[0], fichaAntes[1], fichaAntes[2], cliente});
        return erros;
    }

    // Prints the sale as it stands with numbers from `primeiro` on; what it
    // printed, with no numbers when it did not finish.
    Impresso imprime(int primeiro, const QStringList& codigos, bool icms, bool ipi, bool sobreFrete, bool acrescimo)
    {
        Impresso p;
        // Read from the invoice's own date, because the fixture's dia stays at the day of the
        // first printing.
        p.dia = QDate::fromString(entrada.Emissão, QStringLiteral("dd/MM/yyyy"));
        p.entrada = entrada;
        p.itens = venda.itens;
        p.icms = icms;
        p.ipi = ipi;
        p.sobreFrete = sobreFrete;
        p.acrescimo = acrescimo;
        // Read just before printing, as the later edits overwrite these columns. The texts are
        // kept as description, NCM and unit, the order used when comparing.
        for (const QString& codigo : codigos) {
            auto r = loja.db.query(
                QStringLiteral("SELECT IPI, BaseICMS, Descrição, NCM, Unidade FROM CatItem WHERE Coditem = ?"), {codigo});
            p.produtos.insert(codigo, {r.value(0).toDouble(), r.value(1).toDouble()});
            p.textos.insert(codigo, {r.value(2).toString(), r.value(3).toString(), r.value(4).toString()});
        }
        const QStringList numeros = imprimeERegistra(primeiro);
        // The comparison finds a sheet by the position of its number, so the two counts must
        // agree. If they differ the result goes back without numbers, which the caller treats as
        // unfinished.
        if (numeros.isEmpty() || int(folhas.size()) != numeros.size())
            return p;
        p.numeros = numeros;
        p.folhas = folhas;
        return p;
    }

    // Compares what printing `p` printed with the files of its day.
    void confereArquivos(const Impresso& p, const QStringList& conv, const QStringList& cat, QStringList& erros)
    {
        auto& db = loja.db;
        // Both figures are whole cents, so the comparison is exact and needs no tolerance.
        auto confere = [&](const QString& o_que, qint64 impresso, qint64 declarado) {
            if (impresso != declarado)
                erros << QStringLiteral("%1: %2 impresso, %3 no registro ou arquivo")
                             .arg(o_que, centavosTexto(impresso), centavosTexto(declarado));
        };
        // Reads the snapshot's sheets, since the fixture's folhas already hold the second
        // printing. The layout is the one loaded last, so both printings have to use the same
        // model.
        auto campo = [&](int f, int c) {
            return arquivos_nf::campoImpresso(p.folhas.at(std::size_t(f)), run.LinhasModelo, c);
        };
        const QStringList& numeros = p.numeros;
        const bool icms = p.icms, ipi = p.ipi, sobreFrete = p.sobreFrete, acrescimo = p.acrescimo;
        const qint64 frete = nota_teste::centavos(p.entrada.Frete).value_or(0),
                     seguro = nota_teste::centavos(p.entrada.Seguro).value_or(0),
                     despesas = nota_teste::centavos(p.entrada.Despesas).value_or(0);
        // Records 75: the IPI rate and base reduction each product had on
        // its sheet.
        auto centesimos = [](double v) { return os::Dinheiro::de(v).centavos(); };
        // These records are checked once per file, not per sheet. Rates are compared in
        // hundredths: 12,5 is 1250, and a base of 61,11 is a reduction of 3889. A product that was
        // not printed yields zeros and no texts, and so is reported.
        for (const QString& r : conv) {
            if (!r.startsWith(QLatin1String("75")))
                continue;
            const QString codigo = r.mid(18, 14).trimmed();
            const auto impresso = p.produtos.value(codigo);
            const QString produto = QStringLiteral("produto %1, ").arg(codigo);
            confere(produto + QStringLiteral("alíquota do IPI no registro 75"), centesimos(impresso.first),
                    r.mid(99, 5).toLongLong());
            confere(produto + QStringLiteral("redução da base no registro 75"), centesimos(100 - impresso.second),
                    r.mid(108, 5).toLongLong());
            const QStringList textos{r.mid(40, 53).trimmed(), r.mid(32, 8).trimmed(), r.mid(93, 6).trimmed()};
            if (textos != p.textos.value(codigo))
                erros << produto + QStringLiteral("impresso como %1, no registro 75 %2")
                                       .arg(p.textos.value(codigo).join(u'/'), textos.join(u'/'));
        }
        int primeiroItem = 0;   // in the sale's lines, the sheet's first
        for (int f = 0; f < numeros.size();
             primeiroItem += int(arquivos_nf::registros(conv, "54", numeros[f]).size()), ++f) {
            const QString& numero = numeros[f];
            const QString onde = QStringLiteral("NF %1, ").arg(numero);
            // A field that is blank or holds no amount counts as zero here.
            auto impresso = [&](int c) { return nota_teste::centavos(campo(f, c)).value_or(0); };
            const qint64 base = impresso(47), imposto = impresso(48), produtos = impresso(49), total = impresso(53),
                         ipiFolha = impresso(74);
            // The charges belong to the first sheet alone; on the following ones the three fields
            // must add up to zero.
            const qint64 fsd = f == 0 ? frete + seguro + despesas : 0;
            confere(onde + QStringLiteral("frete, seguro e despesas digitados"), fsd,
                    impresso(50) + impresso(51) + impresso(52));

            // The register.
            qint64 rBase = 0, rICMS = 0, rIPI = 0, rTotal = 0;
            // An invoice may have several rows in the register, so each figure is added over all
            // of them before it is compared.
            for (auto r = db.query(QStringLiteral("SELECT BaseICMS, Alíquota, VrIPI, FrSeDe, IsenICMS, TotalNFA "
                                                  "FROM CatFisco WHERE NúmeroNF = ? AND ProdSer = 'P'"),
                                   {numero});
                 !r.eof(); r.moveNext()) {
                const os::Dinheiro b = os::Dinheiro::de(r.value(0).toDouble());
                rBase += b.centavos();
                // The register query brings a base and a rate but no tax, so the tax is worked out
                // row by row and taken to cents before adding. Applying a rate to the summed base
                // could differ by a cent.
                rICMS += os::percentualDe(b, r.value(1).toDouble()).centavos();
                rIPI += os::Dinheiro::de(r.value(2).toDouble()).centavos();
                // The invoice's total is the sum of three columns: the charges, the ICMS-exempt
                // amount and TotalNFA. The IPI is compared separately and not added here.
                rTotal += os::Dinheiro::de(r.value(3).toDouble() + r.value(4).toDouble() + r.value(5).toDouble())
                              .centavos();
            }
            confere(onde + QStringLiteral("base do ICMS no registro"), base, rBase);
            confere(onde + QStringLiteral("ICMS no registro"), imposto, rICMS);
            confere(onde + QStringLiteral("IPI no registro"), ipiFolha, rIPI);
            confere(onde + QStringLiteral("total no registro"), total, rTotal);

            // Records 50 and 51.
            qint64 t50 = 0, b50 = 0, i50 = 0, o50 = 0, ipi51 = 0;
            // Amounts are fixed-width digits in cents, and an invoice may have more than one
            // record 50, so they too are summed.
            for (const QString& r : arquivos_nf::registros(conv, "50", numero)) {
                t50 += nota_teste::centavosDoRegistro(r, 56, 13);
                b50 += nota_teste::centavosDoRegistro(r, 69, 13);
                i50 += nota_teste::centavosDoRegistro(r, 82, 13);
                o50 += nota_teste::centavosDoRegistro(r, 108, 13);
            }
            for (const QString& r : conv)
                if (r.startsWith(QLatin1String("51")) && r.mid(43, 6) == numero)
                    ipi51 += nota_teste::centavosDoRegistro(r, 66, 13);
            confere(onde + QStringLiteral("total nos registros 50"), total, t50);
            confere(onde + QStringLiteral("frete, seguro e despesas nos registros 50"),
                    impresso(50) + impresso(51) + impresso(52), o50);
            confere(onde + QStringLiteral("base nos registros 50"), base, b50);
            confere(onde + QStringLiteral("ICMS nos registros 50"), imposto, i50);
            confere(onde + QStringLiteral("IPI nos registros 51"), ipiFolha, ipi51);

            // Records 54, against the item lines printed.
            const QStringList r54 = arquivos_nf::registros(conv, "54", numero);
            // Lines without a value are left out of this list, so an item whose description runs
            // onto a second line still counts once.
            const QStringList valores = nota_teste::colunaDosItens(p.folhas[f], run.LinhasModelo, 6);
            const QStringList ipis11 = nota_teste::colunaDosItens(p.folhas[f], run.LinhasModelo, 11);
            const QStringList aliquotas7 = nota_teste::colunaDosItens(p.folhas[f], run.LinhasModelo, 7);
            // With different counts the printed lines cannot be paired with the records, so the
            // rest of this sheet's checks are skipped.
            if (r54.size() != valores.size()) {
                erros << onde
                             + QStringLiteral("%1 itens impressos, %2 registros 54").arg(valores.size()).arg(r54.size());
                continue;
            }
            qint64 liquidos = 0, bases54 = 0, ipis54 = 0, descontos = 0;
            for (int k = 0; k < r54.size(); ++k) {
                const VendaNF::Item& linha = p.itens.at(std::size_t(primeiroItem + k));
                const QString item =
                    onde + QStringLiteral("item %1 (%2 × %3), ").arg(k + 1).arg(linha.quantidade, linha.preco);
                // For a value of 100,00 and a share of 10,00, the net is 110,00 under a surcharge
                // and 90,00 under a discount.
                const qint64 valor = nota_teste::centavosDoRegistro(r54[k], 62, 12),
                             desconto = nota_teste::centavosDoRegistro(r54[k], 74, 12),
                             ipiItem = nota_teste::centavosDoRegistro(r54[k], 110, 12);
                // A surcharge's share stands where a discount would.
                const qint64 liquido = acrescimo ? valor + desconto : valor - desconto;
                const qint64 baseItem = nota_teste::centavosDoRegistro(r54[k], 86, 12);
                liquidos += liquido;
                descontos += desconto;
                bases54 += baseItem;
                ipis54 += ipiItem;
                // A printed text that is no amount becomes -1, so it cannot pass as a record's
                // zero.
                confere(item + QStringLiteral("valor no registro 54"), nota_teste::centavos(valores[k]).value_or(-1),
                        valor);
                // The IPI may be part of the ICMS base, so the ceiling is the net value plus the
                // item's IPI.
                if (baseItem > liquido + ipiItem)
                    erros << item
                                 + QStringLiteral("base %1 além do valor com IPI %2 no registro 54")
                                       .arg(centavosTexto(baseItem), centavosTexto(liquido + ipiItem));
                // The size test covers layouts that do not print this column, for which the list
                // is empty. Column 7 below is treated the same way.
                if (ipi && k < ipis11.size())
                    confere(item + QStringLiteral("IPI no registro 54"), nota_teste::centavos(ipis11[k]).value_or(-1),
                            ipiItem);
                // The printed rate goes through the same conversion as an amount: 12,50 becomes
                // 1250, matching the four digits in the record.
                if (icms && k < aliquotas7.size())
                    confere(item + QStringLiteral("alíquota no registro 54"),
                            nota_teste::centavos(aliquotas7[k]).value_or(-1), r54[k].mid(122, 4).toLongLong());
            }
            confere(onde + QStringLiteral("IPI dos registros 54"), ipiFolha, ipis54);
            confere(onde + QStringLiteral("produtos, IPI e despesas dos registros 54"), total, liquidos + ipis54 + fsd);
            // The freight's base is its own, in no item's.
            const bool freteNaBase = icms && sobreFrete && f == 0 && fsd != 0;
            // Items with bases of 100,00 and charges of 15,00 give a printed base of 115,00 when
            // the charges bear ICMS, and 100,00 when they do not.
            confere(onde + QStringLiteral("base dos registros 54")
                        + (freteNaBase ? QStringLiteral(" e do frete") : QString()),
                    base, bases54 + (freteNaBase ? fsd : 0));
            // The products total on the sheet is already net of the discount or includes the
            // surcharge, so it is compared with the net values.
            confere(onde + QStringLiteral("produtos dos registros 54"), produtos, liquidos);
            if (descontos != 0)
                confere(onde + (acrescimo ? QStringLiteral("acréscimo dos registros 54")
                                          : QStringLiteral("desconto dos registros 54")),
                        nota_teste::centavos(nota_teste::linhaDeAcrescimo(p.folhas[f], run.LinhasModelo)).value_or(-1),
                        descontos);

            // The NF Paulista file.
            const auto r20 = cat102De(cat, numero, "20");
            const auto r30 = cat102De(cat, numero, "30");
            const auto r40 = cat102De(cat, numero, "40");
            // One record 20, one record 40 and an equal number of 30 and 54 are needed for the
            // indexing below; otherwise the sheet is reported and left.
            if (r20.size() != 1 || r40.size() != 1 || qsizetype(r30.size()) != r54.size()) {
                erros << onde + QStringLiteral("%1 registros 20, %2 registros 30, %3 registros 40")
                                    .arg(r20.size()).arg(r30.size()).arg(r40.size());
                continue;
            }
            if (r20[0][13] != campo(f, 7))
                erros << onde + QStringLiteral("cliente %1 impresso, %2 no registro 20").arg(campo(f, 7), r20[0][13]);
            const auto r50 = cat102De(cat, numero, "50");
            // Here record 50 is the carrier's, unlike the record 50 of the convênio file. The
            // carrier's name is typed even when no code was drawn, so one record is expected on
            // each sheet whose layout prints field 54.
            if (invoice::ImprimeCampo(run.LinhasModelo[54]) && (r50.size() != 1 || r50[0][3] != campo(f, 54)))
                erros << onde + QStringLiteral("transportadora %1 impressa, %2 no registro 50")
                                    .arg(campo(f, 54), r50.empty() ? QString() : r50[0][3]);
            auto cents = [](const QString& v) { return nota_teste::centavos(v).value_or(-1); };
            qint64 produtos30 = 0;
            // Records 30 and 54 are paired by position, so both files must list the items of an
            // invoice in the same order.
            for (int k = 0; k < r54.size(); ++k) {
                const QString item = onde + QStringLiteral("item %1, ").arg(k + 1);
                produtos30 += cents(r30[k][7]);
                const QStringList textos30{r30[k][2], r30[k][3], r30[k][4]};
                if (textos30 != p.textos.value(r30[k][1]))
                    erros << item + QStringLiteral("impresso como %1, no registro 30 %2")
                                        .arg(p.textos.value(r30[k][1]).join(u'/'), textos30.join(u'/'));
                // Record 30 has no field for a surcharge: its line carries it.
                confere(item + QStringLiteral("valor no registro 30"),
                        nota_teste::centavosDoRegistro(r54[k], 62, 12)
                            + (acrescimo ? nota_teste::centavosDoRegistro(r54[k], 74, 12) : 0),
                        cents(r30[k][7]));
                // The IPI and the rate are compared between the two files; record 54 was already
                // checked against the sheet where the sheet prints them.
                confere(item + QStringLiteral("IPI no registro 30"), nota_teste::centavosDoRegistro(r54[k], 110, 12),
                        cents(r30[k][11]));
                confere(item + QStringLiteral("alíquota no registro 30"), r54[k].mid(122, 4).toLongLong(),
                        cents(r30[k][9]));
            }
            const QStringList& t40 = r40[0];
            // When the nature computes no ICMS, the base and the tax must be declared as zero,
            // whatever the sheet's fields hold.
            confere(onde + QStringLiteral("base no registro 40"), icms ? base : 0, cents(t40[1]));
            confere(onde + QStringLiteral("ICMS no registro 40"), icms ? imposto : 0, cents(t40[2]));
            confere(onde + QStringLiteral("produtos no registro 40"), produtos30, cents(t40[5]));
            // A surcharge is already inside the values of records 30, so the discount field has to
            // be zero then.
            confere(onde + QStringLiteral("desconto no registro 40"), acrescimo ? 0 : descontos, cents(t40[8]));
            confere(onde + QStringLiteral("IPI no registro 40"), ipiFolha, cents(t40[9]));
            confere(onde + QStringLiteral("total no registro 40"), total, cents(t40[11]));
            confere(onde + QStringLiteral("frete no registro 40"), impresso(50), cents(t40[6]));
            confere(onde + QStringLiteral("seguro no registro 40"), impresso(51), cents(t40[7]));
            confere(onde + QStringLiteral("despesas no registro 40"), impresso(52), cents(t40[10]));
            // Record 40 must also add up by itself: products of 100,00 less 10,00, with 5,00 of
            // IPI and 3,00 of freight, give 98,00.
            confere(onde + QStringLiteral("produtos, desconto, IPI e despesas do registro 40"), cents(t40[11]),
                    cents(t40[5]) - cents(t40[8]) + cents(t40[9]) + cents(t40[6]) + cents(t40[7]) + cents(t40[10]));
        }
    }
};

TEST_F(NotasAleatorias, EveryFigureASheetPrintedIsWhatTheRegisterAndBothFilesDeclare)
{
    const int quantas = variavel("QUELVO_NOTAS_ALEATORIAS", 200);
    const int primeira = variavel("QUELVO_NOTAS_SEMENTE", 1);
    for (int i = 0; i < quantas; ++i) {
        // Seeds rise by one and the loop stops at the first disagreement, so the one reported is
        // the smallest of this run.
        const int semente = primeira + i;
        const QStringList erros = nota(quint64(semente), i);
        // A fatal failure inside a helper only returns from that helper, so it has to be looked
        // for here before going on to the next seed.
        if (HasFatalFailure())
            return;
        if (!erros.isEmpty()) {
            ADD_FAILURE() << "a menor semente que discorda é " << semente << " (QUELVO_NOTAS_SEMENTE=" << semente
                          << " QUELVO_NOTAS_ALEATORIAS=1 a repete):\n"
                          << erros.join(u'\n').toStdString();
            return;
        }
    }
}

} // namespace
