// Several workstations on one file: real processes saving, reversing and
// reserving numbers at once, and a workstation killed in the middle of a
// save.

#include "sales/gravacao_fixture.h"

#include "platform/ui/testing.h"
#include "sales/venda_gravacao.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Standard error goes straight to the test's own output, so standard output carries only the lines
// that linha and saida read. The caller owns the process and must keep the pointer alive while
// solta uses the raw one.
std::unique_ptr<QProcess> inicia(const QStringList& argumentos)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(QUELVO_SALES_PEER), argumentos);
    EXPECT_TRUE(p->waitForStarted(20000));
    return p;
}

// Takes a line already buffered without waiting; otherwise it blocks up to 60 seconds per wait. A
// timeout or an ended process gives a null string, which matches none of the words the tests
// expect.
QString linha(QProcess& p)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(60000))
            return {};
    return QString::fromUtf8(p.readLine()).trimmed();
}

// Starts the workstations once all have their file open.
void solta(const std::vector<QProcess*>& postos)
{
    // Every "pronto" is collected before the first "vai" is written. With a single loop, the first
    // workstation could finish its work while the others were still opening the file, and nothing
    // would contend.
    for (auto* p : postos)
        EXPECT_EQ(linha(*p), u"pronto"_s);
    for (auto* p : postos) {
        p->write("vai\n");
        // No event loop runs here, so write alone would only buffer the word; this wait pushes it
        // into the pipe.
        p->waitForBytesWritten(5000);
    }
}

// Returns what is left of standard output once the process has ended. The "pronto" line is already
// gone, taken by solta, and the empty piece after the last newline is dropped.
QStringList saida(QProcess& p)
{
    EXPECT_TRUE(p.waitForFinished(600000)) << "a workstation hung";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class Postos : public LojaDeVendas {};

TEST_F(Postos, TwoWorkstationsReservingAtOnceNeverShareANumber)
{
    auto a = inicia({u"reserva"_s, caminhoBanco(), u"150"_s});
    auto b = inicia({u"reserva"_s, caminhoBanco(), u"150"_s});
    solta({a.get(), b.get()});
    QStringList na = saida(*a), nb = saida(*b);
    // Removing "fim" leaves only the numbers. A set of 150 then proves no repeat within one
    // workstation, and the empty intersection none between the two.
    ASSERT_EQ(na.takeLast(), u"fim"_s);
    ASSERT_EQ(nb.takeLast(), u"fim"_s);
    const QSet<QString> sa(na.begin(), na.end()), sb(nb.begin(), nb.end());
    EXPECT_EQ(sa.size(), 150);
    EXPECT_EQ(sb.size(), 150);
    EXPECT_FALSE(sa.intersects(sb));
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVenda"_s).toInt(), 300);
    // With 300 distinct numbers counted from 1, a maximum of 300 also means that none was skipped.
    EXPECT_EQ(db.scalar(u"SELECT max(Documento) FROM CatVenda"_s).toInt(), 300);
}

TEST_F(Postos, FourWorkstationsSavingAndReversingAtOnceKeepEverySaleWhole)
{
    constexpr int kVendas = 200;
    std::vector<std::unique_ptr<QProcess>> postos;
    for (int i = 0; i < 4; ++i)
        postos.push_back(inicia({u"tempestade"_s, caminhoBanco(), QString::number(kVendas), QString::number(1000 + i)}));
    std::vector<QProcess*> todos;
    for (auto& p : postos)
        todos.push_back(p.get());
    solta(todos);
    QElapsedTimer relogio;
    relogio.start();
    QSet<QString> mantidas;
    int salvas = 0, estornadas = 0, esperas = 0;
    // The workstations run side by side, so reading them in turn doesn't slow them; the clock
    // stops once the last one has exited.
    for (auto& p : postos) {
        const QStringList linhas = saida(*p);
        ASSERT_FALSE(linhas.isEmpty());
        // The fields are taken in order: "fim 2 1 198 7" means 2 saved, 1 reversed, 198 lock
        // waits, and number 7 kept.
        QStringList campos = linhas.last().split(u' ');
        ASSERT_EQ(campos.takeFirst(), u"fim"_s) << linhas.last().toStdString();
        salvas += campos.takeFirst().toInt();
        estornadas += campos.takeFirst().toInt();
        esperas += campos.takeFirst().toInt();
        for (const auto& n : campos) {
            EXPECT_FALSE(mantidas.contains(n)) << "number used twice: " << n.toStdString();
            mantidas.insert(n);
        }
    }
    const double segundos = relogio.elapsed() / 1000.0;
    std::cout << "[ storm    ] " << salvas << " sales and " << estornadas << " reversals in " << segundos << " s: "
              << salvas / segundos << " sales/s, " << esperas << " lock waits reported\n";
    // Each of the 800 attempts must end as a sale or a reported wait; one lost silently leaves the
    // sum short.
    EXPECT_EQ(salvas + esperas, 4 * kVendas);

    // Every sale kept is stored whole under its own number.
    QSet<QString> gravadas;
    for (auto rs = db.query(u"SELECT Documento FROM CatVenda"_s); rs.hasCurrent(); rs.moveNext())
        gravadas.insert(rs.value(0).toString());
    // Equality works both ways: it fails on a kept sale that is missing and on a reversed one
    // still stored.
    EXPECT_EQ(gravadas, mantidas);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVenda WHERE CodiVenda IS NULL OR Total IS NULL"_s).toInt(), 0);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVenda v WHERE NOT EXISTS"
                        u" (SELECT 1 FROM CatVendaProd p WHERE p.Documento = v.Documento)"_s)
                  .toInt(),
              0);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVendaProd p WHERE NOT EXISTS"
                        u" (SELECT 1 FROM CatVenda v WHERE p.Documento = v.Documento)"_s)
                  .toInt(),
              0);
    // Stock = opening − what the kept sales sold (the reversed ones gave it back).
    for (int i = 1; i <= 10; ++i) {
        const QString p = loja_gravacao::produto(i);
        // The sum over no rows is null, so coalesce makes a product without kept sales count as 0
        // sold and expect the full 1000.
        const double vendido =
            db.scalar(u"SELECT coalesce(sum(Quantidade), 0) FROM CatVendaProd WHERE CodProd = ?"_s, {p}).toDouble();
        EXPECT_NEAR(estoque(p), 1000 - vendido, 1e-6) << p.toStdString();
        EXPECT_DOUBLE_EQ(estoque(p, 2), 50);
    }
    // The receivables of every sale add up to its total, three per sale.
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVenda v WHERE abs(v.Total - (SELECT coalesce(sum(Valor), 0)"
                        u" FROM CatContasPR c WHERE c.CodOriginal = v.Documento AND c.Status = 'V')) > 0.001"_s)
                  .toInt(),
              0);
    // This counts the whole table, so receivables left behind by a reversed sale show up here
    // although the query above passes over them.
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatContasPR"_s).toInt(), 3 * mantidas.size());
    EXPECT_TRUE(db.checkIntegrity());
}

TEST_F(Postos, AWorkstationKilledInTheMiddleOfASaveLeavesAllOrNothing)
{
    for (int passo : {1, 2, 3}) {
        SCOPED_TRACE(passo);
        // Taken anew each round, before the workstation starts, so the comparison after the kill
        // covers only that interrupted save.
        const auto antes = retrato();
        auto p = inicia({u"para"_s, caminhoBanco(), QString::number(passo)});
        solta({p.get()});
        // Waiting for "parado" ensures the kill lands inside the save, not before it began.
        ASSERT_EQ(linha(*p), u"parado"_s);
        p->kill();   // SIGKILL while it holds the file in the middle of the save
        p->waitForFinished(30000);
        EXPECT_TRUE(db.checkIntegrity());
        EXPECT_EQ(retrato(), antes);

        // The lock of the dead workstation is gone: a save here goes through.
        sales::GravacaoVenda g(db);
        g.venda = loja_gravacao::novaVenda({loja_gravacao::item(1, 1)}, u"01"_s);
        ui::testing::Script script;
        EXPECT_EQ(g.Salvar(), sales::FimSalvar::Venda);
        // Each round must leave no sale behind, because the counts at the end of the test cover
        // whole tables.
        EXPECT_TRUE(sales::estornaVenda(db, g.numeroGravado));
        db.execute(u"DELETE FROM CatVenda"_s);   // estornaVenda ran outside a unit of its own: tidy
    }
    // Step 0 is the counterpart: the workstation isn't killed and reports "salva", and its 2 lines
    // and 3 receivables are all there.
    auto p = inicia({u"para"_s, caminhoBanco(), u"0"_s});
    solta({p.get()});
    EXPECT_EQ(saida(*p), QStringList{u"salva"_s});
    EXPECT_TRUE(db.checkIntegrity());
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVendaProd"_s).toInt(), 2);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatContasPR"_s).toInt(), 3);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVenda WHERE CodiVenda = '03'"_s).toInt(), 1);
}
