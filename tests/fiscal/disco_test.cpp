// Runs of both tax files on a disk that fills up or refuses writing: the
// failure says which it is and names the tax files' folder, and nothing of
// the run is left behind. The disk is a small file system mounted over the
// folder, in a process of its own (a mount namespace), so that nothing of
// the machine is touched.

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "loja_fiscal.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/os/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <functional>
#include <sys/mount.h>
#include <gtest/gtest.h>

using namespace fiscal;
using namespace Qt::StringLiterals;

namespace {

// Runs the disabled test `nome` of this binary in a user and mount namespace
// of its own; false when the system gives none (the test is then skipped).
bool rodaIsolado(const QString& nome, QString& saida, int& codigo)
{
    QProcess sonda;
    sonda.start(u"unshare"_s, {u"-rm"_s, u"true"_s});
    if (!sonda.waitForFinished(20000) || sonda.exitStatus() != QProcess::NormalExit || sonda.exitCode() != 0)
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"unshare"_s, {u"-rm"_s, QCoreApplication::applicationFilePath(), u"--gtest_also_run_disabled_tests"_s,
                           u"--gtest_filter=DiscoIsolado.DISABLED_"_s + nome});
    p.waitForFinished(120000);
    saida = QString::fromLocal8Bit(p.readAll());
    codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return true;
}

void isolado(const char* nome)
{
    QString saida;
    int codigo = 0;
    if (!rodaIsolado(QString::fromLatin1(nome), saida, codigo))
        GTEST_SKIP() << "no mount namespace for a small disk on this system";
    EXPECT_EQ(codigo, 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(u"[  PASSED  ] 1 test"_s)) << saida.toStdString();
}

// The failure of `gera`, as the windows show it.
data::Error falha(const std::function<void()>& gera)
{
    try {
        gera();
    } catch (const data::Error& e) {
        return e;
    }
    ADD_FAILURE() << "the run did not fail";
    return data::Error(0, {});
}

// A shop whose tax files' folder is a small file system of its own, with an
// earlier file of each name in it.
class DiscoIsolado : public testing::Test {
protected:
    void SetUp() override
    {
        fiscal_teste::preencheLoja(loja.db);
        fiscal_teste::preencheNotas(loja.db);
        pasta = PastaArquivos();
        ASSERT_TRUE(QDir().mkpath(pasta));
    }
    void TearDown() override
    {
        if (montada)
            umount2(pasta.toLocal8Bit().constData(), MNT_DETACH);
    }

    void monta(unsigned long opcoes, const char* tamanho = "size=64k")
    {
        ASSERT_EQ(mount("tmpfs", pasta.toLocal8Bit().constData(), "tmpfs", opcoes, tamanho), 0) << std::strerror(errno);
        montada = true;
    }
    // The earlier files, then a filler that takes every byte left.
    void encheDisco()
    {
        for (const char* nome : {"RECE1108.TXT", "CAT102_1108.TXT"}) {
            QFile f(QDir(pasta).filePath(QString::fromLatin1(nome)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("arquivo anterior\r\n");
        }
        QFile enchimento(QDir(pasta).filePath(u"enchimento"_s));
        ASSERT_TRUE(enchimento.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray bloco(512, 'x');
        while (enchimento.write(bloco) == bloco.size()) {
        }
        tamanhoEnchimento = enchimento.size();
    }
    // Frees `paginas` pages of 4 KiB of the full disk.
    void libera(qint64 paginas)
    {
        QFile enchimento(QDir(pasta).filePath(u"enchimento"_s));
        ASSERT_TRUE(enchimento.resize(std::max<qint64>(0, tamanhoEnchimento - paginas * 4096)));
    }
    void confereQueNadaFicou()
    {
        EXPECT_EQ(QDir(pasta).entryList(QDir::Files, QDir::Name),
                  (QStringList{u"CAT102_1108.TXT"_s, u"RECE1108.TXT"_s, u"enchimento"_s}));
        for (const char* nome : {"RECE1108.TXT", "CAT102_1108.TXT"})
            EXPECT_EQ(fiscal_teste::conteudo(QDir(pasta).filePath(QString::fromLatin1(nome))), "arquivo anterior\r\n");
    }
    void confereMensagem(const data::Error& e, int numero, const QString& inicio)
    {
        EXPECT_EQ(e.number(), numero);
        EXPECT_TRUE(e.description().startsWith(inicio)) << e.description().toStdString();
        EXPECT_TRUE(e.description().endsWith(pasta)) << e.description().toStdString();
        EXPECT_TRUE(pasta.endsWith(u"Fisco"_s));
    }

    LojaDeTeste loja;
    QString pasta;
    bool montada = false;
    qint64 tamanhoEnchimento = 0;
};

TEST_F(DiscoIsolado, DISABLED_AFullDiskIsToldAndLeavesTheEarlierFiles)
{
    monta(0);
    encheDisco();
    const data::Error convenio = falha([&] { GeraConvenio(loja.db, fiscal_teste::dadosConvenio()); });
    confereMensagem(convenio, os::err::DiskFull, u"Disco cheio"_s);
    EXPECT_TRUE(convenio.message().contains(u"Disco cheio"_s));
    const data::Error cat102 = falha([&] { GeraCAT102(loja.db, fiscal_teste::dadosCAT102()); });
    confereMensagem(cat102, os::err::DiskFull, u"Disco cheio"_s);
    confereQueNadaFicou();
}

// Files of many blocks, written on a disk with ever more room left: the
// disk fills up in the lines a run sets aside, in the middle of a block of
// its file or between blocks, and every such run says the disk is full.
TEST_F(DiscoIsolado, DISABLED_AFullDiskIsToldWhereverTheRunMeetsIt)
{
    {
        data::Transaction t(loja.db);
        for (int k = 1; k <= 2500; ++k)
            loja.db.execute(u"INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, NumItem, VrFull, "
                            "DescricaoImpressa, UnidadeImpressa, ProcedenciaImpressa) "
                            "VALUES ('000102', ?, 18, ?, 5, ?, 5, 'PRODUTO', 'UN', 0)"_s,
                            {k % 2 ? u"7891234567890"_s : u"7890000000011"_s, k, 1 + k % 999});
        t.commit();
    }
    monta(0, "size=2m");
    const std::pair<const char*, std::function<void()>> arquivos[] = {
        {"convenio", [&] { GeraConvenio(loja.db, fiscal_teste::dadosConvenio()); }},
        {"cat102", [&] { GeraCAT102(loja.db, fiscal_teste::dadosCAT102()); }},
    };
    for (const auto& [nome, gera] : arquivos) {
        for (const QString& f : QDir(pasta).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(QDir(pasta).filePath(f)));
        encheDisco();
        int falhas = 0;
        bool coube = false;
        for (qint64 paginas = 0; paginas <= 400 && !coube; paginas += 3) {
            SCOPED_TRACE(std::string(nome) + " with " + std::to_string(paginas) + " pages free");
            libera(paginas);
            try {
                gera();
                coube = true;
            } catch (const data::Error& e) {
                ++falhas;
                confereMensagem(e, os::err::DiskFull, u"Disco cheio"_s);
                confereQueNadaFicou();
            }
        }
        SCOPED_TRACE(nome);
        EXPECT_TRUE(coube);
        EXPECT_GE(falhas, 10);
    }
}

TEST_F(DiscoIsolado, DISABLED_AReadOnlyDiskIsARefusedAccess)
{
    monta(MS_RDONLY);
    const data::Error convenio = falha([&] { GeraConvenio(loja.db, fiscal_teste::dadosConvenio()); });
    confereMensagem(convenio, os::err::PermissionDenied, u"Acesso negado"_s);
    const data::Error cat102 = falha([&] { GeraCAT102(loja.db, fiscal_teste::dadosCAT102()); });
    confereMensagem(cat102, os::err::PermissionDenied, u"Acesso negado"_s);
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files).isEmpty());
}

// The lines a run sets aside are kept beside its file, not in the system's
// temporary folder: a full temporary folder does not stop the run.
TEST_F(DiscoIsolado, DISABLED_AFullTemporaryFolderDoesNotStopTheRun)
{
    const QString temporaria = QDir(loja.pasta).filePath(u"temporaria"_s);
    ASSERT_TRUE(QDir().mkpath(temporaria));
    ASSERT_EQ(mount("tmpfs", temporaria.toLocal8Bit().constData(), "tmpfs", 0, "size=16k"), 0) << std::strerror(errno);
    {
        QFile enchimento(QDir(temporaria).filePath(u"enchimento"_s));
        ASSERT_TRUE(enchimento.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray bloco(512, 'x');
        while (enchimento.write(bloco) == bloco.size()) {
        }
    }
    const QByteArray antes = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporaria.toLocal8Bit());
    ASSERT_EQ(QDir::tempPath(), QDir(temporaria).absolutePath());
    try {
        const ResultadoConvenio r = GeraConvenio(loja.db, fiscal_teste::dadosConvenio());
        fiscal_teste::comparaComGuardado(fiscal_teste::conteudo(r.caminho), u"RECE1108.TXT"_s);
    } catch (const data::Error& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    qputenv("TMPDIR", antes);
    umount2(temporaria.toLocal8Bit().constData(), MNT_DETACH);
}

TEST(DiscoTest, AFullTemporaryFolderDoesNotStopTheRun) { isolado("AFullTemporaryFolderDoesNotStopTheRun"); }

TEST(DiscoTest, AFullDiskIsToldAndLeavesTheEarlierFiles) { isolado("AFullDiskIsToldAndLeavesTheEarlierFiles"); }

TEST(DiscoTest, AFullDiskIsToldWhereverTheRunMeetsIt) { isolado("AFullDiskIsToldWhereverTheRunMeetsIt"); }

TEST(DiscoTest, AReadOnlyDiskIsARefusedAccess) { isolado("AReadOnlyDiskIsARefusedAccess"); }

} // namespace
